/*
 * Lays out interface rectangles with row, column and grid groups and with fitters that size their
 * own object. Each controller stores a pending flag and a hash key of its inputs; LayoutRebuilder
 * compares keys to find what changed, spreads the pending flag to the groups above, and runs one
 * pass over the list. For the horizontal axis and then the vertical one, the pass gathers sizes
 * from the children up and writes rectangles from the parents down. Groups store their totals in
 * the first step, and both SetLayout and the sizes asked for by an outer group read them, so
 * calculation has to come first.
 */
#include "vexa/platform/ui/layout_group.h"

#include <algorithm>
#include <cmath>

#include "vexa/platform/math/mathf.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/canvas.h"
#include "vexa/platform/ui/layout_element.h"
#include "vexa/platform/ui/rect_transform.h"
#include "vexa/platform/ui/ui_components.h"
#include "vexa/platform/ui/ui_hasher.h"

namespace platform {

namespace {

using ui_components::As;

bool Runs(const Behaviour* b) { return b != nullptr && b->isActiveAndEnabled(); }

// The group on an object that lays out its children, when it runs.
const LayoutGroup* RunningGroup(const GameObject& object) {
  for (std::size_t i = 0; i < object.componentCount(); ++i)
    if (const auto* g = As<LayoutGroup>(object.GetComponentAtIndex(i)); Runs(g)) return g;
  return nullptr;
}

// Sets the flag for all running controllers on the object at once, so a fitter and a group sharing
// an object enter a pass together.
void MarkControllers(const GameObject& object) {
  for (std::size_t i = 0; i < object.componentCount(); ++i)
    if (auto* c = As<LayoutController>(object.GetComponentAtIndex(i)); Runs(c)) c->layoutState().pending = true;
}

// After a rectangle's size changed: the controllers below it whose own size
// follows it (stretched between anchors apart) lay out again too.
void MarkStretchedBelow(const GameObject& object) {
  for (std::size_t i = 0; i < object.childCount(); ++i) {
    const GameObject& child = *object.child(i);
    const RectTransform* rect = ui_components::On<RectTransform>(child);
    // With equal anchors on both axes the child's size does not depend on its parent, so nothing
    // below it can be affected and the descent stops here. One stretched axis is enough to go on.
    if (rect == nullptr || (rect->anchorMin().x == rect->anchorMax().x && rect->anchorMin().y == rect->anchorMax().y))
      continue;
    MarkControllers(child);
    MarkStretchedBelow(child);
  }
}

// An object's sizes for an axis: minimum, preferred (at least the minimum)
// and flexible.
struct LayoutSizes {
  float min = 0.0f, preferred = 0.0f, flexible = 0.0f;
};

// Works in two steps: the object's own content gives a base value for each kind of size, then
// running LayoutElements may replace minimum, preferred and flexible independently of each other.
LayoutSizes SizesOf(const RectTransform& rect, int axis) {
  const GameObject& object = rect.gameObject();
  // What it carries, at priority 0: its group, else its label, else its sprite.
  const LayoutGroup* group = nullptr;
  const Text* text = nullptr;
  const Image* image = nullptr;
  for (std::size_t i = 0; i < object.componentCount(); ++i) {
    const Component* c = object.GetComponentAtIndex(i);
    if (const auto* g = As<LayoutGroup>(c); g != nullptr && group == nullptr && Runs(g)) group = g;
    else if (const auto* t = As<Text>(c); t != nullptr && text == nullptr) text = t;
    else if (const auto* m = As<Image>(c); m != nullptr && image == nullptr) image = m;
  }
  float value[3] = {0.0f, 0.0f, 0.0f};
  if (group != nullptr) {
    // These are the totals stored by the group's last CalculateLayoutInput for this axis, not
    // computed here. An inner group must therefore be calculated before the group around it asks
    // for its size.
    value[0] = group->totalMin(axis);
    value[1] = group->totalPreferred(axis);
    value[2] = group->totalFlexible(axis);
  } else if (Runs(text)) {
    // Labels and sprites set only the preferred size; their minimum and flexible sizes stay 0. A
    // label that is not running falls through to the sprite.
    value[1] = axis == 0 ? text->preferredWidth() : text->preferredHeight();
  } else if (Runs(image) && image->sprite.texture != nullptr) {
    value[1] = axis == 0 ? image->sprite.width : image->sprite.height;
  }
  // Starting at 0 means an element with a negative priority is ignored, while one at priority 0
  // replaces the content's value because nothing is found yet. Preferred widths of 50 and 80 at
  // priority 1 give 80; a further element with 30 at priority 2 makes it 30.
  int priority[3] = {0, 0, 0};
  bool found[3] = {false, false, false};
  for (std::size_t i = 0; i < object.componentCount(); ++i) {
    const auto* e = As<LayoutElement>(object.GetComponentAtIndex(i));
    if (!Runs(e)) continue;
    const float set[3] = {axis == 0 ? e->minWidth : e->minHeight, axis == 0 ? e->preferredWidth : e->preferredHeight,
                          axis == 0 ? e->flexibleWidth : e->flexibleHeight};
    for (int kind = 0; kind < 3; ++kind) {
      if (!LayoutElement::IsSet(set[kind]) || e->layoutPriority < priority[kind]) continue;
      // Of sources at one priority the largest value counts.
      if (!found[kind] || e->layoutPriority > priority[kind]) value[kind] = set[kind];
      else value[kind] = std::max(value[kind], set[kind]);
      priority[kind] = e->layoutPriority;
      found[kind] = true;
    }
  }
  // A minimum of 100 with a preferred size of 40 yields a preferred size of 100, so callers can
  // interpolate from minimum to preferred without going backwards.
  return {value[0], std::max(value[0], value[1]), value[2]};
}

}  // namespace

// --- sizes ---------------------------------------------------------------------------------------

float LayoutUtility::GetMinSize(const RectTransform& rect, int axis) { return SizesOf(rect, axis).min; }

float LayoutUtility::GetPreferredSize(const RectTransform& rect, int axis) { return SizesOf(rect, axis).preferred; }

float LayoutUtility::GetFlexibleSize(const RectTransform& rect, int axis) { return SizesOf(rect, axis).flexible; }

// An element switched off or on an inactive object cannot exclude its object, since only running
// elements are asked for ignoreLayout. The RectTransform check lets callers use a participant's
// rectangle without testing it for null.
bool LayoutUtility::TakesPart(const GameObject& object) {
  if (!object.activeInHierarchy() || ui_components::On<RectTransform>(object) == nullptr) return false;
  for (std::size_t i = 0; i < object.componentCount(); ++i)
    if (const auto* e = As<LayoutElement>(object.GetComponentAtIndex(i)); Runs(e) && e->ignoreLayout) return false;
  return true;
}

// Covers what SizesOf reads from elements, labels and sprites; a new size source there needs its
// inputs added here, or its changes go unnoticed. The totals of a nested group are left out,
// because MarkAbove carries a change in such a group upwards.
void LayoutUtility::AddSourceInputs(const GameObject& object, UiHasher& h) {
  for (std::size_t i = 0; i < object.componentCount(); ++i) {
    const Component* c = object.GetComponentAtIndex(i);
    if (const auto* e = As<LayoutElement>(c)) {
      const float sizes[6] = {e->minWidth, e->minHeight, e->preferredWidth, e->preferredHeight, e->flexibleWidth,
                              e->flexibleHeight};
      h.Add(sizes);
      h.Add(e->layoutPriority);
      h.Add(e->ignoreLayout);
      h.Add(e->enabled());
    } else if (const auto* text = As<Text>(c)) {
      h.Add(text->layoutVersion());
      h.Add(text->enabled());
    } else if (const auto* image = As<Image>(c)) {
      const bool sized = image->sprite.texture != nullptr;
      h.Add(sized);
      if (sized) {
        h.Add(image->sprite.width);
        h.Add(image->sprite.height);
      }
      h.Add(image->enabled());
    }
  }
}

// --- groups --------------------------------------------------------------------------------------

void LayoutGroup::CollectChildren() {
  std::vector<RectTransform*>& list = *children_;
  list.clear();
  const GameObject& object = gameObject();
  for (std::size_t i = 0; i < object.childCount(); ++i) {
    const GameObject* child = object.child(i);
    if (LayoutUtility::TakesPart(*child)) list.push_back(ui_components::On<RectTransform>(*child));
  }
}

void LayoutGroup::AddOwnSettings(UiHasher& h) const {
  AddSettings(h);
  h.Add(padding);
  h.Add(childAlignment);
}

// Uses no rectangle sizes, pivots or child identities, unlike AddInputs; it hashes just the
// settings and the children's size sources.
void LayoutGroup::AddFieldInputs(UiHasher& h) const {
  AddOwnSettings(h);
  const GameObject& object = gameObject();
  for (std::size_t i = 0; i < object.childCount(); ++i) LayoutUtility::AddSourceInputs(*object.child(i), h);
}

void LayoutGroup::AddInputs(UiHasher& h) const {
  AddOwnSettings(h);
  if (const RectTransform* rect = ui_components::On<RectTransform>(gameObject())) h.Add(rect->rect().size());
  const GameObject& object = gameObject();
  h.Add(object.childCount());
  for (std::size_t i = 0; i < object.childCount(); ++i) {
    const GameObject* child = object.child(i);
    // Ids are added in child order, so swapping two children or replacing one changes the key even
    // when their sizes are equal.
    h.Add(child->GetInstanceID());
    const bool takesPart = LayoutUtility::TakesPart(*child);
    h.Add(takesPart);
    // A child that takes no part adds only its id and the flag, so resizing it does not cause a
    // new layout.
    if (!takesPart) continue;
    const RectTransform* rect = ui_components::On<RectTransform>(*child);
    h.Add(rect->rect().size());
    // PlaceChild computes the child's position from its pivot, so a moved pivot must lead to a new
    // placement.
    h.Add(rect->pivot());
    LayoutUtility::AddSourceInputs(*child, h);
  }
}

void LayoutGroup::SetTotals(int axis, float min, float preferred, float flexible) {
  min_[axis] = min;
  preferred_[axis] = preferred;
  flexible_[axis] = flexible;
}

float LayoutGroup::AlignmentOnAxis(int axis) const {
  // The enum value is read as a cell of a three-by-three table, row by row: 5 gives 5 % 3 = 2, so
  // 1.0 horizontally (right), and 5 / 3 = 1, so 0.5 vertically (middle).
  const int a = static_cast<int>(childAlignment);
  return axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
}

// Returns the distance from the left or top edge to the content. For a width of 200, padding of 10
// on both sides and content of 100, 80 is left over; centred, the start is 10 + 40 = 50. Content
// that is too large makes the remainder negative, and any alignment but left or top then shifts
// the start back past the padding.
float LayoutGroup::StartOffset(int axis, float requiredWithoutPadding) const {
  const float required = requiredWithoutPadding + (axis == 0 ? padding.horizontal() : padding.vertical());
  const RectTransform* rect = ui_components::On<RectTransform>(gameObject());
  const float available = rect != nullptr ? rect->rect().size()[axis] : 0.0f;
  return (axis == 0 ? padding.left : padding.top) + (available - required) * AlignmentOnAxis(axis);
}

namespace {

// Pins a child to its parent's upper left corner and writes one axis of its
// position (and size), in a single layout write, only when something differs.
void PlaceChild(RectTransform& child, int axis, float position, const float* size) {
  const Vector2 corner(0.0f, 1.0f);
  Vector2 sizeDelta = child.sizeDelta();
  if (child.anchorMin() != corner || child.anchorMax() != corner) {
    // The size stays what it was with the old anchors.
    sizeDelta = child.rect().size();
  }
  if (size != nullptr) sizeDelta[axis] = *size;
  Vector2 anchored = child.anchoredPosition();
  // Positions count right from the left edge and down from the top edge, while anchored y grows
  // upwards, hence the signs. With a centred pivot and position 10, a width of 100 gives x = 10 +
  // 50 = 60, and a height of 40 gives y = -10 - 20 = -30.
  anchored[axis] = axis == 0 ? position + sizeDelta[axis] * child.pivot()[axis]
                             : -position - sizeDelta[axis] * (1.0f - child.pivot()[axis]);
  if (child.anchorMin() == corner && child.anchorMax() == corner && child.sizeDelta() == sizeDelta &&
      child.anchoredPosition() == anchored)
    return;
  // Sizes are compared around the write because a child that only moved needs no new layout of its
  // own content.
  const Vector2 before = child.rect().size();
  child.SetLayout(corner, corner, child.pivot(), anchored, sizeDelta);
  // A child whose size changed lays out its own children again, and so do
  // the rectangles below it that stretch with it.
  if (child.rect().size() == before) return;
  // During a pass this brings the child in on the axis under way: controllers are listed parents
  // first, so the downward loop has yet to reach it.
  MarkControllers(child.gameObject());
  MarkStretchedBelow(child.gameObject());
}

}  // namespace

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float position) {
  PlaceChild(child, axis, position, nullptr);
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float position, float size) {
  PlaceChild(child, axis, position, &size);
}

