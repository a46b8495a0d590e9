/*
 * Builds the on-screen traffic panel and the chase camera, and forwards what the user changes to
 * MVT_Demo. Small helper functions make the boxes, labels, sliders, toggles and buttons, and
 * AddCityTrafficPanel stacks them in rows on one canvas. User input travels from a control's event
 * to CityTrafficPanelControls and on to the demo, while the counter and pedal sliders are handed
 * to the demo as references. The canvas stays inactive until every reference and subscription is
 * in place.
 */
#include "apps/vexa-demo/city_traffic_panel.h"

#include <string>
#include <vector>

#include "vexa/demo/traffic/MVT_Demo.h"
#include "vexa/platform/math/color.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/camera_pipeline_data.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/canvas.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/platform/ui/rect_transform.h"
#include "vexa/platform/ui/slider.h"
#include "vexa/platform/ui/widgets.h"

namespace demo_app {

namespace {

using platform::Color;
using platform::GameObject;
using platform::Ref;
using QuorvaneGames::MVT_Demo;

const Color kTrafficPanelFace(0.10f, 0.11f, 0.14f, 0.80f);
const Color kTrafficPanelControl(0.24f, 0.27f, 0.33f, 1.0f);
const Color kTrafficPanelAccent(0.95f, 0.55f, 0.10f, 1.0f);
const Color kTrafficPanelText(0.94f, 0.94f, 0.94f, 1.0f);
// Labels and buttons are 4 px shorter than this, which leaves the gap between rows.
constexpr float kTrafficPanelRow = 30.0f;  // px between rows

// Passes each control's change to the panel's handler for it.
class CityTrafficPanelControls : public platform::Behaviour {
  PLATFORM_TYPE(CityTrafficPanelControls, platform::Behaviour, "Demo.CityTrafficPanelControls", 0)

 public:
  CityTrafficPanelControls() = default;
  CityTrafficPanelControls(const CityTrafficPanelControls&) = default;

  // These references are filled in by AddCityTrafficPanel after the component is added. Each
  // handler checks the ones it uses, so an event that comes while one is empty does nothing.
  Ref<MVT_Demo> demo;
  Ref<platform::Slider> intensity, radius, timeScale;
  Ref<platform::Toggle> spawnBehind, disableBehind, optimization;

