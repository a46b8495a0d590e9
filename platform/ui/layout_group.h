#pragma once
// Automatic layout of rectangles: vertical, horizontal and grid groups that
// place and size their direct children, a content size fitter that sizes its
// own rectangle to what it holds, an aspect-ratio fitter that keeps its own
// rectangle at a ratio inside its parent's, the size queries they share, and
// a forced layout of one subtree.
//
// Sizes per axis (0 width, 1 height) come in three kinds: minimum,
// preferred and flexible (a share of the space left over). A child's sizes
// come from its LayoutElement where set (the highest layoutPriority wins),
// else from what it carries: its layout group's own sizes, a label's
// preferred size, an image's sprite size; minimum and flexible are 0 unless
// set.
//
// When it runs: a canvas's UpdateLayout checks every controller (group or
// fitter) below it and lays out only those whose inputs changed (their
// settings, their own rectangle's size, their children's presence, order,
// activity, sizes and size sources), with the controllers above them whose
// sizes depend on them: widths of the whole set first, parents before
// children, then heights; a rectangle the pass resizes brings in the
// controllers below it that stretch with it, so one check settles the tree.
// While nothing of the tree moved (the canvas's watch), only the controllers'
// plain-data inputs are compared. A steady canvas runs no pass and allocates
// nothing.

#include <cstdint>
#include <vector>

#include "vexa/platform/math/vector2.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/transient.h"
#include "vexa/platform/ui/graphics.h"

namespace platform {

class GameObject;
class RectTransform;
struct UiHasher;

struct RectOffset {
  float left = 0.0f;  // pixels
  float right = 0.0f;
  float top = 0.0f;
  float bottom = 0.0f;
  float horizontal() const { return left + right; }
  float vertical() const { return top + bottom; }
};

// The shared part of groups and fitters: what the layout check keeps of each.
class LayoutController : public Behaviour {
  PLATFORM_TYPE(LayoutController, Behaviour, "platform.LayoutController", 0)

 public:
  LayoutController() = default;
  LayoutController(const LayoutController&) = default;

  // How many times it set the rectangles it drives.
  std::uint64_t layoutCount() const { return state_->count; }

  // Axis 0 is horizontal, 1 vertical. Calculate reads the children (groups
  // only); Set writes the driven rectangles.
  virtual void CalculateLayoutInput(int axis) { (void)axis; }
  virtual void SetLayout(int axis) = 0;
  // A self controller (a fitter) sets its own rectangle before the groups on
  // its object set their children.
  virtual bool isSelfController() const { return false; }

  // The hash of everything that feeds it; a change means it must be laid out.
  virtual void AddInputs(UiHasher& h) const = 0;
  // The part of those inputs that is plain data, read again every frame
  // while a canvas's watch says nothing moved: its settings and the size
  // settings of what it sizes from (layout elements, labels, sprites),
  // without rectangles, activity and the hierarchy.
  virtual void AddFieldInputs(UiHasher& h) const = 0;

  struct State {
    std::uint64_t key = 0;
    std::uint64_t count = 0;
    bool keyed = false;    // key holds the inputs of its last layout
    bool pending = false;  // to be laid out in the running pass
    bool calculated[2] = {false, false};
  };
  State& layoutState() const { return *state_; }

 protected:
  void OnDisable() override { state_->keyed = false; }  // laid out again when it comes back

 private:
  mutable Transient<State> state_;
};

// Padding and child alignment, the children laid out and the group's own sizes.
class LayoutGroup : public LayoutController {
  PLATFORM_TYPE(LayoutGroup, LayoutController, "platform.LayoutGroup", 0)

 public:
  LayoutGroup() = default;
  LayoutGroup(const LayoutGroup& other)
      : LayoutController(other), padding(other.padding), childAlignment(other.childAlignment) {}

  RectOffset padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;

  // The group's own sizes, from its last calculation.
  float minWidth() const { return min_[0]; }
  float preferredWidth() const { return preferred_[0]; }
  float flexibleWidth() const { return flexible_[0]; }
  float minHeight() const { return min_[1]; }
  float preferredHeight() const { return preferred_[1]; }
  float flexibleHeight() const { return flexible_[1]; }
  float totalMin(int axis) const { return min_[axis]; }
  float totalPreferred(int axis) const { return preferred_[axis]; }
  float totalFlexible(int axis) const { return flexible_[axis]; }

  void AddInputs(UiHasher& h) const override;
  void AddFieldInputs(UiHasher& h) const override;

 protected:
  // The active direct children with a rectangle and no ignoreLayout, in
  // sibling order (refreshed by CollectChildren; the list is reused).
  const std::vector<RectTransform*>& rectChildren() const { return *children_; }
  void CollectChildren();
  virtual void AddSettings(UiHasher& h) const = 0;
  void AddOwnSettings(UiHasher& h) const;
  void SetTotals(int axis, float min, float preferred, float flexible);
  // Where content of that size (without padding) starts along the axis, from
  // the top (vertical) or left padding edge, placed by the child alignment.
  float StartOffset(int axis, float requiredWithoutPadding) const;
  float AlignmentOnAxis(int axis) const;
  // Places a child from the top left of the group: `position` from the left
  // or top edge; with a size, sets the child's size on that axis too.
  static void SetChildAlongAxis(RectTransform& child, int axis, float position);
  static void SetChildAlongAxis(RectTransform& child, int axis, float position, float size);

 private:
  Transient<std::vector<RectTransform*>> children_;
  float min_[2] = {0, 0};  // run-time results of the calculation
  float preferred_[2] = {0, 0};
  float flexible_[2] = {0, 0};
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
  PLATFORM_TYPE(HorizontalOrVerticalLayoutGroup, LayoutGroup, "platform.HorizontalOrVerticalLayoutGroup", 0)

