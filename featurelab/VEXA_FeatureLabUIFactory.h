#pragma once
// VEXA_FeatureLabUIFactory: the feature lab's widget kit. It builds interface
// widgets entirely in code, in one dark translucent style with an orange
// accent, as children of a given parent transform: the feature-lab panel,
// its vehicle bar and the demo city's map are all made from these calls.
//
// Every object it makes is on the interface layer (5) with a rectangle, put
// under its parent with an identity local pose (the parent's placement is
// not compensated). Anchors are fractions of the parent's rectangle
// (minimum corner, maximum corner); offsets are the lower-left and
// upper-right corners relative to them, in canvas units. Every control it
// makes has keyboard and gamepad navigation off. The labels of `Text` and
// `TextButton` are rich text (their `<b>` and `<size=N>` tags style them);
// a field's own labels are plain, so what is typed shows as typed.
//
// The kit allocates only while building.

#include <string>
#include <type_traits>

#include "vexa/platform/math/color.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/platform/ui/widgets.h"

namespace platform {
class InputField;
class RectTransform;
class ScrollRect;
class Slider;
class Transform;
class VerticalLayoutGroup;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_FeatureLabUIFactory {
 public:
  VEXA_FeatureLabUIFactory() = delete;

  // The label styles a kit text can take.
  enum class FontStyle { Normal, Bold };

  static constexpr int InterfaceLayer = 5;  // the built-in "UI" layer

  // Palette (red, green, blue, alpha in 0..1).
  static constexpr platform::Color Accent{1.0f, 0.478f, 0.0f, 1.0f};        // accent bar, values, fills, knob on
  static constexpr platform::Color PanelBg{0.04f, 0.045f, 0.06f, 0.9f};     // panel, floating button, toast
  static constexpr platform::Color RowBg{1.0f, 1.0f, 1.0f, 0.035f};         // rows, plain buttons
  static constexpr platform::Color CardBg{0.0f, 0.0f, 0.0f, 0.38f};         // information cards
  static constexpr platform::Color TextMain{0.92f, 0.92f, 0.95f, 1.0f};     // primary text
  static constexpr platform::Color TextDim{0.62f, 0.64f, 0.7f, 1.0f};       // secondary text, placeholders

  // A new object `name` under `parent` carrying only a rectangle (centred
  // anchors and pivot, 100 x 100).
  static platform::RectTransform* Rect(std::string name, platform::Transform& parent);

  // `Rect` plus a plain image of the colour.
  static platform::Image* Panel(std::string name, platform::Transform& parent, platform::Color colour);

  // `Rect` plus a rich text label: that text, font size (pixels), colour,
  // alignment and style; word-wrapped; pointers pass through it.
  static platform::RichText* Text(std::string name, platform::Transform& parent, std::string text, int size,
                                  platform::Color colour, platform::TextAnchor alignment, FontStyle style);

  // `Panel` in the background colour with a button tinting it (highlighted
  // 1.15, pressed 0.85 of the background, the other states as every
  // control), and a child "Label" filling it: the label centred in the text
  // colour, on one line, drawn at the largest size from 8 up to `textSize`
  // at which it fits.
  static platform::Button* TextButton(std::string name, platform::Transform& parent, std::string label,
                                      platform::Color background, platform::Color textColour, int textSize);

  // A single-line field on a (1, 1, 1, 0.06) background: a clipped "Text
  // Area" inset by 12 x 4 holding "Placeholder" (the placeholder, `TextDim`)
  // and "Text" (empty, `TextMain`), both plain labels of size 15, left.
  static platform::InputField* Field(std::string name, platform::Transform& parent, std::string placeholder);

  // A vertical scroll view, clamped at both ends, 25 pixels per wheel unit:
  // a clipped "Viewport" filling it (a nearly clear image that catches the
  // pointer) and in it "Content", spanning the top edge with its pivot at
  // the top centre, whose height follows what it holds. `content` receives
  // the content's rectangle.
  static platform::ScrollRect* Scroll(std::string name, platform::Transform& parent,
                                      platform::RectTransform*& content);

  // A vertical layout on the rectangle's object: `spacing` between
  // children, `padding` on all four sides, child widths controlled and
  // stretched to the full width, child heights controlled only when
  // `controlChildHeight` and never stretched.
  static platform::VerticalLayoutGroup* VLayout(platform::RectTransform& rect, float spacing, int padding,
                                                bool controlChildHeight);

  // Anchors the rectangle to its parent's whole area with zero offsets.
  static void Fill(platform::RectTransform& rect);

  // Sets the anchors, then the offsets.
  static void SetAnchors(platform::RectTransform& rect, platform::Vector2 anchorMin, platform::Vector2 anchorMax,
                         platform::Vector2 offsetMin, platform::Vector2 offsetMax);

  // A 56 x 26 on-off switch: "Track" filling it and a 20 x 20 "Knob" at the
  // right end, animated by the VEXA_FeatureLabPillVisual on its object.
  static platform::Toggle* Pill(std::string name, platform::Transform& parent);

  // A left-to-right slider: a 6-high "Background" bar across its middle, the
  // "Fill Area" over it with its "Fill", and the "Handle Slide Area" filling
  // it with an 18-wide "Handle".
  static platform::Slider* HSlider(std::string name, platform::Transform& parent);

  // Switches the control's keyboard and gamepad navigation off; returns it
  // (nullptr stays nullptr).
  template <class T>
    requires std::is_base_of_v<platform::Selectable, T>
  static T* NoNavigation(T* selectable) {
    if (selectable != nullptr) selectable->navigation.mode = platform::Navigation::Mode::None;
    return selectable;
  }
};

}  // namespace QuorvaneGames
