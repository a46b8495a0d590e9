/*
 * Builds the demo's menu, car selection, replay and example-panel scenes and registers them by
 * name with the platform's scene manager. Registration only stores callbacks; when one runs, its
 * builder sets up a world first (the city, a plaza or the Drive scene) and then, where the scene
 * has a menu or panel, lays a canvas over it with the Hub helpers. Clicks travel from a button's
 * onClick to a component subscribed as an object and a member function. Several roots stay
 * inactive until their components hold all their references, and are activated last. One
 * DemoContent, held by reference, serves all the scenes and must outlive their registrations.
 */
#include "apps/vexa-demo/demo_hub_scenes.h"

#include <string>
#include <vector>

#include "apps/vexa-demo/city_scene.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_CameraCarSelection.h"
#include "vexa/demo/VEXA_CarSelectionExample.h"
#include "vexa/demo/VEXA_DemoAIO.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/demo/VEXA_DemoHud.h"
#include "vexa/demo/VEXA_DemoRegistryCars.h"
#include "vexa/demo/VEXA_UI_ReplayDemoHint.h"
#include "vexa/demo/VEXA_UI_SceneSelector.h"
#include "vexa/demo/VEXA_UI_VehicleSelectionLoading.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/platform/storage/resources.h"
#include "vexa/platform/ui/ui.h"
#include "vexa/ui/VEXA_UI_ExamplePanels.h"
#include "vexa/ui/VEXA_UI_Informer.h"