void HorizontalOrVerticalLayoutGroup::AddSettings(UiHasher& h) const {
  h.Add(spacing);
  const bool flags[4] = {childControlWidth, childControlHeight, childForceExpandWidth, childForceExpandHeight};
  h.Add(flags);
  // Separates a row from a column whose settings are otherwise equal.
  h.Add(GetType().name);
}

void HorizontalOrVerticalLayoutGroup::ChildSizes(const RectTransform& child, int axis, bool control, bool expand,
                                                 float& min, float& preferred, float& flexible) const {
  // A child whose size is not controlled reports its present size as both minimum and preferred,
  // so interpolating between them leaves it unchanged. Forced expansion still gives it a share of
  // at least 1, which widens its cell but not the child.
  if (!control) {
    min = preferred = child.rect().size()[axis];
    flexible = 0.0f;
  } else {
    const LayoutSizes sizes = SizesOf(child, axis);
    min = sizes.min;
    preferred = sizes.preferred;
    flexible = sizes.flexible;
  }
  if (expand) flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
  CollectChildren();
  const float combinedPadding = axis == 0 ? padding.horizontal() : padding.vertical();
  const bool control = axis == 0 ? childControlWidth : childControlHeight;
  const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  float totalMinSize = combinedPadding, totalPreferredSize = combinedPadding, totalFlexibleSize = 0.0f;
  // True when the axis runs across the group: the width of a column or the height of a row.
  // Children then overlap on that axis, so the largest counts; otherwise they follow one another
  // and their sizes add up.
  const bool alongOtherAxis = isVertical != (axis == 1);
  for (const RectTransform* child : rectChildren()) {
    float min = 0, preferred = 0, flexible = 0;
    ChildSizes(*child, axis, control, expand, min, preferred, flexible);
    if (alongOtherAxis) {
      totalMinSize = std::max(min + combinedPadding, totalMinSize);
      totalPreferredSize = std::max(preferred + combinedPadding, totalPreferredSize);
      totalFlexibleSize = std::max(flexible, totalFlexibleSize);
    } else {
      totalMinSize += min + spacing;
      totalPreferredSize += preferred + spacing;
      totalFlexibleSize += flexible;
    }
  }
  // The loop added a spacing after each child, including the last. Children of 50 and 70 with
  // spacing 10 and combined padding 20 come to 20 + 60 + 80 - 10 = 150. Without children no
  // spacing was added, and the total is the padding alone.
  if (!alongOtherAxis && !rectChildren().empty()) {
    totalMinSize -= spacing;
    totalPreferredSize -= spacing;
  }
  totalPreferredSize = std::max(totalMinSize, totalPreferredSize);
  SetTotals(axis, totalMinSize, totalPreferredSize, totalFlexibleSize);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
  CollectChildren();
  const RectTransform* own = ui_components::On<RectTransform>(gameObject());
  if (own == nullptr) return;
  const float size = own->rect().size()[axis];
  const bool control = axis == 0 ? childControlWidth : childControlHeight;
  const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  const float alignment = AlignmentOnAxis(axis);
  const bool alongOtherAxis = isVertical != (axis == 1);
  const float innerSize = size - (axis == 0 ? padding.horizontal() : padding.vertical());
  if (alongOtherAxis) {
    for (RectTransform* child : rectChildren()) {
      float min = 0, preferred = 0, flexible = 0;
      ChildSizes(*child, axis, control, expand, min, preferred, flexible);
      // A flexible child fills the inner size, another takes its preferred size up to that limit,
      // and neither goes below its minimum. With an inner size of 80, a preferred size of 100 and
      // a minimum of 90, the result is 90 and the child overflows.
      const float required = std::max(min, std::min(innerSize, flexible > 0.0f ? innerSize : preferred));
      const float start = StartOffset(axis, required);
      if (control) {
        SetChildAlongAxis(*child, axis, start, required);
      } else {
        // The child keeps its size and is aligned within its cell: a child of 50 in a cell of 200,
        // centred, moves by 75.
        const float offsetInCell = (required - child->rect().size()[axis]) * alignment;
        SetChildAlongAxis(*child, axis, start + offsetInCell);
      }
    }
    return;
  }
  float position = axis == 0 ? padding.left : padding.top;
  float flexibleMultiplier = 0.0f;
  // Space beyond the preferred total goes to the flexible children: 120 left over for a flexible
  // total of 3 gives 40 per share. With no flexible child the whole run is shifted by the
  // alignment instead. StartOffset adds the padding itself, so it is taken out of the total first.
  const float surplus = size - totalPreferred(axis);
  if (surplus > 0.0f) {
    if (totalFlexible(axis) == 0.0f)
      position = StartOffset(axis, totalPreferred(axis) - (axis == 0 ? padding.horizontal() : padding.vertical()));
    else
      flexibleMultiplier = surplus / totalFlexible(axis);
  }
  float minMaxLerp = 0.0f;
  // Between the minimum and preferred totals all children grow by the same fraction: for totals of
  // 100 and 200 in a size of 150 it is 0.5, and a child ranging from 40 to 80 gets 60. Below the
  // minimum total it is 0, so children keep their minimum and overflow. The test avoids dividing
  // by zero when the totals are equal.
  if (totalMin(axis) != totalPreferred(axis))
    minMaxLerp = Mathf::Clamp01((size - totalMin(axis)) / (totalPreferred(axis) - totalMin(axis)));
  for (RectTransform* child : rectChildren()) {
    float min = 0, preferred = 0, flexible = 0;
    ChildSizes(*child, axis, control, expand, min, preferred, flexible);
    const float childSize = min + (preferred - min) * minMaxLerp + flexible * flexibleMultiplier;
    if (control) {
      SetChildAlongAxis(*child, axis, position, childSize);
    } else {
      const float offsetInCell = (childSize - child->rect().size()[axis]) * alignment;
      SetChildAlongAxis(*child, axis, position + offsetInCell);
    }
    position += childSize + spacing;
  }
}