  // The event's value goes unused: the demo is handed the control itself and can read the state
  // from there. The other slider and toggle handlers work the same way.
  void OnIntensity(float) { if (demo && intensity) demo->SetIntensity(*intensity); }
  void OnRadius(float) { if (demo && radius) demo->SetRadius(*radius); }
  void OnTimeScale(float) { if (demo && timeScale) demo->SetTimescale(*timeScale); }
  void OnSpawnBehind(bool) { if (demo && spawnBehind) demo->SetSpawnBehindCamera(*spawnBehind); }
  void OnDisableBehind(bool) { if (demo && disableBehind) demo->SetDisableBehindCamera(*disableBehind); }
  void OnOptimization(bool) { if (demo && optimization) demo->SetOptimization(*optimization); }
  void OnStress() { if (demo) demo->SetStressTest(); }
  void OnReset() { if (demo) demo->ResetScene(); }
  void OnChange() { if (demo) demo->Change(); }
};

// A rectangle `w` x `h` px whose top left corner is `y` px below the panel's top, `x` px in.
GameObject* TrafficPanelBox(GameObject& parent, const std::string& name, float x, float y, float w, float h,
                            const Color& face) {
  GameObject* box = GameObject::Create(name, &parent.transform());
  // Anchors and pivot all sit at the parent's top left corner and y is negated, so callers count
  // downwards. The offsets are relative to whichever parent is passed: a checkmark at 4, 4 is
  // measured from its toggle's box, not from the panel.
  box->AddComponent<platform::RectTransform>()->SetLayout({0, 1}, {0, 1}, {0, 1}, {x, -y}, {w, h});
  auto* image = box->AddComponent<platform::Image>();
  image->color = face;
  image->raycastTarget = true;
  return box;
}

platform::Text* TrafficPanelLabel(GameObject& parent, const std::string& text, float x, float y, float w) {
  GameObject* holder = GameObject::Create("Label", &parent.transform());
  holder->AddComponent<platform::RectTransform>()->SetLayout({0, 1}, {0, 1}, {0, 1}, {x, -y}, {w, kTrafficPanelRow - 4.0f});
  auto* label = holder->AddComponent<platform::Text>();
  label->text = text;
  label->fontSize = 15.0f;
  label->color = kTrafficPanelText;
  label->alignment = platform::TextAnchor::MiddleLeft;
  return label;
}

platform::Slider* TrafficPanelSlider(GameObject& panel, const std::string& caption, float y, float min, float max,
                                     float value, bool whole) {
  TrafficPanelLabel(panel, caption, 10.0f, y, 120.0f);
  GameObject* track = TrafficPanelBox(panel, caption + " slider", 135.0f, y + 8.0f, 150.0f, 12.0f, kTrafficPanelControl);
  auto* slider = track->AddComponent<platform::Slider>();
  GameObject* fill = GameObject::Create("Fill", &track->transform());
  auto* fillRect = fill->AddComponent<platform::RectTransform>();
  // The fill stretches over the whole track with no margins; the slider then sizes it through
  // fillRect to show its value.
  fillRect->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  fill->AddComponent<platform::Image>()->color = kTrafficPanelAccent;
  slider->fillRect = Ref<platform::RectTransform>(fillRect);
  slider->wholeNumbers = whole;
  // The range goes in before the value, because a slider clamps its value to the range in force:
  // 180 would not survive a range of 0 to 1.
  slider->SetRange(min, max);
  // Setting the value silently means the demo is not told of it, so a starting value has to agree
  // with what the scene has already set up.
  slider->SetValueWithoutNotify(value);
  return slider;
}

platform::Toggle* TrafficPanelToggle(GameObject& panel, const std::string& caption, float y, bool on) {
  GameObject* box = TrafficPanelBox(panel, caption + " toggle", 10.0f, y + 5.0f, 18.0f, 18.0f, kTrafficPanelControl);
  GameObject* mark = TrafficPanelBox(*box, "Checkmark", 4.0f, 4.0f, 10.0f, 10.0f, kTrafficPanelAccent);
  // The mark covers the middle of the box, so it must let clicks through to the toggle beneath it.
  mark->GetComponent<platform::Image>()->raycastTarget = false;
  auto* toggle = box->AddComponent<platform::Toggle>();
  // The toggle shows and hides this mark, so it is assigned before the first state is set.
  toggle->graphic = Ref<platform::Graphic>(mark->GetComponent<platform::Image>());
  toggle->SetIsOnWithoutNotify(on);
  TrafficPanelLabel(panel, caption, 36.0f, y, 250.0f);
  return toggle;
}

platform::Button* TrafficPanelButton(GameObject& panel, const std::string& caption, float x, float y, float w) {
  GameObject* box = TrafficPanelBox(panel, caption, x, y, w, kTrafficPanelRow - 4.0f, kTrafficPanelControl);
  auto* button = box->AddComponent<platform::Button>();
  button->targetGraphic = Ref<platform::Graphic>(box->GetComponent<platform::Image>());
  // The caption is a child of the button's box, so hiding the button hides its text too.
  TrafficPanelLabel(*box, caption, 8.0f, 0.0f, w - 8.0f);
  return button;
}

}  // namespace

// Each call makes a new camera and a new canvas, so one call per scene is enough. The returned
// component belongs to the canvas object, and the caller must not delete it.
MVT_Demo* AddCityTrafficPanel() {
  // The chase camera takes over as the main camera.
  const std::vector<platform::Camera*> cameras = platform::Camera::allCameras();
  // The loop walks a local list, so disabling a camera cannot disturb it. Cameras without the main
  // tag are left alone.
  for (platform::Camera* camera : cameras)
    if (camera->gameObject().tag() == "MainCamera") {
      camera->gameObject().SetTag("Untagged");
      camera->SetEnabled(false);
    }
  GameObject* eye = GameObject::Create("MVT_DemoCamera");
  eye->SetTag("MainCamera");
  auto* view = eye->AddComponent<platform::Camera>();
  view->SetFarClipPlane(1500.0f);
  eye->AddComponent<platform::CameraPipelineData>();  // the city's flares and post-processing draw through it
  eye->AddComponent<QuorvaneGames::MVT_DemoCamera>();

  GameObject* canvasObject = GameObject::Create("MVT_Demo Canvas");
  // Held inactive while it is filled, so that the demo component does not start with empty
  // references.
  canvasObject->SetActive(false);
  canvasObject->AddComponent<platform::Canvas>()->sortingOrder = 5;
  // The height is 13 * 30 + 10 = 400 px. The twelve rows used start at 5 and the last at 335,
  // which leaves room for one more.
  GameObject* panel = TrafficPanelBox(*canvasObject, "Traffic panel", 10.0f, 60.0f, 300.0f, 13.0f * kTrafficPanelRow + 10.0f,
                                      kTrafficPanelFace);
  auto* demo = canvasObject->AddComponent<MVT_Demo>();
  auto* controls = canvasObject->AddComponent<CityTrafficPanelControls>();
  controls->demo = Ref<MVT_Demo>(demo);

  float y = 5.0f;
  // Moves y down one row and returns the new value, so the first call gives 35. The order of the
  // statements below is therefore the order of the rows.
  auto next = [&y] { return y += kTrafficPanelRow; };
  demo->trafficCounter = Ref<platform::Text>(TrafficPanelLabel(*panel, "Vehicles: 0", 10.0f, y, 280.0f));
  // The starting 12 here and 180 below repeat the spawner's maximumActiveVehicles and radius set
  // in CityTraffic::Start; change them together.
  controls->intensity = Ref<platform::Slider>(TrafficPanelSlider(*panel, "Intensity", next(), 0.0f, 40.0f, 12.0f, true));
  controls->radius = Ref<platform::Slider>(TrafficPanelSlider(*panel, "Radius", next(), 50.0f, 400.0f, 180.0f, true));
  controls->timeScale = Ref<platform::Slider>(TrafficPanelSlider(*panel, "Time scale", next(), 0.0f, 2.0f, 1.0f, false));
  demo->timeScaleSlider = controls->timeScale;
  controls->spawnBehind = Ref<platform::Toggle>(TrafficPanelToggle(*panel, "Don't spawn behind the camera", next(), false));
  controls->disableBehind = Ref<platform::Toggle>(TrafficPanelToggle(*panel, "Park cars behind the camera", next(), false));
  controls->optimization = Ref<platform::Toggle>(TrafficPanelToggle(*panel, "Detail level by distance", next(), true));
  platform::Button* stress = TrafficPanelButton(*panel, "Stress test", 10.0f, next(), 135.0f);
  // Starts hidden; the demo receives the whole object, so it can switch the button on and off.
  stress->gameObject().SetActive(false);
  demo->stressButton = Ref<GameObject>(&stress->gameObject());
  // Uses y without advancing it, so Reset shares the stress button's row: 10 to 145 px and 155 to
  // 290 px.
  platform::Button* reset = TrafficPanelButton(*panel, "Reset", 155.0f, y, 135.0f);
  platform::Button* change = TrafficPanelButton(*panel, "Change camera", 10.0f, next(), 280.0f);
  const char* pedals[3] = {"Throttle", "Brake", "Clutch"};
  Ref<platform::Slider>* outputs[3] = {&demo->throttle, &demo->brake, &demo->clutch};
  for (int i = 0; i < 3; ++i) {
    platform::Slider* pedal = TrafficPanelSlider(*panel, pedals[i], next(), 0.0f, 1.0f, 0.0f, false);
    // The pedals only display values, so the user cannot drag them and they get no subscription
    // below.
    pedal->interactable = false;
    *outputs[i] = Ref<platform::Slider>(pedal);
  }

  // Subscribing comes after all the controls have their references and starting values, so
  // building the panel triggers no handler.
  controls->intensity->onValueChanged.Subscribe(controls, &CityTrafficPanelControls::OnIntensity);
  controls->radius->onValueChanged.Subscribe(controls, &CityTrafficPanelControls::OnRadius);
  controls->timeScale->onValueChanged.Subscribe(controls, &CityTrafficPanelControls::OnTimeScale);
  controls->spawnBehind->onValueChanged.Subscribe(controls, &CityTrafficPanelControls::OnSpawnBehind);
  controls->disableBehind->onValueChanged.Subscribe(controls, &CityTrafficPanelControls::OnDisableBehind);
  controls->optimization->onValueChanged.Subscribe(controls, &CityTrafficPanelControls::OnOptimization);
  stress->onClick.Subscribe(controls, &CityTrafficPanelControls::OnStress);
  reset->onClick.Subscribe(controls, &CityTrafficPanelControls::OnReset);
  change->onClick.Subscribe(controls, &CityTrafficPanelControls::OnChange);
  canvasObject->SetActive(true);
  return demo;
}

}  // namespace demo_app