namespace demo_app {

namespace {

using platform::Color;
using platform::GameObject;
using platform::Vector3;
using DemoScene = QuorvaneGames::VEXA_UI_SceneSelector::DemoScene;

// The panel's alpha of 0.85 lets a little of the scene show through; buttons and text are opaque.
const Color kHubPanel(0.08f, 0.09f, 0.11f, 0.85f);
const Color kHubButton(0.20f, 0.22f, 0.27f, 1.0f);
const Color kHubText(0.92f, 0.92f, 0.95f, 1.0f);

// A screen-space canvas scaled against 1920 x 1080.
GameObject* HubCanvas(const char* name, int sortingOrder) {
  GameObject* root = GameObject::Create(name);
  auto* canvas = root->AddComponent<platform::Canvas>();
  // A higher order draws on top: the canvases here use 10 for the selection, 20 for the replay
  // hint and example panels, and 600 for the hub.
  canvas->sortingOrder = sortingOrder;
  auto* scaler = root->AddComponent<platform::CanvasScaler>();
  scaler->uiScaleMode = platform::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1920.0f, 1080.0f};
  // Halfway between matching the width and matching the height, so neither alone sets the scale.
  // Positions and sizes in the builders are in units of the 1920 x 1080 reference, with the
  // screen's edges at x = ±960 and y = ±540 when the window has that shape.
  scaler->matchWidthOrHeight = 0.5f;
  return root;
}

// A rectangle anchored at the parent's centre, `position` from it.
GameObject* HubRect(GameObject& parent, const std::string& name, platform::Vector2 position, platform::Vector2 size) {
  GameObject* object = GameObject::Create(name, &parent.transform());
  // Anchors and pivot all sit at 0.5, so `position` places the rectangle's own centre. In the
  // hub's 1500 x 760 panel, the title at y = 340 with height 60 spans 310 to 370, just under the
  // top edge at 380.
  object->AddComponent<platform::RectTransform>()->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
  return object;
}

// The label stretches over its whole parent and centres its text, so a caller places text by
// placing the parent rectangle. The returned component lets callers restyle it or hand it on for
// later text.
platform::Text* HubLabel(GameObject& parent, const std::string& text, float size) {
  GameObject* object = GameObject::Create("Label", &parent.transform());
  object->AddComponent<platform::RectTransform>()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  auto* label = object->AddComponent<platform::Text>();
  label->text = text;
  label->fontSize = size;
  label->color = kHubText;
  label->alignment = platform::TextAnchor::MiddleCenter;
  // The label covers its parent, so as a raycast target it would take the pointer ahead of the
  // button face under it.
  label->raycastTarget = false;
  return label;
}

// The image is returned because some callers go on to use it as a button's target graphic or turn
// it into a progress bar.
platform::Image* HubPaint(GameObject& object, Color color) {
  auto* image = object.AddComponent<platform::Image>();
  image->color = color;
  return image;
}

// A button named `name` showing `caption`.
platform::Button* HubButton(GameObject& parent, const std::string& name, const std::string& caption,
                            platform::Vector2 position, platform::Vector2 size = {300.0f, 56.0f}) {
  GameObject* object = HubRect(parent, name, position, size);
  platform::Image* face = HubPaint(*object, kHubButton);
  auto* button = object->AddComponent<platform::Button>();
  button->targetGraphic = face;
  HubLabel(*object, caption, 22.0f);
  return button;
}

// A scene button: its selector names the scene and the click runs it.
GameObject* HubSceneButton(GameObject& parent, const char* name, DemoScene scene, platform::Vector2 position) {
  // The name serves as both object name and caption.
  platform::Button* button = HubButton(parent, name, name, position);
  // The selector sits on the button's own object, so the click's receiver and the button that
  // calls it live and die together.
  auto* selector = button->gameObject().AddComponent<QuorvaneGames::VEXA_UI_SceneSelector>();
  selector->demoScene = scene;
  button->onClick.Subscribe(selector, &QuorvaneGames::VEXA_UI_SceneSelector::OnClick);
  return &button->gameObject();
}

// One cell of the hub's button table. The scene value is what the selector runs, and it also
// decides which add-on list the button joins.
struct HubEntry {
  const char* name;
  DemoScene scene;
};

// The hub's own root object (kept across loads) with its canvas: the scene
// buttons in groups, the notice panels, the credits, the back button and
// the loading screen.
void AddHub() {
  GameObject* root = HubCanvas("VEXA_DemoAIO", 600);  // over the spawner's loading overlay
  // Kept inactive until the last line of this method, so the components wake with their references
  // set rather than empty.
  root->SetActive(false);
  auto* hub = root->AddComponent<QuorvaneGames::VEXA_DemoAIO>();

  GameObject* content = HubRect(*root, "Content", {0.0f, 40.0f}, {1500.0f, 760.0f});
  HubPaint(*content, kHubPanel);
  HubLabel(*HubRect(*content, "Title", {0.0f, 340.0f}, {1400.0f, 60.0f}), "VEXA DEMOS", 40.0f)->bold = true;
  hub->content = platform::Ref<GameObject>(content);
  // The outer index is the column from left to right and the inner one the row from top to bottom.
  // The sizes are repeated in the loops below, so a change to the table's shape must be made in
  // both places.
  const HubEntry columns[3][6] = {
      {{"City", DemoScene::City}, {"CitySelectVehicle", DemoScene::CitySelectVehicle}, {"CityAI", DemoScene::CityAI},
       {"CityTraffic", DemoScene::CityTraffic}, {"Replay", DemoScene::Replay}, {"FeatureLab", DemoScene::FeatureLab}},
      {{"Damage", DemoScene::Damage}, {"Transport", DemoScene::Transport}, {"Blank", DemoScene::Blank},
       {"BlankAPI", DemoScene::BlankAPI}, {"BlankCustomization", DemoScene::BlankCustomization},
       {"BlankOverrideInputs", DemoScene::BlankOverrideInputs}},
      {{"StabilityTest", DemoScene::StabilityTest}, {"PhotonLobby", DemoScene::PhotonLobby},
       {"PhotonCity", DemoScene::PhotonCity}, {"Mirror", DemoScene::Mirror},
       {"BlankEnterExitFPS", DemoScene::BlankEnterExitFPS}, {"BlankEnterExitTPS", DemoScene::BlankEnterExitTPS}},
  };
  for (int column = 0; column < 3; ++column)
    for (int row = 0; row < 6; ++row) {
      const HubEntry& entry = columns[column][row];
      // Columns stand at x = -420, 0 and 420, rows 80 apart from y = 250 down. Row 5 lands at 250
      // - 400 = -150, and its 56-high button ends at -178, above the first notice, whose top is at
      // -230.
      GameObject* button =
          HubSceneButton(*content, entry.name, entry.scene, {-420.0f + 420.0f * column, 250.0f - 80.0f * row});
      // Buttons of scenes that need an add-on are also listed by group, each list matching one of
      // the notices below; the other twelve buttons join no list. A new scene of such a group
      // needs an entry here as well as in the table.
      if (entry.scene == DemoScene::PhotonLobby || entry.scene == DemoScene::PhotonCity || entry.scene == DemoScene::Mirror)
        hub->photonButtons.emplace_back(button);
      else if (entry.scene == DemoScene::BlankEnterExitFPS || entry.scene == DemoScene::BlankEnterExitTPS)
        hub->tolvenbyButtons.emplace_back(button);
      else if (entry.scene == DemoScene::CityTraffic)
        hub->cityTrafficButtons.emplace_back(button);
    }
  // Makes one notice line on the content panel. At 40 high and 40 apart, the three notices touch
  // without overlapping, from y = -230 down to -350, inside the panel's lower edge at -380.
  auto notice = [&](const char* name, const char* text, platform::Vector2 at) {
    GameObject* panel = HubRect(*content, name, at, {1400.0f, 40.0f});
    HubLabel(*panel, text, 18.0f);
    return platform::Ref<GameObject>(panel);
  };
  hub->photonInfo = notice("PhotonInfo", "Networking demos need the networking add-on, not part of this build.",
                           {0.0f, -250.0f});
  hub->tolvenbyInfo = notice("TolvenbyInfo", "On-foot enter and exit demos need the Tolvenby add-on.", {0.0f, -290.0f});
  hub->cityTrafficInfo = notice("CityTrafficInfo", "Traffic demos need the traffic package.", {0.0f, -330.0f});

  // The credits, the back button and the loading screen are children of the root, not of the
  // content panel, so hiding the content does not hide them. The content spans y = -340 to 420 and
  // the credits lie below it, from -500 to -460.
  GameObject* credits = HubRect(*root, "Credits", {0.0f, -480.0f}, {1400.0f, 40.0f});
  auto* creditsText = root->AddComponent<QuorvaneGames::VEXA_UI_CreditsText>();
  // The label starts empty; its text is left to the credits component, which sits on the root
  // rather than on the credits object.
  creditsText->text = platform::Ref<platform::Text>(HubLabel(*credits, "", 20.0f));
  hub->credits = platform::Ref<GameObject>(credits);

  // Top left corner: centred at x = -840 and 200 wide, the button starts at -940, 20 units from
  // the reference screen's edge.
  platform::Button* back = HubButton(*root, "Back", "MENU", {-840.0f, 490.0f}, {200.0f, 56.0f});
  auto* backSelector = back->gameObject().AddComponent<QuorvaneGames::VEXA_UI_SceneSelector>();
  backSelector->demoScene = DemoScene::AIO;
  back->onClick.Subscribe(backSelector, &QuorvaneGames::VEXA_UI_SceneSelector::OnClick);
  // Hidden at first, since the hub opens on its own menu and there is nothing to go back to.
  back->gameObject().SetActive(false);
  hub->back = platform::Ref<GameObject>(&back->gameObject());

  // Created last, so it draws over its sibling panels; its stretched, opaque image covers the
  // whole canvas.
  GameObject* loading = GameObject::Create("Loading", &root->transform());
  loading->AddComponent<platform::RectTransform>()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  HubPaint(*loading, Color(0.05f, 0.05f, 0.06f, 1.0f));
  HubLabel(*loading, "Loading...", 34.0f);
  loading->SetActive(false);
  hub->loading = platform::Ref<GameObject>(loading);
  root->SetActive(true);
}

// An empty object at `at`, for the cameras to circle.
platform::Transform* HubMark(const char* name, Vector3 at) {
  // The caller gets a transform owned by the new scene object, so it is valid only as long as that
  // object exists.
  GameObject* mark = GameObject::Create(name);
  mark->transform().SetPosition(at);
  return &mark->transform();
}

// The city's own screen-space canvases (the touch controls and the heads-up
// display) stay hidden behind the menu.
void HideCityCanvasesForMenu() {
  // `true` takes in inactive objects too, which the lookup needs while the scene is being built.
  // The canvases are picked by name, so renaming one where it is made would leave it showing
  // behind the menu.
  for (platform::Canvas* canvas : platform::FindObjectsOfType<platform::Canvas>(true)) {
    GameObject& object = canvas->gameObject();
    if (object.name() == QuorvaneGames::VEXA_DemoHud::CanvasName || object.name() == "VEXA UI Canvas")
      object.SetActive(false);
  }
}

// The city has to be built first: the canvases to hide and the camera to take over are looked up
// among its objects. Without a camera the orbit is skipped and the hub is still added.
void BuildMenuScene(DemoContent& content) {
  BuildCityScene(content, false);
  HideCityCanvasesForMenu();
  // The player camera circles the city's centre slowly behind the menu. The
  // scene is dormant while it is built, so the lookup includes inactive
  // objects; the camera's own follow mode is off, so the orbit alone places it.
  if (auto* camera = platform::FindObjectOfType<QuorvaneGames::VEXA_Camera>(true)) {
    camera->SetEnabled(false);
    auto* orbit = camera->gameObject().AddComponent<QuorvaneGames::VEXA_CameraCarSelection>();
    // The mark at the origin is the orbit's centre; the camera needs a transform to circle, not
    // just a point.
    orbit->target = platform::Ref<platform::Transform>(HubMark("Menu View", {0.0f, 0.0f, 0.0f}));
    orbit->distance = 180.0f;
    orbit->angle = 28.0f;
    orbit->speed = 6.0f;
  }
  AddHub();
  platform::Debug::Log("Scene 'Menu': the demo hub with its scene buttons in three groups, the credits and the add-on "
                       "notices, over a slowly turning view of the city.");
}

// The selection scene's canvas: previous, select, next, and the give-back
// button, with the progress panel over them during the warm-up.
void AddSelectionCanvas(QuorvaneGames::VEXA_CarSelectionExample& selection) {
  GameObject* canvas = HubCanvas("Selection Canvas", 10);
  GameObject* menu = HubRect(*canvas, "Menu", {0.0f, -440.0f}, {1300.0f, 100.0f});
  // The four buttons share one canvas group, so the selection can act on the whole menu through a
  // single reference.
  selection.menuCanvasGroup = platform::Ref<platform::CanvasGroup>(menu->AddComponent<platform::CanvasGroup>());
  // The buttons stand 320 apart and are 300 wide, which leaves gaps of 20; the row runs from x =
  // -630 to 630 within the menu's 1300.
  HubButton(*menu, "Previous", "< PREVIOUS", {-480.0f, 0.0f})
      ->onClick.Subscribe(&selection, &QuorvaneGames::VEXA_CarSelectionExample::PreviousVehicle);
  HubButton(*menu, "Select", "DRIVE", {-160.0f, 0.0f})
      ->onClick.Subscribe(&selection, &QuorvaneGames::VEXA_CarSelectionExample::SelectVehicle);
  HubButton(*menu, "Next", "NEXT >", {160.0f, 0.0f})
      ->onClick.Subscribe(&selection, &QuorvaneGames::VEXA_CarSelectionExample::NextVehicle);
  HubButton(*menu, "Deselect", "BACK TO DISPLAY", {480.0f, 0.0f})
      ->onClick.Subscribe(&selection, &QuorvaneGames::VEXA_CarSelectionExample::DeSelectVehicle);

  // The component sits on the canvas and not on the panel it controls, so it stays active while
  // the panel is hidden.
  auto* loading = canvas->AddComponent<QuorvaneGames::VEXA_UI_VehicleSelectionLoading>();
  loading->carSelection = platform::Ref<QuorvaneGames::VEXA_CarSelectionExample>(&selection);
  // Same position and size as the menu and created after it, so while shown the panel covers the
  // buttons exactly.
  GameObject* panel = HubRect(*canvas, "Loading Panel", {0.0f, -440.0f}, {1300.0f, 100.0f});
  HubPaint(*panel, kHubPanel);
  GameObject* bar = HubRect(*panel, "Progress", {0.0f, -30.0f}, {1000.0f, 16.0f});
  platform::Image* fill = HubPaint(*bar, Color(1.0f, 0.478f, 0.0f, 1.0f));
  // A filled image shows only the part given by fillAmount, from 0 to 1: at 0.25 the 1000-wide bar
  // shows 250 units. It starts empty.
  fill->type = platform::Image::Type::Filled;
  fill->fillMethod = platform::Image::FillMethod::Horizontal;
  fill->fillAmount = 0.0f;
  loading->progressFill = platform::Ref<platform::Image>(fill);
  loading->progressLabel =
      platform::Ref<platform::Text>(HubLabel(*HubRect(*panel, "Progress Label", {0.0f, 15.0f}, {1000.0f, 40.0f}), "", 24.0f));
  loading->loadingPanel = platform::Ref<GameObject>(panel);
  panel->SetActive(false);
}

// Logs the warm-up's end and each car shown, so a headless run tells them.
class SelectionLog : public platform::Behaviour {
  PLATFORM_TYPE(SelectionLog, platform::Behaviour, "Demo.SelectionLog", 20)

