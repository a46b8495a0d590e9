#include "apps/vexa-demo/feature_lab_scene.h"

#include <cstddef>
#include <string>

#include <fmt/format.h>

#include "apps/vexa-demo/drive_scene.h"
#include "apps/vexa-demo/parked_trailer.h"
#include "apps/vexa-demo/replay_log.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/demo/VEXA_DemoCarBody.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/featurelab/VEXA_FeatureLab.h"
#include "vexa/featurelab/VEXA_FeatureLabEntry.h"
#include "vexa/featurelab/VEXA_FeatureLabSelfTest.h"
#include "vexa/featurelab/VEXA_FeatureLabUI.h"
#include "vexa/featurelab/VEXA_FeatureLabUIFactory.h"
#include "vexa/featurelab/VEXA_FeatureLabVehicleSelector.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/scene/transient.h"
#include "vexa/platform/scene/type_info.h"
#include "vexa/platform/storage/template_ref.h"
#include "vexa/platform/ui/ui.h"

namespace demo_app {

// Logs what the feature lab shows each time it changes: the panel open on a
// category with the rows it shows, or hidden with the floating button; and
// each car the bar puts in, with its speed against the one it replaced and,
// a second later, how fast it drives on. It compares a few values per frame
// and formats only on a change.
class FeatureLabSceneLog : public platform::Behaviour {
  PLATFORM_TYPE(FeatureLabSceneLog, platform::Behaviour, "Demo.FeatureLabSceneLog", 0)

 public:
  FeatureLabSceneLog() = default;
  FeatureLabSceneLog(const FeatureLabSceneLog&) = default;

  platform::Ref<QuorvaneGames::VEXA_FeatureLabUI> panel;
  platform::Ref<QuorvaneGames::VEXA_FeatureLabVehicleSelector> bar;

 protected:
  void LateUpdate() override {
    LogPanel();
    LogCar();
  }

 private:
  struct PanelShown {
    bool open = false;
    bool button = false;  // the floating button
    int category = -1;
    std::size_t rows = 0;
    friend bool operator==(const PanelShown&, const PanelShown&) = default;
  };

  void LogPanel() {
    QuorvaneGames::VEXA_FeatureLabUI* ui = panel.get();
    if (ui == nullptr || ui->Rows().empty()) return;
    PanelShown now;
    now.open = ui->PanelVisible();
    now.category = static_cast<int>(ui->CurrentCategory());
    for (const auto& row : ui->Rows())
      if (row.root && row.root->gameObject().activeSelf()) ++now.rows;
    const platform::Transform* button = ui->transform().Find("FeaturesButton");
    now.button = button != nullptr && button->gameObject().activeInHierarchy();
    State& s = *state_;
    if (s.panelLogged && s.shown == now) return;
    s.shown = now;
    s.panelLogged = true;
    if (now.open)
      platform::Debug::Log(fmt::format("Feature lab: the panel shows {} with {} of {} rows",
                                       QuorvaneGames::VEXA_FeatureLabCategoryLabels[static_cast<std::size_t>(now.category)],
                                       now.rows, ui->Rows().size()));
    else
      platform::Debug::Log(now.button ? "Feature lab: the panel is hidden, the FEATURES button shown"
                                      : "Feature lab: the panel and the FEATURES button are hidden");
  }

  // The name of the bar's button whose colour is not the plain one, or "none".
  std::string HighlightedButton() const {
    if (const QuorvaneGames::VEXA_FeatureLabVehicleSelector* selector = bar.get())
      for (const auto& button : selector->Buttons())
        if (const auto* image = button ? button->GetComponent<platform::Image>() : nullptr)
          if (!(image->color == QuorvaneGames::VEXA_FeatureLabUIFactory::RowBg)) return button->gameObject().name();
    return "none";
  }

  // km/h of the car's body: a car spawned this frame has not measured its own speed yet.
  static float BodySpeed(QuorvaneGames::VEXA_CarController& car) {
    const platform::Rigidbody* body = car.Rigid().get();
    return body != nullptr ? body->velocity().magnitude() * 3.6f : 0.0f;
  }

  void LogCar() {
    QuorvaneGames::VEXA_CarController* car = QuorvaneGames::VEXA_SceneManager::Instance()->activePlayerVehicle.get();
    const float now = platform::Time::unscaledTime();
    State& s = *state_;
    if (car != nullptr && car != s.car.get()) {
      const std::string before =
          s.hadCar ? fmt::format(" (the car before drove {:.1f} km/h)", static_cast<double>(s.lastSpeed)) : "";
      platform::Debug::Log(fmt::format("Feature lab: '{}' is the player car at {:.1f} km/h{}, highlighted button: {}",
                                       car->gameObject().name(), static_cast<double>(BodySpeed(*car)), before,
                                       HighlightedButton()));
      s.swappedAt = s.hadCar ? now : -1.0f;
      s.car = platform::Ref<QuorvaneGames::VEXA_CarController>(car);
      s.hadCar = true;
    }
    if (car == nullptr) return;
    s.lastSpeed = BodySpeed(*car);
    if (s.swappedAt >= 0.0f && now - s.swappedAt >= 1.0f) {
      s.swappedAt = -1.0f;
      platform::Debug::Log(fmt::format("Feature lab: '{}' drives at {:.1f} km/h a second after the swap",
                                       car->gameObject().name(), static_cast<double>(BodySpeed(*car))));
    }
  }

