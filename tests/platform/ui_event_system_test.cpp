/*
 * Checks when typing counts as going to a text field, and which event system is current as systems
 * are added, disabled and destroyed. One test walks a single scene through a chain of states, so
 * each expectation rests on the calls before it. The selection and the field's focus change one at
 * a time until both hold, then the focus is taken away again.
 */
#include <gtest/gtest.h>

#include "vexa/platform/ui/event_system.h"
#include "vexa/platform/scene/game_object.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace platform;
using platform_test::RuntimeTest;

TEST_F(RuntimeTest, TypingNeedsACurrentEventSystemASelectionAndAFocusedField) {
  EXPECT_EQ(EventSystem::current(), nullptr);
  EXPECT_FALSE(EventSystem::IsTypingInTextField());
  GameObject* root = GameObject::Create("EventSystem");
  EventSystem* events = root->AddComponent<EventSystem>();
  EXPECT_EQ(EventSystem::current(), events);
  EXPECT_FALSE(EventSystem::IsTypingInTextField());  // nothing selected

  GameObject* field = GameObject::Create("Name Field");
  TextInputField* text = field->AddComponent<TextInputField>();
  GameObject* button = GameObject::Create("Button");
  events->SetSelectedGameObject(button);
  text->SetFocused(true);
  EXPECT_FALSE(EventSystem::IsTypingInTextField());  // the selection carries no field
  events->SetSelectedGameObject(field);
  EXPECT_EQ(events->currentSelectedGameObject(), field);
  EXPECT_TRUE(EventSystem::IsTypingInTextField());
  text->SetFocused(false);
  EXPECT_FALSE(EventSystem::IsTypingInTextField());
  text->SetFocused(true);
  text->SetEnabled(false);  // a disabled field loses the focus
  EXPECT_FALSE(EventSystem::IsTypingInTextField());

  // The event system enabled last is current; disabling it falls back.
  GameObject* second = GameObject::Create("Second");
  EventSystem* other = second->AddComponent<EventSystem>();
  EXPECT_EQ(EventSystem::current(), other);
  other->SetEnabled(false);
  EXPECT_EQ(EventSystem::current(), events);
  // The field is destroyed while still selected, so the selection has to read as null afterwards.
  DestroyImmediate(field);
  EXPECT_EQ(events->currentSelectedGameObject(), nullptr);
  // The other system still exists but is disabled, so nothing is left to become current.
  DestroyImmediate(root);
  EXPECT_EQ(EventSystem::current(), nullptr);
}

}  // namespace
