/*
 * Fills the dashboard's customization page with tabs, buttons, sliders and readouts.
 * AddCustomizationPage first makes one hidden panel per tab and stores it in the
 * VEXA_UI_Customizer component; the panel functions then fill those panels, so they depend on that
 * order. Except for Close, a button carries a widget component on its own object, and a
 * subscription passes the click to that widget. The number of wheel, spoiler, siren, decal and
 * neon buttons is read once, while the page is built, from the wheel registry and the player's
 * car.
 */
#include "apps/vexa-demo/customization_page.h"

#include <string>

#include "vexa/core/assets/VEXA_ChangableWheels.h"
#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/ui.h"
#include "vexa/ui/VEXA_Customizer.h"
#include "vexa/ui/VEXA_UI_Customization.h"
#include "vexa/ui/VEXA_UI_ModernDashboard.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Decal.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Neon.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Siren.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Spoiler.h"

namespace demo_app {

namespace {

using namespace QuorvaneGames;
using platform::Color;
using platform::GameObject;
using platform::Vector2;

const Color kPageButton(0.20f, 0.22f, 0.27f, 1.0f);
const Color kPageTrack(0.05f, 0.05f, 0.07f, 0.9f);
const Color kPageText(0.92f, 0.92f, 0.92f, 1.0f);

// A rectangle at (x, y) from its parent's lower left corner.
GameObject* PageAt(GameObject& parent, const char* name, float x, float y, float w, float h) {
  GameObject* object = GameObject::Create(name, &parent.transform());
  // Anchors and pivot all sit at the parent's lower left corner, so x and y are plain offsets and
  // the size doesn't change with the parent's.
  object->AddComponent<platform::RectTransform>()->SetLayout({0, 0}, {0, 0}, {0, 0}, {x, y}, {w, h});
  return object;
}

platform::Text* PageLabel(GameObject& parent, const std::string& text, float size) {
  GameObject* object = GameObject::Create("Label", &parent.transform());
  // Anchored to all four edges with no inset, so the label fills its parent and the text centres
  // in it; callers that want a smaller area pass a PageAt rectangle as the parent.
  object->AddComponent<platform::RectTransform>()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  auto* label = object->AddComponent<platform::Text>();
  label->text = text;
  label->fontSize = size;
  label->color = kPageText;
  label->alignment = platform::TextAnchor::MiddleCenter;
  return label;
}

// A button with its caption, face colour `face`.
platform::Button* PageButton(GameObject& parent, const char* name, const std::string& caption, float x, float y,
                             float w, float h, Color face = kPageButton) {
  GameObject* object = PageAt(parent, name, x, y, w, h);
  auto* image = object->AddComponent<platform::Image>();
  image->color = face;
  image->raycastTarget = true;
  auto* button = object->AddComponent<platform::Button>();
  button->targetGraphic = image;
  PageLabel(*object, caption, 18.0f);
  return button;
}

// A horizontal slider with its fill and handle, and a caption at its left.
platform::Slider* PageSlider(GameObject& parent, const char* caption, float x, float y, float min, float max) {
  GameObject* row = PageAt(parent, caption, x, y, 400, 30);
  PageLabel(*PageAt(*row, "Caption", 0, 0, 150, 30), caption, 16.0f);
  // The row is 400 wide: the caption takes 0 to 150, the track 160 to 340, and 345 to 400 stays
  // free for the value that SuspensionSlider adds.
  GameObject* track = PageAt(*row, "Track", 160, 8, 180, 14);
  auto* trackImage = track->AddComponent<platform::Image>();
  trackImage->color = kPageTrack;
  trackImage->raycastTarget = true;
  auto* slider = track->AddComponent<platform::Slider>();
  GameObject* fill = GameObject::Create("Fill", &track->transform());
  auto* fillRect = fill->AddComponent<platform::RectTransform>();
  fillRect->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  fill->AddComponent<platform::Image>()->color = Color(0.95f, 0.55f, 0.10f, 1.0f);
  GameObject* handle = GameObject::Create("Handle", &track->transform());
  auto* handleRect = handle->AddComponent<platform::RectTransform>();
  handleRect->SetLayout({0, 0}, {0, 1}, {0.5f, 0.5f}, {}, {12, 8});
  handle->AddComponent<platform::Image>()->color = kPageText;
  slider->fillRect = fillRect;
  slider->handleRect = handleRect;
  slider->targetGraphic = trackImage;
  // Runs before a caller can subscribe, so a value change caused by setting the range doesn't
  // reach a widget.
  slider->SetRange(min, max);
  return slider;
}

GameObject* PagePanel(GameObject& page, const char* name) {
  // The panel spans y 80 to 410, between the bottom buttons, which end at 66, and the tab row,
  // which starts at 420. It starts inactive, so widgets added to it can have their fields set
  // before they wake.
  GameObject* panel = PageAt(page, name, 20, 80, 860, 330);
  panel->SetActive(false);
  return panel;
}

void SuspensionSlider(GameObject& panel, const char* caption, float x, float y, float min, float max,
                      VEXA_UI_CustomizationSlider::CustomizationClass kind) {
  platform::Slider* slider = PageSlider(panel, caption, x, y, min, max);
  auto* widget = slider->gameObject().AddComponent<VEXA_UI_CustomizationSlider>();
  widget->customizationClass = kind;
  widget->slider = slider;
  // The slider component sits on the track, so the track's parent is the row that PageSlider made;
  // moving the component to another object would put the value label in the wrong place.
  GameObject& row = slider->transform().parent()->gameObject();
  widget->sliderValue = PageLabel(*PageAt(row, "Value", 345, 0, 55, 30), "", 16.0f);
  slider->onValueChanged.Subscribe(widget, &VEXA_UI_CustomizationSlider::OnSliderChanged);
}

void ColorSliders(GameObject& panel, const char* title, float x, float y, VEXA_ColorPickerBySliders::ColorType type) {
  GameObject* group = PageAt(panel, title, x, y, 400, 130);
  group->SetActive(false);  // enabled once the sliders are set
  PageLabel(*PageAt(*group, "Title", 0, 100, 400, 30), title, 18.0f);
  auto* picker = group->AddComponent<VEXA_ColorPickerBySliders>();
  picker->colorType = type;
  picker->redSlider = PageSlider(*group, "Red", 0, 66, 0.0f, 1.0f);
  picker->greenSlider = PageSlider(*group, "Green", 0, 33, 0.0f, 1.0f);
  picker->blueSlider = PageSlider(*group, "Blue", 0, 0, 0.0f, 1.0f);
  // While the panel itself is hidden this only marks the group as active; it wakes when its tab's
  // panel is shown.
  group->SetActive(true);
}

// May return null. A player car without a customizer gives null too, as the scene search runs only
// when there is no player car. PartsPanels checks for this.
VEXA_Customizer* PagePlayerCustomizer() {
  VEXA_SceneManager* scene = VEXA_SceneManager::Existing();
  VEXA_CarController* car = scene != nullptr ? scene->activePlayerVehicle.get() : nullptr;
  // Before the scene manager has taken its player car: the scene's first customizable car.
  if (car == nullptr) return platform::FindObjectOfType<VEXA_Customizer>();
  return car->Customizer().get();
}

// Makes a 150 by 50 button whose click calls a method of a new W on the same object. The widget is
// returned so the caller can set its index, location or material; that may come after the
// subscription, since no click can arrive while the page is being built.
template <class W>
W* PickButton(GameObject& panel, const char* name, const std::string& caption, float x, float y,
              void (W::*action)()) {
  platform::Button* button = PageButton(panel, name, caption, x, y, 150, 50);
  auto* widget = button->gameObject().AddComponent<W>();
  button->onClick.Subscribe(widget, action);
  return widget;
}

void PaintsPanel(GameObject& panel) {
  // In the order of VEXA_UI_Color::PickedColor, because the loop casts the index to that enum; a
  // name moved here would label the wrong colour.
  const char* names[] = {"Orange", "Red", "Green", "Blue", "Black", "White", "Cyan", "Magenta", "Pink"};
  for (int i = 0; i < 9; ++i) {
    const auto picked = static_cast<VEXA_UI_Color::PickedColor>(i);
    platform::Button* button = PageButton(panel, names[i], names[i], 10.0f + 94.0f * static_cast<float>(i), 270, 84, 50);
    // The caption stays on the dark face; the colour is a strip below it.
    GameObject& object = button->gameObject();
    // true includes inactive objects, needed as the panel is still hidden. The inset takes 12 from
    // the caption's height and moves its centre up by 6, so in a 50 high button it covers 12 to 50
    // and leaves the strip at 4 to 12 free.
    object.GetComponentInChildren<platform::Text>(true)->rectTransform()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f},
                                                                                {0, 6}, {0, -12});
    const Color swatch = VEXA_UI_Color::ColorOf(picked);
    PageAt(object, "Swatch", 4, 4, 76, 8)->AddComponent<platform::Image>()->color =
        Color(swatch.r, swatch.g, swatch.b, 1.0f);
    auto* widget = button->gameObject().AddComponent<VEXA_UI_Color>();
    widget->_pickedColor = picked;
    button->onClick.Subscribe(widget, &VEXA_UI_Color::OnClick);
  }
  ColorSliders(panel, "Paint", 10, 60, VEXA_ColorPickerBySliders::ColorType::Paint);
}

