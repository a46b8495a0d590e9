#pragma once
// VEXA_UI_SettingsLayout: lays out the settings sheet by code so one authored
// page works from a phone in portrait to a desktop monitor. It fits the sheet
// into the screen's safe area, picks a compact or a wide arrangement from the
// space there, places every block from the parent's top-left corner in canvas
// units (y down), caps font sizes, sizes dropdown lists and keeps open lists
// inside the safe area.
//
// Two authorings are supported: the category sheet (a navigation column of
// category buttons, one card per category shown at a time, rows of label and
// value) and the three-card sheet (no navigation column; every card shown in
// a grid). Once a frame it compares the safe area, the screen size and the
// canvas scale with those of its last layout and lays out only when one
// changed; a steady frame touches nothing and allocates nothing.
//
// A piece the layout expects but the page lacks (a card's "Description", a
// row's or grid's layout element) is reported once when the sheet wakes and
// skipped; the rest is laid out.

#include <string_view>
#include <vector>

#include "vexa/platform/math/rect.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Button;
class Canvas;
class Dropdown;
class GridLayoutGroup;
class RectTransform;
class ScrollRect;
class Text;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_UI_SettingsLayout : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_UI_SettingsLayout, platform::Behaviour, "QuorvaneGames.VEXA_UI_SettingsLayout", 0)

 public:
  static constexpr std::string_view kMissingReferences =
      "VEXA settings layout requires its canvas and layout references.";

  VEXA_UI_SettingsLayout() = default;
  VEXA_UI_SettingsLayout(const VEXA_UI_SettingsLayout& other)
      : platform::Behaviour(other),
        header(other.header),
        viewport(other.viewport),
        content(other.content),
        cards(other.cards),
        actionBar(other.actionBar),
        footer(other.footer),
        navigation(other.navigation),
        categoryButtons(other.categoryButtons),
        shortcuts(other.shortcuts),
        selectedCategory(other.selectedCategory) {}

  // Authored references.
  platform::Ref<platform::RectTransform> header;    // holds "HeaderCloseButton" and "Title"
  platform::Ref<platform::RectTransform> viewport;  // the clipped scroll viewport, with the scroll view
  platform::Ref<platform::RectTransform> content;   // the scrolled content
  std::vector<platform::Ref<platform::RectTransform>> cards;  // in navigation order
  platform::Ref<platform::RectTransform> actionBar;
  platform::Ref<platform::RectTransform> footer;
  platform::Ref<platform::RectTransform> navigation;  // empty: the three-card sheet
  std::vector<platform::Ref<platform::Button>> categoryButtons;  // beside cards
  platform::Ref<platform::RectTransform> shortcuts;  // the shortcut buttons below the categories

  int selectedCategory = 0;

  // Shows card `index` alone and marks its button; nothing without a
  // navigation column or for an index outside the cards.
  void SelectCategory(int index);
  // Lays out when the safe area, screen or canvas scale changed since the
  // last layout (always when `force`).
  void RefreshLayout(bool force);
  // The two arrangements, for a safe rectangle in screen pixels (y up).
  void ApplyLayout(float xMin, float yMin, float width, float height, float density);
  void ApplyCategoryLayout(float xMin, float yMin, float width, float height, float density);
  // Moves open dropdown lists back inside the safe area of the last layout.
  void ClampDropdowns();

  // The safe rectangle of the last layout (screen pixels, y up).
  platform::Rect appliedSafeArea() const { return appliedSafeArea_; }
  // Whether the sheet woke with every reference it needs.
  bool ready() const { return ready_; }
  // How many layouts ran (a steady frame adds none).
  int layoutCount() const { return layouts_; }

  void LateUpdate() override;

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  struct CategoryRow {
    platform::Ref<platform::RectTransform> rect;
    platform::Ref<platform::RectTransform> label;
    platform::Ref<platform::RectTransform> value;
    bool wide = false;  // "Row_Vehicle": its value takes the rest of the row
  };
  void Gather();
  void PlaceCentred(float xMin, float yMin, float width, float height, float w, float h, float scale) const;
  void LayOutTexts(bool compact, bool narrow, bool category);
  void ScrollToTop(bool vertical);

  platform::Ref<platform::RectTransform> sheet_;
  platform::Ref<platform::Canvas> canvas_;
  platform::Ref<platform::ScrollRect> scroll_;
  platform::Ref<platform::RectTransform> closeButton_;
  platform::Ref<platform::Text> title_;
  std::vector<platform::Ref<platform::RectTransform>> actions_;
  std::vector<platform::Vector2> actionPositions_, actionSizes_;
  std::vector<platform::Ref<platform::Text>> texts_;
  std::vector<float> fontSizes_;
  std::vector<platform::Ref<platform::Dropdown>> dropdowns_;
  std::vector<CategoryRow> rows_;
  std::vector<platform::Ref<platform::GridLayoutGroup>> grids_;

  platform::Rect lastSafeArea_;
  int lastScreenWidth_ = 0, lastScreenHeight_ = 0;
  float lastScale_ = -1.0f;
  platform::Rect appliedSafeArea_;
  platform::Vector3 popupCorners_[4];  // reused by ClampDropdowns
  bool ready_ = false;
  bool gathered_ = false;
  int layouts_ = 0;
};

}  // namespace QuorvaneGames
