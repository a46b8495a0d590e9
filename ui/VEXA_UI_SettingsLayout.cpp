/*
 * Fits a settings sheet into the usable part of the screen and positions its contents by hand.
 * Awake checks the required references and records the elements with their authored sizes once.
 * LateUpdate then compares screen, safe area and canvas scale with the last applied values and
 * lays out again only on a change; other callers can force a pass. With a navigation column one
 * selected card is shown at a time, without it the cards form a grid. Font sizes are derived from
 * the recorded ones, so repeated passes do not add up. Open dropdown lists are pushed into the
 * safe area after the layout step.
 */
#include "vexa/ui/VEXA_UI_SettingsLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "vexa/platform/app/application.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/ui.h"

namespace QuorvaneGames {

namespace {

using platform::RectTransform;
using platform::Vector2;

const platform::Color kSettingsSelectedIcon{1.0f, 0.506f, 0.0f, 1.0f};
const platform::Color kSettingsIdleIcon{0.64f, 0.69f, 0.75f, 1.0f};

// Anchors and pivot at the parent's top-left corner; x right and y down from
// there, in canvas units.
void SettingsPlace(RectTransform& rect, float x, float y, float width, float height) {
  rect.SetLayout({0.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 1.0f}, {x, -y}, {width, height});
}

void SettingsPlace(RectTransform* rect, float x, float y, float width, float height) {
  if (rect != nullptr) SettingsPlace(*rect, x, y, width, height);
}

RectTransform* SettingsChildRect(const RectTransform& parent, std::string_view name) {
  platform::Transform* child = parent.transform().Find(name);
  return child != nullptr ? child->gameObject().GetComponent<RectTransform>() : nullptr;
}

platform::Text* SettingsFirstText(const platform::GameObject& object) {
  return object.GetComponentInChildren<platform::Text>(true);
}

void SettingsBestFit(platform::Text* text, int minSize, int maxSize) {
  if (text == nullptr) return;
  text->resizeTextForBestFit = true;
  text->resizeTextMinSize = minSize;
  text->resizeTextMaxSize = maxSize;
}

void SettingsSetHeight(RectTransform& rect, float height) {
  const Vector2 size = rect.sizeDelta();
  // Keeps the width and skips the write when the height already matches, so a repeated pass does
  // not touch the rect needlessly.
  if (size.y != height) rect.SetSizeDelta({size.x, height});
}

void SettingsSetLayoutHeight(platform::LayoutElement& element, float height) {
  // Minimum and preferred height are set together so that a layout group has no range to shrink
  // the element within.
  element.minHeight = height;
  element.preferredHeight = height;
}

std::string SettingsPathOf(const platform::GameObject& object) {
  std::string path = object.name();
  // Walks up to the root and puts each parent's name in front, giving "Root/Card/Row_X" for use in
  // the warnings.
  for (const platform::GameObject* up = object.parent(); up != nullptr; up = up->parent())
    path = up->name() + "/" + path;
  return path;
}

}  // namespace

// ---- Wake and enable ----

void VEXA_UI_SettingsLayout::Awake() {
  sheet_ = GetComponent<RectTransform>();
  platform::Canvas* canvas = gameObject().GetComponentInParent<platform::Canvas>(true);
  // Climbs past nested canvases to the root one, whose scale factor the layout maths uses. The
  // search resumes from the parent object because searching from the canvas's own object would
  // find the same canvas again and never end. With no root canvas the result is null and the check
  // below fails.
  while (canvas != nullptr && !canvas->isRootCanvas()) {
    platform::GameObject* above = canvas->gameObject().parent();
    canvas = above != nullptr ? above->GetComponentInParent<platform::Canvas>(true) : nullptr;
  }
  canvas_ = canvas;
  bool anyCard = false;
  // One present card is enough; empty entries in the list are skipped wherever the cards are used.
  for (const auto& card : cards) anyCard = anyCard || card.IsPresent();
  if (!sheet_ || !canvas_ || !header || !viewport || !content || !actionBar || !footer || !anyCard) {
    platform::Debug::LogWarning(kMissingReferences, platform::Ref<const platform::Object>(this));
    // Besides disabling the component, the cleared flag makes the layout and selection methods
    // return at once if something still calls them, so they can use the references checked here
    // without testing each again.
    ready_ = false;
    SetEnabled(false);
    return;
  }
  ready_ = true;
  Gather();
}

void VEXA_UI_SettingsLayout::Gather() {
  // Must run only once and before the first layout: a second pass would append duplicates and
  // record sizes already changed by a layout as if they were the authored ones.
  if (gathered_) return;
  gathered_ = true;
  scroll_ = viewport->GetComponent<platform::ScrollRect>();
  closeButton_ = SettingsChildRect(*header, "HeaderCloseButton");
  if (RectTransform* title = SettingsChildRect(*header, "Title")) title_ = title->GetComponent<platform::Text>();

  for (int i = 0; i < actionBar->transform().childCount(); ++i) {
    RectTransform* action = actionBar->transform().GetChild(i)->gameObject().GetComponent<RectTransform>();
    // A skipped child is left out of all three action lists, which keeps their indices parallel.
    if (action == nullptr) continue;
    actions_.emplace_back(action);
    actionPositions_.push_back(action->anchoredPosition());
    actionSizes_.push_back(action->sizeDelta());
  }

  std::vector<platform::Text*> texts;
  content->gameObject().GetComponentsInChildren(texts, true);
  for (platform::Text* text : texts) {
    texts_.emplace_back(text);
    // Stored at the same index as the text. Entries are not removed when a text disappears, so the
    // later loops skip null references and the indices still match.
    fontSizes_.push_back(text->fontSize);
  }
  std::vector<platform::Dropdown*> dropdowns;
  content->gameObject().GetComponentsInChildren(dropdowns, true);
  for (platform::Dropdown* dropdown : dropdowns) dropdowns_.emplace_back(dropdown);

  std::vector<RectTransform*> rects;
  content->gameObject().GetComponentsInChildren(rects, true);
  for (RectTransform* rect : rects) {
    // Rows are found by the name prefix "Row_", and their parts by the child names "Label" and
    // "Value". Renaming any of these objects takes the row out of the category layout.
    if (!rect->gameObject().name().starts_with("Row_")) continue;
    CategoryRow row;
    row.rect = rect;
    row.label = SettingsChildRect(*rect, "Label");
    row.value = SettingsChildRect(*rect, "Value");
    // This row's value takes all the width beside the label instead of stopping at 420 units.
    row.wide = rect->gameObject().name() == "Row_Vehicle";
    if (rect->GetComponent<platform::LayoutElement>() == nullptr)
      platform::Debug::LogWarning("VEXA settings layout: the row '" + SettingsPathOf(rect->gameObject()) +
                                      "' has no layout element; its height is left as it is",
                                  platform::Ref<const platform::Object>(this));
    // A row without a layout element is kept: its label and value are still placed, only its
    // height is not set.
    rows_.push_back(row);
  }
  std::vector<platform::GridLayoutGroup*> grids;
  content->gameObject().GetComponentsInChildren(grids, true);
  for (platform::GridLayoutGroup* grid : grids) {
    if (grid->GetComponent<platform::LayoutElement>() == nullptr)
      platform::Debug::LogWarning("VEXA settings layout: the grid '" + SettingsPathOf(grid->gameObject()) +
                                      "' has no layout element; its height is left as it is",
                                  platform::Ref<const platform::Object>(this));
    grids_.emplace_back(grid);
  }

  // Only the category layout uses the cards' descriptions, so the check is pointless without a
  // navigation column.
  if (!navigation) return;
  for (const auto& card : cards) {
    if (!card) continue;
    RectTransform* description = SettingsChildRect(*card, "Description");
    if (description == nullptr || description->GetComponent<platform::Text>() == nullptr ||
        description->GetComponent<platform::LayoutElement>() == nullptr)
      platform::Debug::LogWarning("VEXA settings layout: the card '" + SettingsPathOf(card->gameObject()) +
                                      "' has no \"Description\" text with a layout element; the card is laid "
                                      "out without it",
                                  platform::Ref<const platform::Object>(this));
  }
}

void VEXA_UI_SettingsLayout::OnEnable() {
  if (!ready_ || !canvas_ || !scroll_) return;
  if (navigation) SelectCategory(selectedCategory);
  // Needed even after SelectCategory, which returns without a layout when the stored index has no
  // card, and is not called at all when there is no navigation.
  RefreshLayout(true);
  // Passing the current flag back keeps the choice the layout just made about vertical scrolling
  // and only resets the position.
  ScrollToTop(scroll_->vertical);
}

void VEXA_UI_SettingsLayout::LateUpdate() {
  if (!ready_) return;
  // The layout goes first so that ClampDropdowns works with the safe area applied in this same
  // frame.
  RefreshLayout(false);
  ClampDropdowns();
}

// ---- Categories ----

void VEXA_UI_SettingsLayout::SelectCategory(int index) {
  if (!ready_ || !navigation) return;
  if (index < 0 || index >= static_cast<int>(cards.size()) || !cards[static_cast<std::size_t>(index)]) return;
  // Open lists are closed before their card may be switched off below.
  for (const auto& dropdown : dropdowns_)
    if (dropdown && dropdown->IsExpanded()) dropdown->Hide();
  selectedCategory = index;
  for (std::size_t i = 0; i < cards.size(); ++i)
    if (cards[i]) cards[i]->gameObject().SetActive(static_cast<int>(i) == index);
  for (std::size_t i = 0; i < categoryButtons.size(); ++i) {
    platform::Button* button = categoryButtons[i].get();
    if (button == nullptr) continue;
    const bool selected = static_cast<int>(i) == index;
    if (platform::Text* text = SettingsFirstText(button->gameObject())) text->bold = selected;
    if (platform::Transform* mark = button->transform().Find("Selection")) mark->gameObject().SetActive(selected);
    if (platform::Transform* icon = button->transform().Find("Icon"))
      if (auto* image = icon->gameObject().GetComponent<platform::Image>())
        image->color = selected ? kSettingsSelectedIcon : kSettingsIdleIcon;
  }
  // Forced, because the screen has not changed and an ordinary refresh would return early, leaving
  // the newly shown card without its size.
  RefreshLayout(true);
}

// ---- Layout ----

void VEXA_UI_SettingsLayout::RefreshLayout(bool force) {
  if (!ready_ || !canvas_) return;
  const int screenWidth = platform::Screen::width();
  const int screenHeight = platform::Screen::height();
  const float scale = canvas_->scaleFactor;
  // Returning before the last values are stored means the next frame tries again. The negated
  // comparison also rejects a scale that is not a number.
  if (screenWidth <= 0 || screenHeight <= 0 || !(scale > 0.0f)) return;

  platform::Rect safe = platform::Screen::safeArea();
  // A safe area without size falls back to the whole screen.
  if (!(safe.width() > 0.0f) || !(safe.height() > 0.0f))
    safe = platform::Rect(0.0f, 0.0f, static_cast<float>(screenWidth), static_cast<float>(screenHeight));
  // Clamps both edges rather than the origin and size, so a part lying outside is cut off: x -10
  // with width 1100 on a 1080-pixel screen becomes 0 to 1080.
  const float xMin = std::clamp(safe.x(), 0.0f, static_cast<float>(screenWidth));
  const float xMax = std::clamp(safe.x() + safe.width(), 0.0f, static_cast<float>(screenWidth));
  const float yMin = std::clamp(safe.y(), 0.0f, static_cast<float>(screenHeight));
  const float yMax = std::clamp(safe.y() + safe.height(), 0.0f, static_cast<float>(screenHeight));
  const platform::Rect area(xMin, yMin, xMax - xMin, yMax - yMin);
  if (!(area.width() > 0.0f) || !(area.height() > 0.0f)) return;

  if (!force && area == lastSafeArea_ && screenWidth == lastScreenWidth_ && screenHeight == lastScreenHeight_ &&
      platform::Mathf::Approximately(scale, lastScale_))
    return;

  // Pixels per layout unit. Mobile devices use the short side, with 600 pixels as one unit per
  // pixel and never less than 1: 1080 x 2400 gives 1.8. Elsewhere the canvas scale is used, which
  // makes density / scale equal to 1.
  const float density = platform::Application::isMobilePlatform()
                            ? std::max(1.0f, static_cast<float>(std::min(screenWidth, screenHeight)) / 600.0f)
                            : scale;
  ApplyLayout(area.x(), area.y(), area.width(), area.height(), density);
  lastSafeArea_ = area;
  lastScreenWidth_ = screenWidth;
  lastScreenHeight_ = screenHeight;
  lastScale_ = scale;
}

void VEXA_UI_SettingsLayout::PlaceCentred(float xMin, float yMin, float width, float height, float w, float h,
                                          float scale) const {
  const float canvasScale = canvas_->scaleFactor;
  // Offset of the area's centre from the screen's centre, turned from pixels into canvas units. An
  // area from 100 to 1920 on a 1920-pixel screen at scale 2 gives (100 + 910 - 960) / 2 = 25.
  const float x = (xMin + width / 2.0f - static_cast<float>(platform::Screen::width()) / 2.0f) / canvasScale;
  const float y = (yMin + height / 2.0f - static_cast<float>(platform::Screen::height()) / 2.0f) / canvasScale;
  sheet_->SetAnchoredPosition({x, y});
  sheet_->SetSizeDelta({w, h});
  sheet_->SetLocalScale({scale, scale, 1.0f});
}

void VEXA_UI_SettingsLayout::ScrollToTop(bool vertical) {
  if (!scroll_) return;
  scroll_->vertical = vertical;
  scroll_->StopMovement();
  scroll_->SetVerticalNormalizedPosition(1.0f);
}

void VEXA_UI_SettingsLayout::ApplyLayout(float xMin, float yMin, float width, float height, float density) {
  if (!ready_ || !canvas_ || !(density > 0.0f)) return;
  // These limits keep the compact sizes positive. Above 48, W exceeds 24 and leaves room inside
  // the two 12-unit pads; above 112, H exceeds 88, the 72-unit header plus the 16 units taken off
  // the viewport.
  if (width / density <= 48.0f || height / density <= 112.0f) return;
  appliedSafeArea_ = platform::Rect(xMin, yMin, width, height);
  ++layouts_;
  if (navigation) {
    ApplyCategoryLayout(xMin, yMin, width, height, density);
    return;
  }

  const float scale = canvas_->scaleFactor;
  // The full layout is drawn at local scale 1, so 1600 x 900 must fit in canvas units; it must
  // also fit in density units, so a 2400 x 1080 phone at density 1.8 (1333 x 600) gets the compact
  // form.
  const bool compact = width / density < 1600.0f || height / density < 900.0f || width / scale < 1600.0f ||
                       height / scale < 900.0f;
  const float W = compact ? width / density - 24.0f : 1600.0f;
  const float H = compact ? height / density - 24.0f : 900.0f;
  // Child sizes are multiplied by the canvas scale and then by this local scale, so density /
  // scale makes one compact unit cover exactly `density` pixels.
  PlaceCentred(xMin, yMin, width, height, W, H, compact ? density / scale : 1.0f);

  const float pad = compact ? 12.0f : 32.0f;
  const float inner = W - 2.0f * pad;
  const float headerHeight = compact ? 72.0f : 112.0f;
  SettingsPlace(*header, 0.0f, 0.0f, W, headerHeight);
  SettingsPlace(*viewport, pad, headerHeight, inner, H - headerHeight - 16.0f);
  if (compact)
    SettingsPlace(closeButton_.get(), W - 64.0f, 8.0f, 52.0f, 52.0f);
  else
    SettingsPlace(closeButton_.get(), W - 92.0f, 24.0f, 52.0f, 52.0f);
  if (platform::Text* title = title_.get()) {
    title->fontSize = compact ? 32.0f : 48.0f;
    if (RectTransform* rect = title->rectTransform()) {
      rect->SetAnchoredPosition(compact ? Vector2{24.0f, -8.0f} : Vector2{40.0f, -24.0f});
      rect->SetSizeDelta(compact ? Vector2{W - 100.0f, 52.0f} : Vector2{350.0f, 56.0f});
    }
  }

  // On a 1080-pixel-wide safe area at density 1.8, W is 576 and inner 552, which gives one column.
  const int columns = !compact ? 3 : (inner >= 720.0f ? 2 : 1);
  const float gap = compact ? 16.0f : 30.0f;
  const float cardWidth = (inner - gap * static_cast<float>(columns - 1)) / static_cast<float>(columns);
  for (std::size_t k = 0; k < cards.size(); ++k) {
    if (!cards[k]) continue;
    const int i = static_cast<int>(k);
    SettingsPlace(*cards[k], (gap + cardWidth) * static_cast<float>(i % columns),
                  (gap + 604.0f) * static_cast<float>(i / columns), cardWidth, 604.0f);
  }

  float barY = 644.0f, barHeight = 54.0f;
  const int actionCount = static_cast<int>(actions_.size());
  if (compact) {
    const int perRow = inner >= 480.0f ? 3 : 2;
    const float actionWidth = (inner - 12.0f * static_cast<float>(perRow - 1)) / static_cast<float>(perRow);
    for (int k = 0; k < actionCount; ++k)
      SettingsPlace(actions_[static_cast<std::size_t>(k)].get(), (actionWidth + 12.0f) * static_cast<float>(k % perRow),
                    66.0f * static_cast<float>(k / perRow), actionWidth, 54.0f);
    // Rows are rounded up and the gap after the last one is taken off: four actions at three per
    // row make 2 * 66 - 12 = 120.
    barHeight = static_cast<float>((actionCount + perRow - 1) / perRow) * 66.0f - 12.0f;
    const int cardCount = static_cast<int>(cards.size());
    // A card row takes 604 units plus the 16-unit gap, so the bar starts one gap below the last
    // row.
    barY = static_cast<float>((cardCount + columns - 1) / columns) * 620.0f;
  } else {
    for (std::size_t k = 0; k < actions_.size(); ++k)
      if (RectTransform* action = actions_[k].get()) {
        // Restores the authored placement, which an earlier compact pass may have overwritten.
        action->SetAnchoredPosition(actionPositions_[k]);
        action->SetSizeDelta(actionSizes_[k]);
      }
  }
  SettingsPlace(*actionBar, 0.0f, barY, inner, barHeight);
  const float footerY = compact ? barY + barHeight + 24.0f : 728.0f;
  SettingsPlace(*footer, 8.0f, footerY, inner - 16.0f, 44.0f);
  SettingsSetHeight(*content, footerY + 44.0f);

  for (std::size_t i = 0; i < texts_.size(); ++i) {
    platform::Text* text = texts_[i].get();
    if (text == nullptr) continue;
    const int authored = static_cast<int>(fontSizes_[i]);
    text->resizeTextForBestFit = compact;
    text->resizeTextMinSize = std::min(authored, 16);
    // Compact text shrinks to fit between the two sizes: authored 30 gives 16 to 22, authored 14
    // stays at 14. In the full layout the maximum returns to the authored size.
    text->resizeTextMaxSize = compact ? std::min(authored, 22) : authored;
    text->fontSize = static_cast<float>(text->resizeTextMaxSize);
  }
  const float listHeight = compact ? std::clamp(H - 96.0f, 100.0f, 250.0f) : 250.0f;
  for (const auto& dropdown : dropdowns_) {
    if (!dropdown) continue;
    dropdown->Hide();
    if (RectTransform* list = dropdown->dropdownTemplate.get()) SettingsSetHeight(*list, listHeight);
  }
  // Only the compact form scrolls, as its stacked cards can outgrow the viewport.
  ScrollToTop(compact);
}

void VEXA_UI_SettingsLayout::ApplyCategoryLayout(float xMin, float yMin, float width, float height, float density) {
  const float scale = canvas_->scaleFactor;
  // The fixed 1120 x 740 sheet needs 24 units free on each side. Otherwise it is fitted with 12
  // units a side, up to that same size: 1280 x 720 at scale 1 gives W = 1120 and H = 696.
  const bool fitted = width / density < 1168.0f || height / density < 788.0f || width / scale < 1168.0f ||
                      height / scale < 788.0f;
  const float W = fitted ? std::min(width / density - 24.0f, 1120.0f) : 1120.0f;
  const float H = fitted ? std::min(height / density - 24.0f, 740.0f) : 740.0f;
  // Tested on the resulting sheet, so a fitted sheet can still use the wide arrangement, as 1120 x
  // 696 does.
  const bool compact = W < 760.0f || H < 520.0f;
  PlaceCentred(xMin, yMin, width, height, W, H, fitted ? density / scale : 1.0f);

  // Header, close button and title.
  const float headerHeight = compact ? 64.0f : 76.0f;
  // Height kept free at the bottom for the action bar and footer. Compact stacks them, with the
  // bar at 14 to 62 and the footer at 70 to 102; otherwise they stand side by side within 76.
  const float reserve = compact ? 102.0f : 76.0f;
  SettingsPlace(*header, 0.0f, 0.0f, W, headerHeight);
  if (RectTransform* close = closeButton_.get()) {
    SettingsPlace(*close, W - 68.0f, 12.0f, 44.0f, 44.0f);
    SettingsBestFit(SettingsFirstText(close->gameObject()), 14, 24);
  }
  if (platform::Text* title = title_.get()) {
    SettingsPlace(title->rectTransform(), 24.0f, 0.0f, W - 120.0f, 64.0f);
    SettingsBestFit(title, 20, 32);
  }

  // Navigation column and its category buttons.
  if (compact)
    SettingsPlace(*navigation, 12.0f, headerHeight, W - 24.0f, 156.0f);
  else
    SettingsPlace(*navigation, 0.0f, headerHeight, 220.0f, H - 152.0f);
  const int count = static_cast<int>(categoryButtons.size());
  // At least 1, so that an empty button list does not divide by zero below. Seven buttons on a
  // 576-unit sheet go five to a row, in two rows.
  const int perRow = std::max(1, std::min(W < 480.0f ? 3 : 5, count));
  const float buttonWidth = (W - 24.0f) / static_cast<float>(perRow);
  for (int i = 0; i < count; ++i) {
    platform::Button* button = categoryButtons[static_cast<std::size_t>(i)].get();
    if (button == nullptr) continue;
    auto* rect = button->GetComponent<RectTransform>();
    if (compact)
      SettingsPlace(rect, buttonWidth * static_cast<float>(i % perRow), 48.0f * static_cast<float>(i / perRow),
                    buttonWidth, 48.0f);
    else
      SettingsPlace(rect, 12.0f, 56.0f * static_cast<float>(i) + 16.0f, 196.0f, 48.0f);
    if (platform::Text* text = SettingsFirstText(button->gameObject())) {
      text->fontSize = !compact ? 22.0f : (W < 480.0f ? 14.0f : 16.0f);
      SettingsBestFit(text, 12, compact ? 16 : 22);
      text->horizontalOverflow = compact ? platform::HorizontalWrapMode::Wrap : platform::HorizontalWrapMode::Overflow;
      if (compact)
        SettingsPlace(text->rectTransform(), 6.0f, 0.0f, buttonWidth - 12.0f, 48.0f);
      else
        SettingsPlace(text->rectTransform(), 44.0f, 0.0f, 144.0f, 48.0f);
    }
    if (platform::Transform* icon = button->transform().Find("Icon")) {
      icon->gameObject().SetActive(!compact);
      if (!compact) SettingsPlace(icon->gameObject().GetComponent<RectTransform>(), 12.0f, 12.0f, 24.0f, 24.0f);
    }
  }

  // Shortcuts below the categories.
  const float shortcutsY = 48.0f * static_cast<float>((count + perRow - 1) / perRow) + 6.0f;
  // In compact form the block sits 6 units below the last button row, at 102 for two rows. In the
  // wide form the last button ends at 56 * count + 8, so the block follows after 24 units.
  if (RectTransform* block = shortcuts.get()) {
    if (compact)
      SettingsPlace(*block, 0.0f, shortcutsY, W - 24.0f, 48.0f);
    else
      SettingsPlace(*block, 12.0f, 56.0f * static_cast<float>(count) + 32.0f, 196.0f, 104.0f);
    for (int i = 0; i < block->transform().childCount(); ++i) {
      platform::GameObject& child = block->transform().GetChild(i)->gameObject();
      const float half = (W - 24.0f) / 2.0f;
      if (compact)
        SettingsPlace(child.GetComponent<RectTransform>(), half * static_cast<float>(i), 0.0f, half, 44.0f);
      else
        SettingsPlace(child.GetComponent<RectTransform>(), 0.0f, 48.0f * static_cast<float>(i), 196.0f, 44.0f);
      SettingsBestFit(SettingsFirstText(child), 12, compact ? 17 : 20);
    }
  }

  // Viewport.
  float viewportHeight = 0.0f;
  if (compact) {
    // Replaces the provisional 156 units now that the number of button rows is known: 48 for the
    // shortcuts and 8 of space below them.
    SettingsSetHeight(*navigation, shortcutsY + 56.0f);
    // The viewport starts where the navigation ends, 64 + shortcutsY + 56. With shortcutsY 102 and
    // H 740 that leaves 740 - 222 - 102 = 416. The minimum of 1 keeps the height positive on a
    // very low sheet.
    viewportHeight = std::max(1.0f, H - (shortcutsY + 120.0f) - reserve);
    SettingsPlace(*viewport, 12.0f, shortcutsY + 120.0f, W - 24.0f, viewportHeight);
  } else {
    viewportHeight = std::max(1.0f, H - 88.0f - reserve);
    SettingsPlace(*viewport, 236.0f, 88.0f, W - 260.0f, viewportHeight);
  }
  // Read back after placement, so the widths below follow whichever viewport arrangement was
  // chosen.
  const float V = viewport->sizeDelta().x;
  const bool narrow = V < 520.0f;

  // Rows of label and value.
  const float rowWidth = V - 40.0f;
  // For V = 860 the row is 820 wide: the label is capped at 170, an ordinary value at 420, and a
  // wide row's value gets the remaining 650.
  const float labelWidth = std::min(0.3f * rowWidth, 170.0f);
  const float valueWidth = std::min(rowWidth - labelWidth, 420.0f);
  const float rowHeight = narrow ? 88.0f : 48.0f;
  for (const CategoryRow& row : rows_) {
    if (!row.rect || !row.label || !row.value) continue;
    // Narrow rows stack the value under the label: 40 + 48 matches the 88 units of rowHeight, so
    // these numbers must change together.
    if (narrow) {
      SettingsPlace(*row.label, 0.0f, 0.0f, rowWidth, 36.0f);
      SettingsPlace(*row.value, 0.0f, 40.0f, rowWidth, 48.0f);
    } else {
      SettingsPlace(*row.label, 0.0f, 0.0f, labelWidth, 48.0f);
      SettingsPlace(*row.value, labelWidth, 0.0f, row.wide ? rowWidth - labelWidth : valueWidth, 48.0f);
    }
    if (auto* element = row.rect->GetComponent<platform::LayoutElement>()) SettingsSetLayoutHeight(*element, rowHeight);
  }

  // Grids.
  const int gridColumns = narrow ? 1 : 2;
  for (const auto& gridRef : grids_) {
    platform::GridLayoutGroup* grid = gridRef.get();
    if (grid == nullptr) continue;
    grid->constraint = platform::GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = gridColumns;
    grid->spacing = {24.0f, 4.0f};
    // The column gaps are taken off before dividing: 820 wide with two columns gives cells of 398.
    grid->cellSize = {(rowWidth - 24.0f * static_cast<float>(gridColumns - 1)) / static_cast<float>(gridColumns), 48.0f};
    if (auto* element = grid->GetComponent<platform::LayoutElement>()) {
      const int children = grid->transform().childCount();
      // Each row counts as its 48-unit cell plus 4 of spacing, rounded up to whole rows: five
      // children in two columns give 3 * 52 = 156.
      SettingsSetLayoutHeight(*element, static_cast<float>((children + gridColumns - 1) / gridColumns) * 52.0f);
    }
  }

  // Text sizes.
  for (std::size_t i = 0; i < texts_.size(); ++i) {
    platform::Text* text = texts_[i].get();
    if (text == nullptr) continue;
    const int authored = static_cast<int>(fontSizes_[i]);
    // The minimum never exceeds the maximum, even for text authored smaller than 12.
    SettingsBestFit(text, std::min(authored, narrow ? 12 : 16), std::min(authored, 22));
  }

  // The selected card, sized to what it holds.
  if (selectedCategory >= 0 && selectedCategory < static_cast<int>(cards.size())) {
    if (RectTransform* card = cards[static_cast<std::size_t>(selectedCategory)].get()) {
      // The width is set before measuring because wrapped text depends on it; the zero height is
      // only a placeholder until the preferred height is known.
      SettingsPlace(*card, 0.0f, 0.0f, V, 0.0f);
      if (RectTransform* description = SettingsChildRect(*card, "Description")) {
        auto* text = description->GetComponent<platform::Text>();
        auto* element = description->GetComponent<platform::LayoutElement>();
        if (text != nullptr && element != nullptr) {
          text->horizontalOverflow = platform::HorizontalWrapMode::Wrap;
          SettingsSetLayoutHeight(*element, narrow ? 48.0f : 28.0f);
        }
      }
      // Rows, grids and text sizes must already be set at this point, since the rebuild measures
      // them. Axis 1 below is the height, which then sizes both the card and the scrolled content.
      platform::LayoutRebuilder::ForceRebuildLayoutImmediate(*card);
      const float preferred = platform::LayoutUtility::GetPreferredSize(*card, 1);
      card->SetSizeDelta({V, preferred});
      SettingsSetHeight(*content, preferred);
      // Scrolling is enabled only when the card is taller than the viewport; either way the view
      // returns to the top.
      ScrollToTop(preferred > viewportHeight);
    }
  }

  // Action bar and footer.
  if (compact)
    SettingsPlace(*actionBar, 12.0f, H - reserve + 14.0f, W - 24.0f, 48.0f);
  else
    SettingsPlace(*actionBar, W - 420.0f, H - reserve + 14.0f, 396.0f, 48.0f);
  const float bar = actionBar->sizeDelta().x;
  const int actionCount = static_cast<int>(actions_.size());
  for (int i = 0; i < actionCount; ++i) {
    RectTransform* action = actions_[static_cast<std::size_t>(i)].get();
    if (action == nullptr) continue;
    // The loop does not run without actions, so the divisor is at least 1. Three actions in the
    // 396-unit bar get slots of 132, each button 122 wide with a gap of 10.
    const float slot = bar / static_cast<float>(actionCount);
    SettingsPlace(*action, slot * static_cast<float>(i), 0.0f, slot - 10.0f, 48.0f);
    if (platform::Text* text = SettingsFirstText(action->gameObject())) {
      SettingsBestFit(text, 14, 20);
      text->margin = {};
    }
  }
  if (compact)
    SettingsPlace(*footer, 18.0f, H - reserve + 70.0f, W - 36.0f, 32.0f);
  else
    SettingsPlace(*footer, 24.0f, H - reserve + 20.0f, W - 460.0f, 32.0f);
  SettingsBestFit(SettingsFirstText(footer->gameObject()), 6, compact ? 10 : 12);

  // Keeps a list 20 units shorter than the viewport within 100 to 280: a viewport of 416 gives
  // 280, one of 200 gives 180.
  const float listHeight = std::clamp(viewportHeight - 20.0f, 100.0f, 280.0f);
  for (const auto& dropdown : dropdowns_)
    if (dropdown && dropdown->dropdownTemplate) SettingsSetHeight(*dropdown->dropdownTemplate, listHeight);
}

// ---- Open lists ----

void VEXA_UI_SettingsLayout::ClampDropdowns() {
  const platform::Rect& safe = appliedSafeArea_;
  // Nothing is moved while the applied area has no size.
  if (!(safe.width() > 0.0f) || !(safe.height() > 0.0f)) return;
  for (const auto& dropdownRef : dropdowns_) {
    platform::Dropdown* dropdown = dropdownRef.get();
    if (dropdown == nullptr || !dropdown->IsExpanded()) continue;
    platform::Transform* listTransform = dropdown->transform().Find("Dropdown List");
    if (listTransform == nullptr) continue;
    auto* list = listTransform->gameObject().GetComponent<RectTransform>();
    if (list == nullptr) continue;
    list->GetWorldCorners(popupCorners_);
    // Infinite starting values let the first corner set all four bounds.
    float left = std::numeric_limits<float>::infinity(), right = -left;
    float bottom = left, top = -left;
    for (const platform::Vector3& corner : popupCorners_) {
      const Vector2 screen = platform::RectTransformUtility::WorldToScreenPoint(nullptr, corner);
      left = std::min(left, screen.x);
      right = std::max(right, screen.x);
      bottom = std::min(bottom, screen.y);
      top = std::max(top, screen.y);
    }
    // The left edge is tested first. A list from 900 to 1120 in an area ending at 1080 moves by
    // -40; one that fits gets 0. The vertical shift works the same way, with the bottom edge
    // first.
    const float dx = left < safe.xMin() ? safe.xMin() - left : std::min(0.0f, safe.xMax() - right);
    const float dy = bottom < safe.yMin() ? safe.yMin() - bottom : std::min(0.0f, safe.yMax() - top);
    if (dx == 0.0f && dy == 0.0f) continue;
    // The shift is measured in screen pixels and added directly to the world position, so it
    // relies on a canvas whose world units are screen pixels.
    list->transform().SetPosition(list->transform().position() + platform::Vector3{dx, dy, 0.0f});
  }
}

}  // namespace QuorvaneGames
