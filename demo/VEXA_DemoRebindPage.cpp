/*
 * Fills the dashboard's rebinding page with one row per entry of kRows, a shared prompt overlay,
 * and the reset and close buttons. Each row's VEXA_UI_RebindInput gets its labels, the binding's
 * id and the action; the reset component collects the rows so that one click reaches them all.
 * Opening and closing go through a switch component on the page. The action asset is read from the
 * registry once, so the registry has to be up before Build; without it the rows still appear, but
 * with empty binding ids.
 */
#include "vexa/demo/VEXA_DemoRebindPage.h"

#include <string>
#include <string_view>

#include "vexa/core/assets/VEXA_InputActions.h"
#include "vexa/platform/input/input_action_asset.h"
#include "vexa/platform/math/color.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/ui.h"
#include "vexa/ui/VEXA_UI_ModernDashboard.h"
#include "vexa/ui/VEXA_UI_RebindInput.h"

namespace QuorvaneGames {

namespace {

using platform::Color;
using platform::GameObject;

const Color kRebindFace(0.16f, 0.15f, 0.19f, 0.95f);
const Color kRebindText(0.95f, 0.95f, 0.95f, 1.0f);
const Color kRebindShade(0.02f, 0.02f, 0.03f, 0.88f);

// A rectangle by its lower left corner and size inside a parent laid out from its lower left.
GameObject* RebindAt(GameObject& parent, const std::string& name, float x, float y, float w, float h) {
  GameObject* object = GameObject::Create(name, &parent.transform());
  // With anchors and pivot all at zero, x and y place the lower left corner and y grows upwards,
  // which is why Build lowers y from row to row.
  object->AddComponent<platform::RectTransform>()->SetLayout({0, 0}, {0, 0}, {0, 0}, {x, y}, {w, h});
  return object;
}

platform::Text* RebindLabel(GameObject& parent, const char* name, const std::string& text, float size,
                            platform::TextAnchor alignment = platform::TextAnchor::MiddleCenter) {
  GameObject* object = GameObject::Create(name, &parent.transform());
  object->AddComponent<platform::RectTransform>()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  auto* label = object->AddComponent<platform::Text>();
  label->text = text;
  label->fontSize = size;
  label->alignment = alignment;
  label->color = kRebindText;
  label->raycastTarget = false;
  return label;
}

platform::Button* RebindButton(GameObject& parent, const std::string& name, const std::string& caption, float x,
                               float y, float w, float h) {
  GameObject* object = RebindAt(parent, name, x, y, w, h);
  auto* image = object->AddComponent<platform::Image>();
  image->color = kRebindFace;
  image->raycastTarget = true;
  auto* button = object->AddComponent<platform::Button>();
  // The image catches the pointer for the button; the label above it does not take it.
  button->targetGraphic = image;
  RebindLabel(*object, "Label", caption, 22.0f);
  return button;
}

// The id of the binding named by a row: a composite of that name, else the
// binding with that authored path; empty when the asset has none.
std::string RebindBindingId(const platform::InputAction& action, std::string_view binding) {
  // The first match wins. "A/D" is compared with the names of composites, "<Keyboard>/w" with the
  // paths of plain bindings. Parts are skipped, so a key inside a steering composite is never
  // mistaken for a binding of its own.
  for (const platform::InputBinding& b : action.bindings()) {
    if (b.isPartOfComposite) continue;
    if (b.isComposite ? b.name == binding : b.path == binding) return b.id.ToString();
  }
  return {};
}

// Opens the rebinding page in place of the settings sheet, and closes it.
class DemoRebindPageSwitch : public platform::Behaviour {
  PLATFORM_TYPE(DemoRebindPageSwitch, platform::Behaviour, "Demo.RebindPageSwitch", 0)

 public:
  DemoRebindPageSwitch() = default;
  DemoRebindPageSwitch(const DemoRebindPageSwitch&) = default;

  platform::Ref<VEXA_UI_ModernDashboard> ui;