 public:
  HorizontalOrVerticalLayoutGroup() = default;
  HorizontalOrVerticalLayoutGroup(const HorizontalOrVerticalLayoutGroup&) = default;

  float spacing = 0.0f;  // pixels between neighbours
  bool childControlWidth = true;
  bool childControlHeight = true;
  bool childForceExpandWidth = true;
  bool childForceExpandHeight = true;

 protected:
  void AddSettings(UiHasher& h) const override;
  void CalcAlongAxis(int axis, bool isVertical);
  void SetChildrenAlongAxis(int axis, bool isVertical);

 private:
  void ChildSizes(const RectTransform& child, int axis, bool control, bool expand, float& min, float& preferred,
                  float& flexible) const;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  PLATFORM_TYPE(HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup, "platform.HorizontalLayoutGroup", 0)

 public:
  HorizontalLayoutGroup() = default;
  HorizontalLayoutGroup(const HorizontalLayoutGroup&) = default;
  void CalculateLayoutInput(int axis) override;
  void SetLayout(int axis) override;
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  PLATFORM_TYPE(VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup, "platform.VerticalLayoutGroup", 0)

 public:
  VerticalLayoutGroup() = default;
  VerticalLayoutGroup(const VerticalLayoutGroup&) = default;
  void CalculateLayoutInput(int axis) override;
  void SetLayout(int axis) override;
};

// Children in cells of one size, in rows from the upper left, left to right.
class GridLayoutGroup : public LayoutGroup {
  PLATFORM_TYPE(GridLayoutGroup, LayoutGroup, "platform.GridLayoutGroup", 0)

 public:
  enum class Constraint { Flexible, FixedColumnCount };

  GridLayoutGroup() = default;
  GridLayoutGroup(const GridLayoutGroup&) = default;

  Vector2 cellSize{100.0f, 100.0f};  // pixels
  Vector2 spacing;                   // pixels between cells
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;  // >= 1: the columns of FixedColumnCount

  // The columns the grid lays its children out in at its present width.
  int ColumnCount() const;

  void CalculateLayoutInput(int axis) override;
  void SetLayout(int axis) override;

 protected:
  void AddSettings(UiHasher& h) const override;
};

// Sets its rectangle's size per axis to the minimum or preferred size of
// what its object carries (its group or its label), about its pivot.
class ContentSizeFitter : public LayoutController {
  PLATFORM_TYPE(ContentSizeFitter, LayoutController, "platform.ContentSizeFitter", 0)

 public:
  enum class FitMode { Unconstrained, MinSize, PreferredSize };

  ContentSizeFitter() = default;
  ContentSizeFitter(const ContentSizeFitter&) = default;

  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;

  void SetLayout(int axis) override;
  bool isSelfController() const override { return true; }
  void AddInputs(UiHasher& h) const override;
  void AddFieldInputs(UiHasher& h) const override;
};

// Keeps its rectangle at a width-to-height ratio. FitInParent makes it the
// largest rectangle of that ratio inside its parent's, centred on it (its
// anchors stretched over the parent, its pivot kept), and follows the
// parent's size and the ratio; None leaves the rectangle alone. A ratio that
// is not a positive finite number (a picture of zero span) leaves it as it is.
class AspectRatioFitter : public LayoutController {
  PLATFORM_TYPE(AspectRatioFitter, LayoutController, "platform.AspectRatioFitter", 0)

 public:
  enum class AspectMode { None, FitInParent };

  AspectRatioFitter() = default;
  AspectRatioFitter(const AspectRatioFitter&) = default;

  AspectMode aspectMode = AspectMode::None;
  float aspectRatio = 1.0f;  // width / height, > 0

  void SetLayout(int axis) override;
  bool isSelfController() const override { return true; }
  void AddInputs(UiHasher& h) const override;
  void AddFieldInputs(UiHasher& h) const override;
};

struct LayoutUtility {
  // The sizes an object's rectangle asks of the layout around it (axis 0
  // width, 1 height); the preferred size is at least the minimum.
  static float GetMinSize(const RectTransform& rect, int axis);
  static float GetPreferredSize(const RectTransform& rect, int axis);
  static float GetFlexibleSize(const RectTransform& rect, int axis);
  // The object takes part in its parent's group: active, not ignoreLayout.
  static bool TakesPart(const GameObject& object);
  // Adds the inputs of an object's own size sources (layout elements, label,
  // sprite size) to a layout key.
  static void AddSourceInputs(const GameObject& object, UiHasher& h);
};

struct LayoutRebuilder {
  // Lays out the rectangle and everything below it now, every controller
  // there, after which its sizes can be read.
  static void ForceRebuildLayoutImmediate(RectTransform& rect);

  // The pass over controllers in hierarchy order (on one object fitters
  // first), running those marked pending and the ones their layout touches;
  // returns true when anything ran. Used by canvases and the forced layout.
  static bool RunPass(const std::vector<LayoutController*>& controllers);
  // Marks pending the controllers whose inputs changed since their last
  // layout, then runs the pass; true when anything ran.
  static bool CheckAndRun(const std::vector<LayoutController*>& controllers);
  // The hash of a controller's plain-data inputs (AddFieldInputs).
  static std::uint64_t FieldKeyOf(const LayoutController& controller);
  // The running controllers at and below an object, in hierarchy order (on
  // one object fitters first), appended to `out`.
  static void CollectControllers(const GameObject& object, std::vector<LayoutController*>& out);
};

}  // namespace platform