 public:
  platform::Ref<QuorvaneGames::VEXA_CarSelectionExample> selection;

  void Update() override {
    const QuorvaneGames::VEXA_CarSelectionExample* s = selection.get();
    // Nothing is recorded during the warm-up, so the first car shown after it counts as a change
    // and is logged together with the final counts.
    if (s == nullptr || s->IsWarmingUp()) return;
    const QuorvaneGames::VEXA_CarController* shown = nullptr;
    // Empty references are skipped. The loop does not stop at a match, so if two cars were active
    // at once the later one in the list would be reported.
    for (const auto& vehicle : s->spawnedVehicles)
      if (vehicle.get() != nullptr && vehicle->gameObject().activeSelf()) shown = vehicle.get();
    // Update runs every frame, but a line is written only when the car changes. A spell with no
    // car resets shown_ to null without logging, so the same car coming back is logged again.
    if (shown == shown_) return;
    shown_ = shown;
    if (shown != nullptr)
      platform::Debug::Log("CarSelection: " + std::to_string(s->warmUpDone) + " of " + std::to_string(s->warmUpTotal) +
                           " cars warmed up; showing '" + shown->gameObject().name() + "' on the display spot.");
  }

 private:
  // Used only for comparison and never dereferenced, so it may outlast the car it points to.
  const QuorvaneGames::VEXA_CarController* shown_ = nullptr;
};

// The plaza, the cars and the camera come first, then the selection that uses them, and last its
// canvas and activation. One mark serves as both the spawn position and the orbit's target, so the
// camera circles the place where the cars appear.
void BuildCarSelectionScene(DemoContent& content) {
  AddSkyAndSun(Color(0.55f, 0.66f, 0.80f));
  GameObject* ground = AddShape("Plaza", content.ground.get(), content.Ground(), {}, {}, Vector3::one());
  auto* collider = ground->AddComponent<platform::BoxCollider>();
  collider->SetSize({400.0f, 1.0f, 400.0f});
  // The box is 1 m thick, so a centre at -0.5 puts its top at y = 0, level with the drawn plane.
  collider->SetCenter({0.0f, -0.5f, 0.0f});
  // The cylinder mesh is 1 m across and 1 m high, so this scale gives a disc 10 m wide and 4 cm
  // thick. Centred at 0.02, it rests on the ground from 0 to 0.04. It is only drawn: no collider
  // is added for it.
  AddShape("Display Paving", content.cylinder.get(), content.Paint(Color(0.72f, 0.72f, 0.76f)), {0.0f, 0.02f, 0.0f}, {},
           {10.0f, 0.04f, 10.0f});
  for (int i = 0; i < 4; ++i) {
    GameObject* lamp = GameObject::Create("Plaza Light");
    // Turns one offset about the vertical axis by 45, 135, 225 and 315 degrees, which puts a lamp
    // at each corner of a square. The first lands near (4.95, 6, 4.95). Each is about 9.2 m from
    // the centre of the plaza, within the light's range of 16.
    lamp->transform().SetPosition(platform::Quaternion::Euler(0.0f, 45.0f + 90.0f * i, 0.0f) * Vector3(0.0f, 6.0f, 7.0f));
    auto* light = lamp->AddComponent<platform::Light>();
    light->SetType(platform::LightType::Point);
    light->SetColor(Color(1.0f, 0.95f, 0.85f));
    light->SetRange(16.0f);
    light->SetIntensity(2.0f);
  }
  RegisterCityCars(content);
  GameObject::Create("VEXA_SceneManager")->AddComponent<QuorvaneGames::VEXA_SceneManager>();
  // Has to come before the camera lookup below, which would otherwise find none.
  AddPlayerCamera();
  platform::Transform* spot = HubMark("Display Spot", {0.0f, 0.6f, 0.0f});
  auto* camera = platform::FindObjectOfType<QuorvaneGames::VEXA_Camera>(true);  // the scene is still dormant
  // Without a camera there is no orbit and the selection receives an empty camera reference; the
  // rest of the scene is still built.
  if (camera != nullptr) {
    auto* orbit = camera->gameObject().AddComponent<QuorvaneGames::VEXA_CameraCarSelection>();
    orbit->target = platform::Ref<platform::Transform>(spot);
    orbit->distance = 7.0f;
    orbit->SetEnabled(false);  // the selection enables it
  }
  GameObject* holder = GameObject::Create("VEXA_CarSelectionExample");
  // Inactive while it is wired, so the selection does not start before its spot, camera and menu
  // group are set.
  holder->SetActive(false);
  auto* selection = holder->AddComponent<QuorvaneGames::VEXA_CarSelectionExample>();
  selection->spawnPosition = platform::Ref<platform::Transform>(spot);
  selection->VEXOCamera = platform::Ref<QuorvaneGames::VEXA_Camera>(camera);
  selection->nextScene = kCityScene;
  holder->AddComponent<SelectionLog>()->selection = platform::Ref<QuorvaneGames::VEXA_CarSelectionExample>(selection);
  AddSelectionCanvas(*selection);
  // Only now, after AddSelectionCanvas has filled in the menu group, may the selection wake.
  holder->SetActive(true);
  platform::Debug::Log("Scene 'CarSelection': the registry's " +
                       std::to_string(QuorvaneGames::VEXA_DemoRegistryCars().size()) +
                       " cars on a display spot of a lit plaza, warmed up before the menu opens, circled by the camera; "
                       "DRIVE takes the car to the City.");
}

// Logs when the hint shows or hides and each new status line, so a
// headless run tells them.
class ReplayHintLog : public platform::Behaviour {
  PLATFORM_TYPE(ReplayHintLog, platform::Behaviour, "Demo.ReplayHintLog", 20)