  struct State {
    PanelShown shown;
    bool panelLogged = false;
    platform::Ref<QuorvaneGames::VEXA_CarController> car;  // the player car last logged
    bool hadCar = false;
    float lastSpeed = 0.0f;   // km/h of the player car's body in the last frame
    float swappedAt = -1.0f;  // unscaled s of the last swap, until its follow-up line
  };
  platform::Transient<State> state_;
};

namespace {

using platform::GameObject;

const platform::Color kFeatureLabSportPaint(0.10f, 0.32f, 0.80f);
constexpr float kFeatureLabSportMass = 1000.0f;    // kg, against the demo car's 1200
constexpr float kFeatureLabSportTorque = 320.0f;   // N·m peak, against the demo car's 200

// The soft body the lab's damage page switches, tunes and dents.
void FeatureLabAddSoftBody(GameObject& root) {
  if (auto* damage = root.GetComponentInChildren<QuorvaneGames::VEXA_Damage>(true))
    QuorvaneGames::VEXA_DemoCarBody::AddDeformationSolver(*damage, false);
}

}  // namespace

void RegisterFeatureLabCars(DemoContent& content) {
  RegisterDriveCar(content, &FeatureLabAddSoftBody);
  QuorvaneGames::VEXA_DemoCarOptions sport = DriveCarOptions();
  sport.mass = kFeatureLabSportMass;
  RegisterDressedCar(content, kFeatureLabSportCar, sport, kFeatureLabSportPaint, [](GameObject& root) {
    if (auto* engine = root.GetComponentInChildren<QuorvaneGames::VEXA_Engine>(true))
      engine->maximumTorqueAsNM = kFeatureLabSportTorque;
    FeatureLabAddSoftBody(root);
  });
}

void BuildFeatureLabScene(DemoContent& content) {
  AddDriveArea(content);
  RegisterFeatureLabCars(content);
  ParkTrailer(content);

  // Both places on the ground: the first car's spawn on the road, and the
  // place ahead of the trailer's drawbar from which reversing hitches it.
  GameObject* spawnPoint = GameObject::Create("VEXA_SpawnPoint");
  GameObject* trailerAnchor = GameObject::Create("VEXA_TrailerAnchor");
  platform::Vector3 trailerAt;
  platform::Quaternion trailerHeading;
  TrailerStart(trailerAt, trailerHeading);
  trailerAt.y = 0.0f;
  trailerAnchor->transform().SetPositionAndRotation(trailerAt, trailerHeading);

  GameObject::Create("VEXA_SceneManager")->AddComponent<QuorvaneGames::VEXA_SceneManager>();
  AddPlayerCamera();
  AddCrashCamera();
  AddReplayRecording();

  // The lab's canvas; the panel makes the event system it needs.
  GameObject* canvasObject = GameObject::Create("VEXA_FeatureLab Canvas");
  auto* canvas = canvasObject->AddComponent<platform::Canvas>();
  canvas->sortingOrder = 2;
  auto* scaler = canvasObject->AddComponent<platform::CanvasScaler>();
  scaler->uiScaleMode = platform::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1920.0f, 1080.0f};
  scaler->matchWidthOrHeight = 0.5f;
  GameObject* labObject = GameObject::Create("VEXA_FeatureLab", &canvasObject->transform());
  QuorvaneGames::VEXA_FeatureLabUIFactory::Fill(*labObject->AddComponent<platform::RectTransform>());
  auto* host = labObject->AddComponent<QuorvaneGames::VEXA_FeatureLab>();
  host->trailerAnchor = platform::Ref<platform::Transform>(&trailerAnchor->transform());
  auto* panel = labObject->AddComponent<QuorvaneGames::VEXA_FeatureLabUI>();
  panel->startOpen = true;
  // The lab checks its own entries on the player car when asked (the probe
  // runner); actions are left alone, they have side effects.
  labObject->AddComponent<QuorvaneGames::VEXA_FeatureLabSelfTest>()->invokeActions = false;

  auto* bar = GameObject::Create("VEXA_FeatureLabVehicleSelector")
                  ->AddComponent<QuorvaneGames::VEXA_FeatureLabVehicleSelector>();
  bar->templates = {platform::TemplateRef(QuorvaneGames::VEXA_DemoCar::TemplateName),
                    platform::TemplateRef(kFeatureLabSportCar)};
  bar->displayNames = {"Demo Car", "Demo Car Sport"};
  bar->spawnPoint = platform::Ref<platform::Transform>(&spawnPoint->transform());
  bar->ui = platform::Ref<QuorvaneGames::VEXA_FeatureLabUI>(panel);

  auto* sceneLog = GameObject::Create("Demo_FeatureLabLog")->AddComponent<FeatureLabSceneLog>();
  sceneLog->panel = bar->ui;
  sceneLog->bar = platform::Ref<QuorvaneGames::VEXA_FeatureLabVehicleSelector>(bar);
  platform::Debug::Log(
      "Scene 'FeatureLab': the Drive area with the parked trailer, the player camera, the crash camera and the "
      "replay director; the feature lab's panel on a canvas laid out for 1920 x 1080 and its vehicle bar with the "
      "demo car and its sport variant; no car until the bar spawns the first.");
}

void RegisterFeatureLabScene(DemoContent& content) {
  platform::SceneManager::RegisterScene(kFeatureLabScene, "Scenes/FeatureLab",
                                        [&content](platform::Scene&) { BuildFeatureLabScene(content); });
}

}  // namespace demo_app
