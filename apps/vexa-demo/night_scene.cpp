#include "apps/vexa-demo/night_scene.h"

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/render_settings.h"
#include "vexa/platform/runtime/runtime.h"

namespace demo_app {

namespace {

const platform::Color kNightSky(0.015f, 0.02f, 0.035f);

}  // namespace

// When the scene starts (its objects awake): the sun becomes a dim, cold moon
// low over the horizon, the cameras clear to the night sky, and the player
// car switches its low beams on (in the first frame that has a player car
// with a lamp set).
class NightStart : public platform::Behaviour {
  PLATFORM_TYPE(NightStart, platform::Behaviour, "Demo.NightStart", 10)

 public:
  NightStart() = default;
  NightStart(const NightStart&) = default;

 protected:
  void Start() override {
    if (platform::GameObject* sun = platform::GameObject::Find("Sun")) {
      sun->SetName("Moon");
      sun->transform().SetRotation(platform::Quaternion::Euler(12.0f, -35.0f, 0.0f));
      if (auto* moon = sun->GetComponent<platform::Light>()) {
        moon->SetColor(platform::Color(0.55f, 0.62f, 0.85f));
        moon->SetIntensity(0.3f);
      }
    }
    for (platform::Camera* camera : platform::Camera::allCameras()) camera->SetBackgroundColor(kNightSky);
    SwitchLowBeamsOn();
  }
  void Update() override {
    if (!lowBeamsOn_) SwitchLowBeamsOn();
  }

 private:
  void SwitchLowBeamsOn() {
    auto* manager = platform::FindObjectOfType<QuorvaneGames::VEXA_SceneManager>();
    QuorvaneGames::VEXA_CarController* car = manager != nullptr ? manager->activePlayerVehicle.get() : nullptr;
    QuorvaneGames::VEXA_Lights* lights = car != nullptr ? car->Lights().get() : nullptr;
    if (lights == nullptr) return;
    lights->lowBeamHeadlights = true;
    lowBeamsOn_ = true;
  }
  bool lowBeamsOn_ = false;
};

void BuildNightScene(DemoContent& content, DriveStart start) {
  BuildDriveScene(content, start);
  // Little ambient light and dark fog; the rest turns to night when the
  // scene starts.
  platform::RenderSettings::SetAmbientLight(platform::Color(0.035f, 0.04f, 0.055f));
  platform::RenderSettings::SetFogColor(kNightSky);
  platform::GameObject::Create("NightStart")->AddComponent<NightStart>();
  platform::Debug::Log("Scene 'Night': the Drive scene under a dark sky and a low moon; the player car drives with its low beams on.");
}

}  // namespace demo_app
