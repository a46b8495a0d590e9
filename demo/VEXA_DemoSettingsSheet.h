#pragma once
// The demo's settings page as a category sheet, built in code and laid out by
// the settings layout: a header with the title and a close button, a column
// of five category buttons (Audio, Vehicle, Graphics, Controls, Replay) with
// the customization and photo-mode shortcuts below it, the scrolled viewport
// "Settings List" whose content "Settings Content" holds one card per
// category, an action bar and a footer. Each card is a vertical group with a
// description and rows named "Row_..." of a label and a value; the demo puts
// its controls into the rows' values.
//
// Its panels and buttons draw generated sprites, so the two built-in themes
// ("Slate" and "Outline") can swap them for pictures of another look.

#include <memory>
#include <string_view>

namespace platform {
class Dropdown;
class GameObject;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_UI_ModernDashboard;
class VEXA_UI_ThemeApplier;

struct VEXA_DemoSettingsSheet {
  static constexpr const char* kCategories[5] = {"Audio", "Vehicle", "Graphics", "Controls", "Replay"};

  // The page under `hud`, inactive, with its layout on it.
  static platform::GameObject* Build(platform::GameObject& hud, VEXA_UI_ModernDashboard& ui);
  // The card of a category ("Controls"), or nullptr.
  static platform::GameObject* Card(const platform::GameObject& sheet, std::string_view category);
  // The "Value" of the row "Row_<name>" in any card, or nullptr.
  static platform::GameObject* RowValue(const platform::GameObject& sheet, std::string_view row);
  // A theme applier on `canvasRoot` with the two built-in themes, showing
  // its selection in `dropdown` (may be null) and stored under its key.
  static VEXA_UI_ThemeApplier* AddThemes(platform::GameObject& canvasRoot, platform::Dropdown* dropdown);
};

}  // namespace QuorvaneGames