void HorizontalLayoutGroup::CalculateLayoutInput(int axis) { CalcAlongAxis(axis, false); }
void HorizontalLayoutGroup::SetLayout(int axis) { SetChildrenAlongAxis(axis, false); }
void VerticalLayoutGroup::CalculateLayoutInput(int axis) { CalcAlongAxis(axis, true); }
void VerticalLayoutGroup::SetLayout(int axis) { SetChildrenAlongAxis(axis, true); }

void GridLayoutGroup::AddSettings(UiHasher& h) const {
  h.Add(cellSize);
  h.Add(spacing);
  h.Add(constraint);
  h.Add(constraintCount);
}

namespace {

// The most columns a grid lays out, whether fixed or fitted to its width.
constexpr int kMaxGridColumns = 1000000;

// The rows `count` cells fill at `columns` per row, without overflowing.
int GridRows(int count, int columns) { return count / columns + (count % columns != 0 ? 1 : 0); }

}  // namespace

int GridLayoutGroup::ColumnCount() const {
  if (constraint == Constraint::FixedColumnCount) return std::clamp(constraintCount, 1, kMaxGridColumns);
  const float step = cellSize.x + spacing.x;
  // A cell and its spacing of no width would fit any number of times: one column.
  if (!(step > 0.0f)) return 1;
  const RectTransform* rect = ui_components::On<RectTransform>(gameObject());
  const float width = rect != nullptr ? rect->rect().width() : 0.0f;
  // The tolerance lets cells sized to fill the width exactly fit.
  const float fit = std::floor((width - padding.horizontal() + spacing.x + 0.001f) / step);
  // The limit is applied while the value is still a float, since converting one beyond the range
  // of int is undefined. A width too small for one cell, or a NaN, gives one column.
  return fit >= 1.0f ? static_cast<int>(std::min(fit, static_cast<float>(kMaxGridColumns))) : 1;
}

