#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/visibility.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/scene.h"
#include "tests/support/runtime_fixture.h"

namespace {

using platform::Camera;
using platform::Color;
using platform::GameObject;
using platform::Light;

using CameraCallbackTest = platform_test::RuntimeTest;

// Writes down each callback as "pre <name>" or "post <name>"; can subscribe
// a second recorder or unsubscribe itself from inside a raise.
class CallbackRecorder : public platform::Behaviour {
  PLATFORM_TYPE(CallbackRecorder, platform::Behaviour, "tests.CallbackRecorder", 0)

 public:
  std::vector<std::string>* log = nullptr;
  CallbackRecorder* subscribeOnPre = nullptr;
  bool unsubscribeOnPost = false;

  void Listen() {
    Camera::onPreCull().Subscribe(this, &CallbackRecorder::Pre);
    Camera::onPostRender().Subscribe(this, &CallbackRecorder::Post);
  }
  void Pre(const Camera& camera) {
    log->push_back(name() + " pre " + camera.name());
    if (subscribeOnPre != nullptr) {
      subscribeOnPre->Listen();
      subscribeOnPre = nullptr;
    }
  }
  void Post(const Camera& camera) {
    log->push_back(name() + " post " + camera.name());
    if (unsubscribeOnPost) {
      Camera::onPreCull().Unsubscribe(this, &CallbackRecorder::Pre);
      Camera::onPostRender().Unsubscribe(this, &CallbackRecorder::Post);
    }
  }
};

Camera* MakeNamedCamera(const char* name, float depth) {
  auto* camera = GameObject::Create(name)->AddComponent<Camera>();
  camera->SetDepth(depth);
  return camera;
}

CallbackRecorder* MakeRecorder(const char* name, std::vector<std::string>& log) {
  auto* recorder = GameObject::Create(name)->AddComponent<CallbackRecorder>();
  recorder->log = &log;
  return recorder;
}

// Headless without a renderer nothing draws, so the camera pass raises both
// callbacks once per enabled camera and frame, in rising depth (ties in
// creation order); subscribing and unsubscribing inside a raise takes effect
// from the next raise on.
TEST_F(CameraCallbackTest, TheCameraPassRaisesBothCallbacksPerCameraInDrawOrder) {
  MakeNamedCamera("Late", 2);
  MakeNamedCamera("TieA", 1);
  MakeNamedCamera("TieB", 1);
  MakeNamedCamera("Off", 0)->SetEnabled(false);
  std::vector<std::string> log;
  CallbackRecorder* first = MakeRecorder("A", log);
  CallbackRecorder* second = MakeRecorder("B", log);
  first->subscribeOnPre = second;
  first->unsubscribeOnPost = true;
  first->Listen();
  rt().Frame();
  // B joined inside TieA's pre-cull raise, so it first hears TieA's post-render.
  EXPECT_EQ(log, (std::vector<std::string>{"A pre TieA", "A post TieA", "B post TieA", "B pre TieB", "B post TieB",
                                           "B pre Late", "B post Late"}));
  log.clear();
  rt().Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"B pre TieA", "B post TieA", "B pre TieB", "B post TieB", "B pre Late",
                                           "B post Late"}));
  // A renderer that raised the callbacks in a frame (also after it, as a
  // screenshot drawn at the end does) leaves no pass for that frame; the
  // next frame gets its pass again.
  log.clear();
  Camera::RaisePreCull(*Camera::allCameras()[0]);
  Camera::RunCameraPassWhenUndrawn();
  EXPECT_EQ(log.size(), 1u);
  rt().Frame();
  EXPECT_EQ(log.size(), 7u);
}

// The colour of a temperature: white at about 6570 K, warm below, cold above,
// each channel in 0..1; the light's filtered colour is its colour times it
// only while it uses a temperature.
TEST_F(CameraCallbackTest, ALightsColourTemperatureTintsItsColourByTheBlackBodyColour) {
  struct Case {
    float kelvin;
    float r, g, b;
  };
  const Case cases[] = {
      {6570.0f, 1.0f, 1.0f, 0.99f},   // white
      {1000.0f, 1.0f, 0.27f, 0.0f},   // candle red (also the lower clamp)
      {500.0f, 1.0f, 0.27f, 0.0f},    // clamped to 1000 K
      {3000.0f, 1.0f, 0.69f, 0.42f},  // warm bulb
      {10000.0f, 0.79f, 0.85f, 1.0f}, // blue sky
  };
  for (const Case& c : cases) {
    const Color t = Light::ColorOfTemperature(c.kelvin);
    EXPECT_NEAR(t.r, c.r, 0.015f) << c.kelvin;
    EXPECT_NEAR(t.g, c.g, 0.015f) << c.kelvin;
    EXPECT_NEAR(t.b, c.b, 0.015f) << c.kelvin;
    EXPECT_EQ(t.a, 1.0f) << c.kelvin;
  }
  auto* light = GameObject::Create("Lamp")->AddComponent<Light>();
  light->SetColor(Color(0.5f, 1.0f, 1.0f, 0.25f));
  light->SetColorTemperature(3000.0f);
  EXPECT_EQ(light->FilteredColor(), light->color());
  light->SetUseColorTemperature(true);
  const Color warm = Light::ColorOfTemperature(3000.0f);
  EXPECT_FLOAT_EQ(light->FilteredColor().r, 0.5f * warm.r);
  EXPECT_FLOAT_EQ(light->FilteredColor().b, warm.b);
  EXPECT_FLOAT_EQ(light->FilteredColor().a, 0.25f);
  light->SetColorTemperature(90000.0f);
  EXPECT_EQ(light->colorTemperature(), Light::kMaxColorTemperature);
}

// Hidden objects stay out of the authored listings, roots and children alike,
// and their copies stay hidden.
TEST_F(CameraCallbackTest, HiddenObjectsAreLeftOutOfTheAuthoredListings) {
  GameObject* shown = GameObject::Create("Shown");
  GameObject* hidden = GameObject::Create("Hidden");
  hidden->SetHiddenInInspector(true);
  GameObject* child = GameObject::Create("Child", &shown->transform());
  GameObject* hiddenChild = GameObject::Create("Generated", &shown->transform());
  hiddenChild->SetHiddenInInspector(true);
  std::vector<GameObject*> roots;
  shown->scene()->GetAuthoredRootGameObjects(roots);
  EXPECT_EQ(roots, std::vector<GameObject*>{shown});
  EXPECT_EQ(shown->scene()->rootCount(), 2);
  std::vector<GameObject*> children;
  shown->GetAuthoredChildren(children);
  EXPECT_EQ(children, std::vector<GameObject*>{child});
  EXPECT_EQ(shown->childCount(), 2u);
  GameObject* copy = platform::Instantiate(*hidden);
  EXPECT_TRUE(copy->hiddenInInspector());
}

}  // namespace