void WheelsPanel(GameObject& panel) {
  const VEXA_ChangableWheels* registry = VEXA_RuntimeSettings::VEXAChangableWheelsInstance();
  // Without a registry the count is 0 and the tab stays empty.
  const int count = registry != nullptr ? static_cast<int>(registry->wheels.size()) : 0;
  for (int i = 0; i < count; ++i)
    PickButton(panel, "Wheel", "Wheels " + std::to_string(i + 1), 10.0f + 160.0f * static_cast<float>(i), 270,
               &VEXA_UI_Wheel::OnClick)
        ->wheelIndex = i;
}

void SetupPanel(GameObject& panel) {
  using K = VEXA_UI_CustomizationSlider::CustomizationClass;
  // Six sliders 35 apart fill the left column, x 10 to 410; the two colour groups use 440 to 840.
  SuspensionSlider(panel, "Spring Front", 10, 290, 20000.0f, 90000.0f, K::SuspensionSprings_Front);
  SuspensionSlider(panel, "Spring Rear", 10, 255, 20000.0f, 90000.0f, K::SuspensionSprings_Rear);
  SuspensionSlider(panel, "Camber Front", 10, 220, -5.0f, 5.0f, K::Cambers_Front);
  SuspensionSlider(panel, "Camber Rear", 10, 185, -5.0f, 5.0f, K::Cambers_Rear);
  SuspensionSlider(panel, "Height Front", 10, 150, 0.0f, 1.0f, K::SuspensionTargets_Front);
  SuspensionSlider(panel, "Height Rear", 10, 115, 0.0f, 1.0f, K::SuspensionTargets_Rear);
  ColorSliders(panel, "Headlights", 440, 190, VEXA_ColorPickerBySliders::ColorType::Headlights);
  ColorSliders(panel, "Tire Smoke", 440, 30, VEXA_ColorPickerBySliders::ColorType::WheelSmoke);
}