void GridLayoutGroup::CalculateLayoutInput(int axis) {
  CollectChildren();
  const int count = static_cast<int>(rectChildren().size());
  if (axis == 0) {
    int minColumns = 1, preferredColumns = 1;
    if (constraint == Constraint::FixedColumnCount) {
      minColumns = preferredColumns = ColumnCount();
    } else {
      // Without a fixed count the grid prefers a roughly square shape: 7 cells have a root of
      // about 2.65, so 3 columns. Its minimum stays at one column.
      preferredColumns = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count)))));
    }
    SetTotals(0, padding.horizontal() + (cellSize.x + spacing.x) * static_cast<float>(minColumns) - spacing.x,
              padding.horizontal() + (cellSize.x + spacing.x) * static_cast<float>(preferredColumns) - spacing.x, 0.0f);
    return;
  }
  // The height depends on how many columns fit the present width, so the horizontal axis must be
  // laid out before this is asked.
  const int columns = ColumnCount();
  const int rows = GridRows(count, columns);
  const float height = padding.vertical() + (cellSize.y + spacing.y) * static_cast<float>(rows) - (rows > 0 ? spacing.y : 0.0f);
  SetTotals(1, height, height, 0.0f);
}

void GridLayoutGroup::SetLayout(int axis) {
  CollectChildren();
  const int count = static_cast<int>(rectChildren().size());
  if (count == 0) return;
  const int columns = ColumnCount();
  // Alignment counts only the columns in use: two cells in a grid of five columns are centred as a
  // block of two. The clamps also keep the gap counts below from going negative.
  const int usedColumns = std::clamp(columns, 1, count);
  const int usedRows = std::clamp(GridRows(count, columns), 1, count);
  const float required = axis == 0 ? static_cast<float>(usedColumns) * cellSize.x + static_cast<float>(usedColumns - 1) * spacing.x
                                   : static_cast<float>(usedRows) * cellSize.y + static_cast<float>(usedRows - 1) * spacing.y;
  const float start = StartOffset(axis, required);
  for (int i = 0; i < count; ++i) {
    // Cells fill row by row: with 3 columns, index 7 lands in column 1 of row 2, both counted from
    // 0.
    const int cell = axis == 0 ? i % columns : i / columns;
    SetChildAlongAxis(*rectChildren()[static_cast<std::size_t>(i)], axis,
                      start + (cellSize[axis] + spacing[axis]) * static_cast<float>(cell), cellSize[axis]);
  }
}