 public:
  platform::Ref<platform::GameObject> hint;
  platform::Ref<platform::Text> status;

  void Update() override {
    // hintShown_ begins as false, so a hint that starts hidden logs nothing and the first line is
    // its first showing. activeSelf reads the hint's own switch, whatever the state of its
    // parents.
    if (const platform::GameObject* root = hint.get(); root != nullptr && root->activeSelf() != hintShown_) {
      hintShown_ = root->activeSelf();
      platform::Debug::Log(hintShown_ ? "Replay hint shown." : "Replay hint hidden.");
    }
    const platform::Text* text = status.get();
    if (text == nullptr || text->text == shown_) return;
    shown_ = text->text;
    // An emptied status is remembered but not logged, so the same text set again afterwards counts
    // as new: "A", "", "A" gives two lines.
    if (!shown_.empty()) platform::Debug::Log("Replay hint: " + shown_);
  }

 private:
  bool hintShown_ = false;
  // A copy of the last status text, since the label's own string is overwritten in place.
  std::string shown_;
};

void BuildReplayScene(DemoContent& content, DriveStart start) {
  BuildDriveScene(content, start);
  GameObject* canvas = HubCanvas("Replay Hint Canvas", 20);
  // Woken at the end, once the hint component has its root and status label and the log has its
  // copies of both.
  canvas->SetActive(false);
  auto* hint = canvas->AddComponent<QuorvaneGames::VEXA_UI_ReplayDemoHint>();
  hint->crashPrompt = kReplayCrashPrompt;
  GameObject* root = HubRect(*canvas, "Hint", {0.0f, 470.0f}, {900.0f, 50.0f});
  HubPaint(*root, kHubPanel);
  HubLabel(*root, "F10: replay the last minute   Enter: drive on from the playhead", 22.0f);
  hint->hintRoot = platform::Ref<GameObject>(root);
  // The status line is a sibling of the hint, not its child, so it can stay on screen when the
  // hint is hidden. It spans y = 390 to 430, under the hint's 445 to 495.
  GameObject* status = HubRect(*canvas, "Status", {0.0f, 410.0f}, {1200.0f, 40.0f});
  hint->statusText = platform::Ref<platform::Text>(HubLabel(*status, "", 22.0f));
  auto* log = canvas->AddComponent<ReplayHintLog>();
  // Copied from the hint component, so these lines must follow the ones that set its two
  // references; earlier, the log would copy empty ones.
  log->hint = hint->hintRoot;
  log->status = hint->statusText;
  canvas->SetActive(true);
  platform::Debug::Log("Scene 'Replay': the Drive scene with its replay director and panel, and the replay hint.");
}

// The facade example's buttons: each runs one operation of the panel.
class FacadePanelButtons : public platform::Behaviour {
  // A click passes no argument, while the panel's operations mostly take a bool. Each method here
  // fixes that value, which lets all the buttons be subscribed through one member-function type.
  PLATFORM_TYPE(FacadePanelButtons, platform::Behaviour, "Demo.FacadePanelButtons", 20)

