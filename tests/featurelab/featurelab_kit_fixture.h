#pragma once
// A 1280 x 720 screen-space canvas with an event system, for building kit
// widgets under it, plus checks of vectors and colours with a tolerance.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "vexa/featurelab/VEXA_FeatureLabUIFactory.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/ui.h"
#include "tests/support/runtime_fixture.h"

namespace featurelab_test {

inline void ExpectNear(platform::Vector2 actual, platform::Vector2 expected, const std::string& what,
                       float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

inline void ExpectNear(platform::Color actual, platform::Color expected, const std::string& what,
                       float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.r, expected.r, tolerance) << what;
  EXPECT_NEAR(actual.g, expected.g, tolerance) << what;
  EXPECT_NEAR(actual.b, expected.b, tolerance) << what;
  EXPECT_NEAR(actual.a, expected.a, tolerance) << what;
}

class KitTest : public platform_test::RuntimeTest {
 protected:
  using Kit = QuorvaneGames::VEXA_FeatureLabUIFactory;

  KitTest() {
    platform::Screen::SetSize(1280, 720);
    root = platform::GameObject::Create("Canvas");
    canvas = root->AddComponent<platform::Canvas>();
    events = platform::GameObject::Create("EventSystem")->AddComponent<platform::EventSystem>();
  }

  platform::Transform& parent() const { return root->transform(); }

  // The T on the object at `path` below `object` ("Text Area/Text"), or
  // nullptr when the object or the component is missing.
  template <class T>
  static T* Find(const platform::Component& object, std::string_view path) {
    platform::Transform* found = object.transform().Find(path);
    return found != nullptr ? found->gameObject().GetComponent<T>() : nullptr;
  }

  platform::GameObject* root;
  platform::Canvas* canvas;
  platform::EventSystem* events;
};

}  // namespace featurelab_test