// --- fitter --------------------------------------------------------------------------------------

void ContentSizeFitter::AddFieldInputs(UiHasher& h) const {
  h.Add(horizontalFit);
  h.Add(verticalFit);
  LayoutUtility::AddSourceInputs(gameObject(), h);
}

void ContentSizeFitter::AddInputs(UiHasher& h) const {
  AddFieldInputs(h);
  if (const RectTransform* rect = ui_components::On<RectTransform>(gameObject())) {
    h.Add(rect->rect().size());
    h.Add(rect->pivot());
  }
}

void ContentSizeFitter::SetLayout(int axis) {
  const FitMode fit = axis == 0 ? horizontalFit : verticalFit;
  RectTransform* rect = ui_components::On<RectTransform>(gameObject());
  if (fit == FitMode::Unconstrained || rect == nullptr) return;
  const float size = fit == FitMode::MinSize ? LayoutUtility::GetMinSize(*rect, axis)
                                             : LayoutUtility::GetPreferredSize(*rect, axis);
  // The size with the present anchors: what the anchors span plus the delta.
  const float span = rect->ParentRect().size()[axis] * (rect->anchorMax()[axis] - rect->anchorMin()[axis]);
  Vector2 sizeDelta = rect->sizeDelta();
  // For a parent of 400 and anchors at 0.25 and 0.75 the span is 200, so a wanted size of 250
  // needs a delta of 50. Writing the size itself would be right only for anchors that coincide.
  sizeDelta[axis] = size - span;
  if (sizeDelta == rect->sizeDelta()) return;
  rect->SetSizeDelta(sizeDelta);
  // Controllers on this same object need no marking, because those sharing an object become
  // pending together.
  MarkStretchedBelow(gameObject());
}