 public:
  platform::Ref<QuorvaneGames::VEXA_UI_APITest> panel;

  void Spawn() {
    // The panel is looked up on each click, and the click does nothing when the reference is
    // empty, as in the other methods.
    if (auto* p = panel.get()) p->SpawnVEXO();
  }
  void Register() {
    if (auto* p = panel.get()) p->Register(true);
  }
  void DeRegister() {
    if (auto* p = panel.get()) p->Register(false);
  }
  void ControlOn() {
    if (auto* p = panel.get()) p->SetCanControl(true);
  }
  void EngineOn() {
    if (auto* p = panel.get()) p->SetEngine(true);
  }
  void EngineOff() {
    if (auto* p = panel.get()) p->SetEngine(false);
  }
};

// The demo car's template, which the facade example spawns copies of.
QuorvaneGames::VEXA_CarController* HubDemoCarTemplate() {
  // Gives null when the template cannot be loaded or carries no car controller. The example then
  // gets an empty vehicle reference, and its panel is built all the same.
  platform::GameObject* source = platform::Resources::LoadTemplate(QuorvaneGames::VEXA_DemoCar::TemplateName);
  return source != nullptr ? source->GetComponent<QuorvaneGames::VEXA_CarController>() : nullptr;
}

void BuildBlankApiScene(DemoContent& content, DriveStart start) {
  BuildDriveScene(content, start);
  GameObject* canvas = HubCanvas("Facade Example Canvas", 20);
  canvas->SetActive(false);
  auto* api = canvas->AddComponent<QuorvaneGames::VEXA_UI_APITest>();
  api->spawnableVehicle = platform::Ref<QuorvaneGames::VEXA_CarController>(HubDemoCarTemplate());
  auto* buttons = canvas->AddComponent<FacadePanelButtons>();
  buttons->panel = platform::Ref<QuorvaneGames::VEXA_UI_APITest>(api);
  // A column along the left edge: centred at -780 and 320 wide, it spans x = -940 to -620 and
  // leaves the middle of the view free.
  GameObject* column = HubRect(*canvas, "Facade Example", {-780.0f, 40.0f}, {320.0f, 520.0f});
  HubPaint(*column, kHubPanel);
  // Each row pairs a caption, which is also the button's object name, with the method it runs on
  // the shared buttons component. A new operation needs a method there and a row here.
  const struct {
    const char* caption;
    void (FacadePanelButtons::*run)();
  } rows[] = {{"SPAWN", &FacadePanelButtons::Spawn},         {"REGISTER", &FacadePanelButtons::Register},
              {"DEREGISTER", &FacadePanelButtons::DeRegister}, {"CONTROL ON", &FacadePanelButtons::ControlOn},
              {"ENGINE ON", &FacadePanelButtons::EngineOn},   {"ENGINE OFF", &FacadePanelButtons::EngineOff}};
  // Steps of 76 leave 20 between buttons 56 high. Six rows run from y = 200 to -180, and the last
  // ends at -208, inside the column's lower edge at -260; a seventh, centred at -256, would stick
  // out.
  float y = 200.0f;
  for (const auto& row : rows) {
    HubButton(*column, row.caption, row.caption, {0.0f, y}, {280.0f, 56.0f})->onClick.Subscribe(buttons, row.run);
    y -= 76.0f;
  }
  canvas->SetActive(true);
  platform::Debug::Log("Scene 'BlankAPI': the Drive area with the facade example panel: spawn a car at the camera, "
                       "register it as the player's, give it control and start or stop its engine.");
}

// A horizontal slider from 0 to 1 with its fill and handle, captioned at its left.
platform::Slider* HubSlider(GameObject& parent, const char* caption, float y) {
  // Within the 300-wide row the caption spans x = -150 to -30 and the track -20 to 140, so they do
  // not overlap.
  GameObject* row = HubRect(parent, caption, {0.0f, y}, {300.0f, 40.0f});
  HubLabel(*HubRect(*row, "Caption", {-90.0f, 0.0f}, {120.0f, 40.0f}), caption, 18.0f);
  GameObject* track = HubRect(*row, "Track", {60.0f, 0.0f}, {160.0f, 14.0f});
  platform::Image* trackImage = HubPaint(*track, kHubButton);
  auto* slider = track->AddComponent<platform::Slider>();
  GameObject* fill = GameObject::Create("Fill", &track->transform());
  auto* fillRect = fill->AddComponent<platform::RectTransform>();
  // Laid over the full track at first; the slider gets this rectangle as its fillRect to size by
  // its value.
  fillRect->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  HubPaint(*fill, Color(1.0f, 0.478f, 0.0f, 1.0f));
  GameObject* handle = GameObject::Create("Handle", &track->transform());
  auto* handleRect = handle->AddComponent<platform::RectTransform>();
  // Anchored to the track's left edge over its full height. The size adds to the stretched side,
  // so the handle is 12 wide and 14 + 8 = 22 high, standing 4 above and below the track.
  handleRect->SetLayout({0, 0}, {0, 1}, {0.5f, 0.5f}, {}, {12, 8});
  HubPaint(*handle, kHubText);
  slider->fillRect = fillRect;
  slider->handleRect = handleRect;
  slider->targetGraphic = trackImage;
  return slider;
}

void BuildBlankOverrideInputsScene(DemoContent& content, DriveStart start) {
  BuildDriveScene(content, start);
  GameObject* canvas = HubCanvas("Override Example Canvas", 20);
  // The example wakes only after its five sliders and its status label are assigned.
  canvas->SetActive(false);
  auto* example = canvas->AddComponent<QuorvaneGames::VEXA_UI_OverrideVehicleExample>();
  GameObject* column = HubRect(*canvas, "Override Example", {-780.0f, 40.0f}, {320.0f, 520.0f});
  HubPaint(*column, kHubPanel);
  // Sliders 40 high stand 50 apart from y = 220 to 20, which leaves room for the two buttons at
  // -60 and -136 and the status line at -210.
  example->throttle = platform::Ref<platform::Slider>(HubSlider(*column, "Throttle", 220.0f));
  example->brake = platform::Ref<platform::Slider>(HubSlider(*column, "Brake", 170.0f));
  example->steering = platform::Ref<platform::Slider>(HubSlider(*column, "Steering", 120.0f));
  example->handbrake = platform::Ref<platform::Slider>(HubSlider(*column, "Handbrake", 70.0f));
  example->nos = platform::Ref<platform::Slider>(HubSlider(*column, "NOS", 20.0f));
  HubButton(*column, "Enable Override", "OVERRIDE ON", {0.0f, -60.0f}, {280.0f, 56.0f})
      ->onClick.Subscribe(example, &QuorvaneGames::VEXA_UI_OverrideVehicleExample::EnableOverride);
  HubButton(*column, "Disable Override", "OVERRIDE OFF", {0.0f, -136.0f}, {280.0f, 56.0f})
      ->onClick.Subscribe(example, &QuorvaneGames::VEXA_UI_OverrideVehicleExample::DisableOverride);
  example->statusText =
      platform::Ref<platform::Text>(HubLabel(*HubRect(*column, "Status", {0.0f, -210.0f}, {280.0f, 40.0f}), "", 20.0f));
  canvas->SetActive(true);
  platform::Debug::Log("Scene 'BlankOverrideInputs': the Drive area with the input override example panel: five "
                       "sliders drive the player's car through its input stage while the override is on.");
}

// The Drive area under another name, with a line that says what it shows.
void BuildDriveAreaAs(DemoContent& content, DriveStart start, const std::string& line) {
  // Scenes built this way differ only in the start and the logged line; two that pass the same
  // start get the same area.
  BuildDriveScene(content, start);
  platform::Debug::Log(line);
}

}  // namespace