  // The page is checked before the sheet is closed, so a missing page leaves the settings open
  // instead of leaving the player with neither.
  void Open() {
    VEXA_UI_ModernDashboard* dashboard = ui.get();
    GameObject* page = dashboard != nullptr ? dashboard->rebindInputs.get() : nullptr;
    if (page == nullptr) return;
    dashboard->CloseSettings();
    page->SetActive(true);
  }
  // Only hides the page; the settings sheet that Open closed is not brought back.
  void Close() {
    VEXA_UI_ModernDashboard* dashboard = ui.get();
    if (GameObject* page = dashboard != nullptr ? dashboard->rebindInputs.get() : nullptr) page->SetActive(false);
  }
};

}  // namespace

VEXA_UI_RebindInputReset* VEXA_DemoRebindPage::Build(VEXA_UI_ModernDashboard& ui) {
  GameObject* page = ui.rebindInputs.get();
  // Leaves before adding anything, so a dashboard without the page is untouched.
  if (page == nullptr) return nullptr;
  const VEXA_InputActions* registry = VEXA_InputActions::Instance();
  platform::InputActionAsset* asset = registry != nullptr ? registry->inputActions : nullptr;

  auto* pageSwitch = page->AddComponent<DemoRebindPageSwitch>();
  pageSwitch->ui = &ui;
  // The button is optional; the page is built either way.
  if (platform::Button* open = ui.rebindInputsButton.get()) open->onClick.Subscribe(pageSwitch, &DemoRebindPageSwitch::Open);

  // The prompt shown over the page while a row waits for a key.
  GameObject* overlay = RebindAt(*page, "Rebind Overlay", 0, 0, 900, 560);
  auto* shade = overlay->AddComponent<platform::Image>();
  shade->color = kRebindShade;
  shade->raycastTarget = true;  // the other rows take no click meanwhile
  platform::Text* prompt = RebindLabel(*overlay, "Prompt", "", 30.0f);
  RebindLabel(*RebindAt(*overlay, "Hint", 0, 120, 900, 40), "Label", "Press a key, or Escape to cancel", 20.0f);
  overlay->SetActive(false);

  auto* reset = page->AddComponent<VEXA_UI_RebindInputReset>();
  // Seven rows run from y = 420 down to 420 - 6 * 52 = 108, each 46 high with a gap of 6. The
  // buttons below end at 80; an eighth row would start at 56 and overlap them.
  constexpr float kRowTop = 420.0f, kRowStep = 52.0f;
  float y = kRowTop;
  for (const RowSpec& spec : kRows) {
    const std::string actionName = spec.action;
    // "Vehicle/Throttle" gives "Throttle". Without a slash, find returns npos, and npos + 1 wraps
    // to 0, so the whole name is kept.
    const std::string shortName = actionName.substr(actionName.find('/') + 1);
    const std::string_view binding = spec.binding;
    // Control paths begin with a device in angle brackets; any other text names a composite.
    const bool composite = !binding.starts_with("<");
    std::string rowName = std::string("Rebind ").append(shortName);
    // Keeps the two steering rows apart: "Rebind Steering A/D" and "Rebind Steering Arrows".
    if (composite) rowName.append(1, ' ').append(binding);
    GameObject* rowObject = RebindAt(*page, rowName, 60, y, 780, 46);
    platform::Text* label = RebindLabel(*RebindAt(*rowObject, "Action", 0, 0, 360, 46), "Label", "", 22.0f,
                                        platform::TextAnchor::MiddleLeft);
    platform::Button* button = RebindButton(*rowObject, "Binding", "", 380, 0, 400, 46);
    platform::Text* text = button->GetComponentInChildren<platform::Text>(true);

    auto* row = rowObject->AddComponent<VEXA_UI_RebindInput>();
    // All rows share one overlay and one prompt.
    row->rebindOverlay = overlay;
    row->rebindPrompt = prompt;
    row->actionLabel = label;
    row->bindingText = text;
    const platform::InputAction* action = asset != nullptr ? asset->FindAction(actionName) : nullptr;
    // An action or a binding that cannot be found gives an empty id. The id and both texts are in
    // place before the action reference is handed over, so that call finds the row complete.
    row->bindingId = action != nullptr ? RebindBindingId(*action, binding) : std::string();
    row->SetActionReference({asset, actionName});
    button->onClick.Subscribe(row, &VEXA_UI_RebindInput::StartInteractiveRebind);
    reset->rebindInputs.emplace_back(row);
    y -= kRowStep;
  }

  RebindButton(*page, "Reset Bindings", "RESET ALL", 60, 30, 260, 50)
      ->onClick.Subscribe(reset, &VEXA_UI_RebindInputReset::OnClick);
  RebindButton(*page, "Close Rebinding", "CLOSE", 580, 30, 260, 50)
      ->onClick.Subscribe(pageSwitch, &DemoRebindPageSwitch::Close);
  overlay->transform().SetAsLastSibling();  // drawn over the rows
  return reset;
}

}  // namespace QuorvaneGames