// --- aspect-ratio fitter -------------------------------------------------------------------------

void AspectRatioFitter::AddFieldInputs(UiHasher& h) const {
  h.Add(aspectMode);
  h.Add(aspectRatio);
}

void AspectRatioFitter::AddInputs(UiHasher& h) const {
  AddFieldInputs(h);
  if (const RectTransform* rect = ui_components::On<RectTransform>(gameObject())) {
    // Includes the values SetLayout writes, so moving or resizing the rectangle from elsewhere
    // changes the key and the fit is applied again.
    h.Add(rect->ParentRect().size());
    h.Add(rect->anchorMin());
    h.Add(rect->anchorMax());
    h.Add(rect->anchoredPosition());
    h.Add(rect->sizeDelta());
    h.Add(rect->pivot());
  }
}

void AspectRatioFitter::SetLayout(int axis) {
  (void)axis;  // both axes come from the one ratio: each call fits the whole rectangle
  RectTransform* rect = ui_components::On<RectTransform>(gameObject());
  if (rect == nullptr || aspectMode == AspectMode::None) return;
  // Checked for finiteness first: comparing a NaN would raise the invalid flag.
  if (!std::isfinite(aspectRatio) || aspectRatio <= 0.0f) return;
  const Vector2 parent = rect->ParentRect().size();
  // The largest rectangle of the ratio: the parent's width, unless that is
  // too tall, then the parent's height.
  Vector2 size(parent.x, parent.x / aspectRatio);
  // In a parent of 400 by 200, a ratio of 1.5 first gives a height of about 267, which is too
  // tall, so the size becomes 300 by 200. The delta is then (-100, 0), and a pivot at the left
  // edge gets x = -100 * -0.5 = 50, leaving 50 free on both sides.
  if (size.y > parent.y) size = Vector2(parent.y * aspectRatio, parent.y);
  // Anchors over the whole parent: the size delta is what it lacks of the
  // parent, and the position puts its centre on the parent's centre.
  const Vector2 sizeDelta = size - parent;
  const Vector2 pivot = rect->pivot();
  const Vector2 position(sizeDelta.x * (pivot.x - 0.5f), sizeDelta.y * (pivot.y - 0.5f));
  // A pass calls this once for each axis; the second call normally finds the rectangle in place
  // and stops here.
  if (rect->anchorMin() == Vector2::zero() && rect->anchorMax() == Vector2::one() && rect->sizeDelta() == sizeDelta &&
      rect->anchoredPosition() == position)
    return;
  rect->SetLayout(Vector2::zero(), Vector2::one(), pivot, position, sizeDelta);
  MarkStretchedBelow(gameObject());
}