// Nothing is built here. The callbacks hold `content` by reference, so it must live as long as a
// scene can be loaded, while `start` is copied because the parameter is gone once this returns.
void RegisterDemoHubScenes(DemoContent& content, DriveStart start) {
  platform::SceneManager::RegisterScene(kMenuScene, "Scenes/Menu", [&content](platform::Scene&) { BuildMenuScene(content); });
  platform::SceneManager::RegisterScene(kCarSelectionScene, "Scenes/CarSelection",
                                        [&content](platform::Scene&) { BuildCarSelectionScene(content); });
  platform::SceneManager::RegisterScene(kReplayScene, "Scenes/Replay",
                                        [&content, start](platform::Scene&) { BuildReplayScene(content, start); });
  platform::SceneManager::RegisterScene(kBlankApiScene, "Scenes/BlankAPI",
                                        [&content, start](platform::Scene&) { BuildBlankApiScene(content, start); });
  platform::SceneManager::RegisterScene(kBlankOverrideInputsScene, "Scenes/BlankOverrideInputs",
                                        [&content, start](platform::Scene&) { BuildBlankOverrideInputsScene(content, start); });
  // Drive-area scenes behind the hub's other buttons: each a start the demo already has.
  const struct {
    const char* name;
    const char* path;
    // Damage and Transport fix their own start; Blank and CityAI take the one given by the caller.
    DriveStart start;
    const char* line;
  } driveAreas[] = {
      {kDamageScene, "Scenes/Damage", DriveStart::Wall,
       "Scene 'Damage': the Drive area with the car facing the wall, its damage on: drive into the wall or the crates "
       "to dent it."},
      {kTransportScene, "Scenes/Transport", DriveStart::Trailer,
       "Scene 'Transport': the Drive area with the car just ahead of the trailer's drawbar: reverse (S) onto the hitch "
       "and tow the trailer about the ground."},
      {kBlankScene, "Scenes/Blank", start, "Scene 'Blank': the Drive area with the player car, for a drive of one's own."},
      {kCityAIScene, "Scenes/CityAI", start,
       "Scene 'CityAI': the Drive area with the AI car lapping its route beside the player car."},
  };
  for (const auto& area : driveAreas) {
    // The table is local to this function and gone when a scene loads, so the callback captures
    // its own copies of the line and the start rather than a reference to the row.
    const std::string line = area.line;
    const DriveStart areaStart = area.start;
    platform::SceneManager::RegisterScene(area.name, area.path, [&content, areaStart, line](platform::Scene&) {
      BuildDriveAreaAs(content, areaStart, line);
    });
  }
}

}  // namespace demo_app
