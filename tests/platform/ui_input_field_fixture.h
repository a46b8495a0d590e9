/*
 * Builds the whole scene in the constructor and lets tests drive it as a user would, with the
 * pointer going through the event system and the keys through the input system. The helpers that
 * send input run a frame before they return, so a test can check the outcome on its next line.
 * What the field reports back collects in a private log, which a test empties by reading it.
 */
#pragma once
// A canvas holding one input field (a background image, a text viewport
// with its label, a placeholder) with a simulated keyboard and a log of the
// field's events.

#include <string>
#include <string_view>
#include <vector>

#include "vexa/platform/input/input.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/render/screen_draw_list.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/ui.h"
#include "tests/support/runtime_fixture.h"

namespace platform_test {

class InputFieldTest : public RuntimeTest {
 protected:
  // The middle of the 1280 x 720 screen. The 200 x 30 field is centred there, so a click at this
  // point lands on it.
  static constexpr platform::Vector2 kFieldCentre{640, 360};

  InputFieldTest() {
    using namespace platform;
    Screen::SetSize(1280, 720);
    GameObject* root = GameObject::Create("Canvas");
    canvas = root->AddComponent<Canvas>();
    events = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    GameObject* object = GameObject::Create("Key Filter", &root->transform());
    object->AddComponent<RectTransform>()->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {200, 30});
    auto* background = object->AddComponent<Image>();
    field = object->AddComponent<InputField>();
    field->targetGraphic = background;
    GameObject* viewport = GameObject::Create("Text Area", &object->transform());
    // Stretched over the field with a size delta of (-10, -4), which makes the viewport 190 x 26.
    viewport->AddComponent<RectTransform>()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-10, -4});
    field->textViewport = viewport->GetComponent<RectTransform>();
    GameObject* hint = GameObject::Create("Placeholder", &viewport->transform());
    hint->AddComponent<RectTransform>()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    placeholder = hint->AddComponent<Text>();
    placeholder->text = "Filter keys";
    field->placeholder = placeholder;
    GameObject* text = GameObject::Create("Text", &viewport->transform());
    text->AddComponent<RectTransform>()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    label = text->AddComponent<Text>();
    field->textComponent = label;
    field->onValueChanged.Subscribe(this, &InputFieldTest::Changed);
    field->onEndEdit.Subscribe(this, &InputFieldTest::Ended);
    keyboard = &platform::InputSystem::Current().AddDevice<Keyboard>();
    // The scene goes through one full frame before the test body sends any input.
    rt().Frame();
  }

  // The runtime goes after this fixture and ends a running edit on its way.
  ~InputFieldTest() override {
    // Without this, an edit ended during the runtime's teardown would call Ended on a fixture
    // whose log is already gone.
    field->onValueChanged.Unsubscribe(this, &InputFieldTest::Changed);
    field->onEndEdit.Unsubscribe(this, &InputFieldTest::Ended);
  }

  void Click(platform::Vector2 at) {
    // Down and up share one position with no frame between them, so this is a click and not a
    // drag.
    events->PointerMove(platform::EventSystem::kMouseLeftId, at);
    events->PointerDown(platform::EventSystem::kMouseLeftId, at);
    events->PointerUp(platform::EventSystem::kMouseLeftId, at);
    rt().Frame();
  }
  void Type(std::string_view text) {
    platform::InputSystem::Current().QueueText(*keyboard, text);
    rt().Frame();
  }
  void Tap(platform::Key key) {
    // Press and release get a frame each, so the key is seen held in one frame and up in the next.
    platform::InputSystem::Current().Press((*keyboard)[key]);
    rt().Frame();
    platform::InputSystem::Current().Release((*keyboard)[key]);
    rt().Frame();
  }
  // The events since the last call: "changed TEXT", "end TEXT".
  std::vector<std::string> Log() {
    std::vector<std::string> out;
    out.swap(log_);
    return out;
  }

  platform::Canvas* canvas;
  platform::EventSystem* events;
  platform::InputField* field;
  platform::Text* label;
  platform::Text* placeholder;
  platform::Keyboard* keyboard;

 private:
  void Changed(const std::string& text) { log_.push_back("changed " + text); }
  void Ended(const std::string& text) { log_.push_back("end " + text); }
  std::vector<std::string> log_;
};

}  // namespace platform_test