// --- the pass ------------------------------------------------------------------------------------

namespace {

std::uint64_t KeyOf(const LayoutController& c) {
  UiHasher h;
  c.AddInputs(h);
  return h.h;
}

// A controller to lay out makes every controller on its object and on the
// objects above it whose group it takes part in pending too: their sizes
// depend on it.
void MarkAbove(const LayoutController& c) {
  const GameObject* object = &c.gameObject();
  MarkControllers(*object);
  // Climbing stops at the first parent without a running group, or at an object its parent's group
  // leaves out, since no size is passed up beyond that point.
  while (object->parent() != nullptr && LayoutUtility::TakesPart(*object) && RunningGroup(*object->parent()) != nullptr) {
    object = object->parent();
    MarkControllers(*object);
  }
}

}  // namespace

std::uint64_t LayoutRebuilder::FieldKeyOf(const LayoutController& controller) {
  UiHasher h;
  controller.AddFieldInputs(h);
  return h.h;
}

// Expects the order CollectControllers produces. Controllers already pending skip the hashing, and
// one never laid out has no key yet, so it is always made pending.
bool LayoutRebuilder::CheckAndRun(const std::vector<LayoutController*>& controllers) {
  for (LayoutController* c : controllers) {
    LayoutController::State& s = c->layoutState();
    if (s.pending) continue;
    const std::uint64_t key = KeyOf(*c);
    if (!s.keyed || key != s.key) s.pending = true;
  }
  return RunPass(controllers);
}