void UpgradesPanel(GameObject& panel) {
  // Cast by index to UpgradeClass below, so the order has to match that enum.
  const char* names[] = {"Engine", "Handling", "Brake", "Speed"};
  for (int i = 0; i < 4; ++i) {
    const float x = 10.0f + 212.0f * static_cast<float>(i);
    platform::Button* button = PageButton(panel, names[i], names[i], x, 250, 200, 60);
    GameObject& object = button->gameObject();
    object.SetActive(false);  // enabled once its readouts are in place
    auto* widget = object.AddComponent<VEXA_UI_Upgrade>();
    widget->upgradeClass = static_cast<VEXA_UI_Upgrade::UpgradeClass>(i);
    widget->levelText = PageLabel(*PageAt(panel, "Level", x, 210, 200, 30), "", 18.0f);
    GameObject* barObject = PageAt(panel, "Bar", x, 190, 200, 12);
    barObject->AddComponent<platform::Image>()->color = kPageTrack;
    // Made before the solid fill, so the fill is drawn over it and the half-transparent preview
    // shows only where it reaches further.
    widget->previewFill = PageAt(*barObject, "Preview", 0, 0, 200, 12)->AddComponent<platform::Image>();
    widget->previewFill->color = Color(0.95f, 0.75f, 0.20f, 0.5f);
    widget->previewFill->type = platform::Image::Type::Filled;
    GameObject* fill = GameObject::Create("Fill", &barObject->transform());
    auto* fillRect = fill->AddComponent<platform::RectTransform>();
    fillRect->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    fill->AddComponent<platform::Image>()->color = Color(0.95f, 0.55f, 0.10f, 1.0f);
    widget->levelSlider = barObject->AddComponent<platform::Slider>();
    widget->levelSlider->fillRect = fillRect;
    widget->statText = PageLabel(*PageAt(panel, "Stat", x, 150, 200, 30), "", 18.0f);
    button->onClick.Subscribe(widget, &VEXA_UI_Upgrade::OnClick);
    object.SetActive(true);
  }
}

