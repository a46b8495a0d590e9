/*
 * Turns the control path that a rebinding row reports into a picture for that row. OnEnable
 * subscribes one handler to the rows and then has them refresh, so the first pictures arrive
 * through the same event as later changes. The handler picks a set by device layout, GetSprite
 * looks the path up in a fixed table, and a row that has an image ends with either its text or
 * that image active.
 */
#include "vexa/ui/VEXA_GamepadIcons.h"

#include <string_view>
#include <vector>

#include "vexa/platform/input/input_system.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/ui/VEXA_UI_RebindInput.h"

namespace QuorvaneGames {

namespace {

using Icons = VEXA_GamepadIcons::GamepadIcons;

struct PathEntry {
  std::string_view path;
  // A pointer to member names the picture without naming a set, so one table serves both xbox and
  // ps4.
  platform::Sprite Icons::*entry;
};

constexpr PathEntry kEntries[] = {
    {"buttonSouth", &Icons::buttonSouth},
    {"buttonNorth", &Icons::buttonNorth},
    {"buttonEast", &Icons::buttonEast},
    {"buttonWest", &Icons::buttonWest},
    {"start", &Icons::startButton},
    {"select", &Icons::selectButton},
    {"leftTrigger", &Icons::leftTrigger},
    {"leftTriggerButton", &Icons::leftTrigger},
    {"rightTrigger", &Icons::rightTrigger},
    {"rightTriggerButton", &Icons::rightTrigger},
    {"leftShoulder", &Icons::leftShoulder},
    {"rightShoulder", &Icons::rightShoulder},
    {"dpad", &Icons::dpad},
    {"dpad/up", &Icons::dpadUp},
    {"dpad/down", &Icons::dpadDown},
    {"dpad/left", &Icons::dpadLeft},
    {"dpad/right", &Icons::dpadRight},
    {"leftStick", &Icons::leftStick},
    {"rightStick", &Icons::rightStick},
    {"leftStickPress", &Icons::leftStickPress},
    {"rightStickPress", &Icons::rightStickPress},
};

// The image beside the row's binding text, when the row has both.
platform::Image* IconImage(const platform::Text& text) {
  const platform::Transform* parent = text.transform().parent();
  if (parent == nullptr) return nullptr;
  const platform::Transform* icon = parent->Find("ActionBindingIcon");
  return icon != nullptr ? icon->gameObject().GetComponent<platform::Image>() : nullptr;
}

}  // namespace

const platform::Sprite* VEXA_GamepadIcons::GamepadIcons::GetSprite(const std::string& controlPath) const {
  for (const PathEntry& e : kEntries)
    if (e.path == controlPath) {
      // A listed path whose picture has no texture gives nullptr, just like an unlisted path.
      // Otherwise the result points into this set and must not outlive it.
      const platform::Sprite& sprite = this->*e.entry;
      return sprite.texture != nullptr ? &sprite : nullptr;
    }
  return nullptr;
}

void VEXA_GamepadIcons::OnEnable() {
  for (VEXA_UI_RebindInput* row : gameObject().GetComponentsInChildren<VEXA_UI_RebindInput>()) {
    // Once per row, however often the component is enabled.
    row->updateBindingUIEvent.Unsubscribe(this, &VEXA_GamepadIcons::OnUpdateBindingDisplay);
    row->updateBindingUIEvent.Subscribe(this, &VEXA_GamepadIcons::OnUpdateBindingDisplay);
    // The refresh has to follow the subscription, because an event raised earlier would not reach
    // this handler.
    row->UpdateBindingDisplay();
  }
}

void VEXA_GamepadIcons::OnUpdateBindingDisplay(VEXA_UI_RebindInput* row, const std::string&,
                                               const std::string& deviceLayoutName, const std::string& controlPath) {
  if (row == nullptr || deviceLayoutName.empty() || controlPath.empty()) return;
  const GamepadIcons* set = nullptr;
  // The narrower layout is tested first; a pad that matches both names would otherwise get the
  // xbox set.
  if (platform::InputSystem::IsFirstLayoutBasedOnSecond(deviceLayoutName, "DualSenseGamepadHID"))
    set = &ps4;
  else if (platform::InputSystem::IsFirstLayoutBasedOnSecond(deviceLayoutName, "Gamepad"))
    set = &xbox;
  const platform::Sprite* icon = set != nullptr ? set->GetSprite(controlPath) : nullptr;

  platform::Text* text = row->bindingText.get();
  platform::Image* image = text != nullptr ? IconImage(*text) : nullptr;
  if (image == nullptr) return;  // nowhere to show an icon: the row keeps its text
  if (icon != nullptr) {
    // The image is a sibling of the text, not its child, so deactivating the text's object does
    // not hide the icon.
    text->gameObject().SetActive(false);
    image->sprite = *icon;
    image->gameObject().SetActive(true);
  } else {
    text->gameObject().SetActive(true);
    image->gameObject().SetActive(false);
  }
}

}  // namespace QuorvaneGames