bool LayoutRebuilder::RunPass(const std::vector<LayoutController*>& controllers) {
  bool any = false;
  for (const LayoutController* c : controllers) any = any || c->layoutState().pending;
  if (!any) return false;
  for (const LayoutController* c : controllers)
    if (c->layoutState().pending) MarkAbove(*c);
  // Cleared for the whole list, not just the pending controllers, because others may join while
  // the pass runs.
  for (LayoutController* c : controllers) c->layoutState().calculated[0] = c->layoutState().calculated[1] = false;
  for (int axis = 0; axis < 2; ++axis) {
    // Sizes from the children up, then rectangles from the parents down; a
    // child whose size a parent changed joins the pass on the way down.
    for (auto it = controllers.rbegin(); it != controllers.rend(); ++it)
      if (LayoutController::State& s = (*it)->layoutState(); s.pending) {
        (*it)->CalculateLayoutInput(axis);
        s.calculated[axis] = true;
      }
    for (LayoutController* c : controllers) {
      LayoutController::State& s = c->layoutState();
      if (!s.pending) continue;
      // A controller made pending by a parent's SetLayout missed the upward loop, so its totals
      // are refreshed here before SetLayout uses them.
      if (!s.calculated[axis]) {
        c->CalculateLayoutInput(axis);
        s.calculated[axis] = true;
      }
      c->SetLayout(axis);
    }
  }
  // Keys are taken only after all rectangles are written, because they hash sizes the pass itself
  // changes. Taken earlier, they would differ at the next check and start another pass with
  // nothing changed.
  for (LayoutController* c : controllers) {
    LayoutController::State& s = c->layoutState();
    if (!s.pending) continue;
    s.pending = false;
    ++s.count;
    s.key = KeyOf(*c);
    s.keyed = true;
  }
  return true;
}

void LayoutRebuilder::CollectControllers(const GameObject& object, std::vector<LayoutController*>& out) {
  if (!object.activeInHierarchy()) return;
  // Self controllers come before the others on an object, so it has its own size before its
  // children are arranged in it. Objects are listed before their children, the order RunPass
  // relies on in both directions.
  for (int self = 1; self >= 0; --self)
    for (std::size_t i = 0; i < object.componentCount(); ++i)
      if (auto* c = As<LayoutController>(object.GetComponentAtIndex(i));
          Runs(c) && c->isSelfController() == (self == 1))
        out.push_back(c);
  for (std::size_t i = 0; i < object.childCount(); ++i) CollectControllers(*object.child(i), out);
}

// Skips the key comparison by making the whole subtree pending. MarkAbove can also flag
// controllers above this rectangle; they are not in this list, so they stay pending until a pass
// that includes them.
void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform& rect) {
  std::vector<LayoutController*> controllers;
  CollectControllers(rect.gameObject(), controllers);
  for (LayoutController* c : controllers) c->layoutState().pending = true;
  RunPass(controllers);
}

}  // namespace platform