// A missing customizer or manager just leaves that panel without its part buttons; the four decal
// side buttons are made regardless. The lists are read once, so a different car chosen later
// doesn't change the buttons.
void PartsPanels(GameObject& spoilers, GameObject& sirens, GameObject& decals, GameObject& neons) {
  VEXA_Customizer* customizer = PagePlayerCustomizer();
  const int spoilerCount = customizer != nullptr && customizer->SpoilerManager() != nullptr
                               ? static_cast<int>(customizer->SpoilerManager()->spoilers.size())
                               : 0;
  // Captions count from 1 and indices from 0: "Spoiler 1" sets index 0.
  for (int i = 0; i < spoilerCount; ++i)
    PickButton(spoilers, "Spoiler", "Spoiler " + std::to_string(i + 1), 10.0f + 160.0f * static_cast<float>(i),
               270, &VEXA_UI_Spoiler::OnClick)
        ->index = i;
  const int sirenCount = customizer != nullptr && customizer->SirenManager() != nullptr
                             ? static_cast<int>(customizer->SirenManager()->sirens.size())
                             : 0;
  for (int i = 0; i < sirenCount; ++i)
    PickButton(sirens, "Siren", "Siren " + std::to_string(i + 1), 10.0f + 160.0f * static_cast<float>(i), 270,
               &VEXA_UI_Siren::Upgrade)
        ->index = i;

  const char* sides[] = {"Front", "Back", "Left", "Right"};
  for (int i = 0; i < 4; ++i)
    PickButton(decals, "Side", sides[i], 10.0f + 160.0f * static_cast<float>(i), 270,
               &VEXA_UI_DecalSetLocation::Upgrade)
        ->location = i;
  if (customizer != nullptr && customizer->DecalManager() != nullptr) {
    const auto& materials = customizer->DecalManager()->decals;
    for (std::size_t i = 0; i < materials.size(); ++i)
      PickButton(decals, "Decal", "Decal " + std::to_string(i + 1), 10.0f + 160.0f * static_cast<float>(i), 190,
                 &VEXA_UI_Decal::Upgrade)
          ->material = materials[i];
  }
  if (customizer != nullptr && customizer->NeonManager() != nullptr) {
    const auto& materials = customizer->NeonManager()->neons;
    for (std::size_t i = 0; i < materials.size(); ++i)
      PickButton(neons, "Neon", "Neon " + std::to_string(i + 1), 10.0f + 160.0f * static_cast<float>(i), 270,
                 &VEXA_UI_Neon::Upgrade)
          ->material = materials[i];
  }
}

}  // namespace

void AddCustomizationPage(VEXA_UI_ModernDashboard& ui) {
  GameObject* page = ui.customization.get();
  // Without a page object nothing is built. A second call would add a second set of panels and
  // buttons.
  if (page == nullptr) return;
  auto* bar = page->AddComponent<VEXA_UI_Customizer>();
  // The rows hold references to the component's own fields, so writing tab.panel or tab.button in
  // the loop below stores straight into bar; for the Paint row that is bar->paints and
  // bar->paintsButton. Reference members can be assigned through even though the array is const.
  struct Tab {
    const char* caption;
    platform::Ref<GameObject>& panel;
    platform::Ref<platform::Button>& button;
  };
  const Tab tabs[] = {{"Paint", bar->paints, bar->paintsButton},
                      {"Wheels", bar->wheels, bar->wheelsButton},
                      {"Setup", bar->customization, bar->customizationButton},
                      {"Upgrades", bar->upgrades, bar->upgradesButton},
                      {"Spoilers", bar->spoilers, bar->spoilersButton},
                      {"Sirens", bar->sirens, bar->sirensButton},
                      {"Decals", bar->decals, bar->decalsButton},
                      {"Neon", bar->neons, bar->neonsButton}};
  float x = 20.0f;
  for (const Tab& tab : tabs) {
    tab.panel = PagePanel(*page, tab.caption);
    platform::Button* button = PageButton(*page, tab.caption, tab.caption, x, 420, 100, 44);
    auto* opener = button->gameObject().AddComponent<VEXA_UI_CustomizerTab>();
    opener->panel = tab.panel;
    button->onClick.Subscribe(opener, &VEXA_UI_CustomizerTab::OnClick);
    tab.button = button;
    // Tabs 100 wide at a step of 108: the eighth starts at 20 + 7 * 108 = 776 and ends at 876,
    // inside the panels' right edge at 880.
    x += 108.0f;
  }
  PaintsPanel(*bar->paints);
  WheelsPanel(*bar->wheels);
  SetupPanel(*bar->customization);
  UpgradesPanel(*bar->upgrades);
  PartsPanels(*bar->spoilers, *bar->sirens, *bar->decals, *bar->neons);
  // The other seven panels stay hidden, so the page opens on Paint.
  bar->paints->SetActive(true);

  platform::Button* remove = PageButton(*page, "Delete", "DELETE LOADOUT", 20, 16, 220, 50,
                                        Color(0.55f, 0.12f, 0.10f, 1.0f));
  auto* deleter = remove->gameObject().AddComponent<VEXA_UI_DeleteCustomization>();
  remove->onClick.Subscribe(deleter, &VEXA_UI_DeleteCustomization::OnClick);
  platform::Button* close = PageButton(*page, "Close", "CLOSE", 660, 16, 220, 50);
  close->onClick.Subscribe(&ui, &VEXA_UI_ModernDashboard::CloseCustomization);
}

}  // namespace demo_app
