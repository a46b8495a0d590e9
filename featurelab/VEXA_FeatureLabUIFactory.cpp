/*
 * Builds the panel's widgets in code from a few small pieces. Each object starts in Rect, which
 * creates it under its parent on the interface layer; Panel and FactoryLabel add an image or a
 * label to it, and the button, field, scroll list, switch and slider are assembled from those. The
 * compound builders make the child parts first and then hand them to the control that drives them.
 * Nothing is kept between calls: the caller gets a plain pointer, while the object itself hangs in
 * the scene under the given parent. Change events are left unconnected, so the caller adds its own
 * handlers and values.
 */
#include "vexa/featurelab/VEXA_FeatureLabUIFactory.h"

#include <utility>

#include "vexa/featurelab/VEXA_FeatureLabPillVisual.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/input_field.h"
#include "vexa/platform/ui/layout_group.h"
#include "vexa/platform/ui/rect_mask.h"
#include "vexa/platform/ui/rect_transform.h"
#include "vexa/platform/ui/slider.h"

namespace QuorvaneGames {

namespace {

using UIFactoryKit = VEXA_FeatureLabUIFactory;

// The tints a text button's background takes while the pointer is over it
// and while it is held: a little lighter and a little darker.
constexpr platform::Color kFactoryButtonHighlighted{1.15f, 1.15f, 1.15f, 1.0f};
constexpr platform::Color kFactoryButtonPressed{0.85f, 0.85f, 0.85f, 1.0f};

constexpr platform::Color kFactoryFieldBg{1.0f, 1.0f, 1.0f, 0.06f};
constexpr int kFactoryFieldTextSize = 15;
constexpr platform::Color kFactoryViewportBg{0.0f, 0.0f, 0.0f, 0.01f};  // clear enough not to show, still hit
constexpr float kFactoryScrollSensitivity = 25.0f;
// Lower bound of a button label's shrinking. The caller's text size is the upper bound, so it
// should not be below 8.
constexpr int kFactoryButtonMinTextSize = 8;

constexpr platform::Color kFactoryPillTrack{1.0f, 1.0f, 1.0f, 0.12f};
// The knob is 20 high in a track of 26, which leaves 3 units free above and below it when centred.
constexpr platform::Vector2 kFactoryPillSize{56.0f, 26.0f};
constexpr platform::Vector2 kFactoryKnobSize{20.0f, 20.0f};

constexpr platform::Color kFactorySliderBg{1.0f, 1.0f, 1.0f, 0.08f};
// Used once below and once above the middle line, so the bar is 6 units high whatever the height
// of the slider's rectangle.
constexpr float kFactorySliderBarHalfHeight = 3.0f;
constexpr float kFactoryHandleWidth = 18.0f;

// Dereferences without a check, so the component's object must already have a RectTransform. That
// holds for anything made through Rect.
platform::RectTransform& FactoryRectOf(const platform::Component& component) {
  return *component.gameObject().GetComponent<platform::RectTransform>();
}

// A label of either kind on a new rectangle: the kit's rich text labels and
// the field's plain ones share everything but the kind and the wrapping.
template <class Label>
Label* FactoryLabel(std::string name, platform::Transform& parent, std::string text, int size,
                    platform::Color colour, platform::TextAnchor alignment, UIFactoryKit::FontStyle style,
                    platform::HorizontalWrapMode wrap) {
  platform::RectTransform* rect = UIFactoryKit::Rect(std::move(name), parent);
  auto* label = rect->gameObject().AddComponent<Label>();
  label->text = std::move(text);
  label->fontSize = static_cast<float>(size);
  label->color = colour;
  label->alignment = alignment;
  label->bold = style == UIFactoryKit::FontStyle::Bold;
  label->horizontalOverflow = wrap;
  // Labels let the pointer through, so a click on a button's caption or a field's text lands on
  // the background image behind it.
  label->raycastTarget = false;
  return label;
}

}  // namespace

// The single place where objects are created. The new rectangle has no size or anchors chosen yet;
// the caller sets them, or a layout group on the parent does.
platform::RectTransform* VEXA_FeatureLabUIFactory::Rect(std::string name, platform::Transform& parent) {
  // Made under the parent with an identity local pose: the same as being
  // parented without keeping the world placement.
  platform::GameObject* object = platform::GameObject::Create(std::move(name), &parent);
  // Set on each object as it is made, so children need no later pass to move them to the layer.
  object->SetLayer(InterfaceLayer);
  return object->AddComponent<platform::RectTransform>();
}

// The image is also what the controls here use as their target graphic, the part that shows their
// tint.
platform::Image* VEXA_FeatureLabUIFactory::Panel(std::string name, platform::Transform& parent,
                                                 platform::Color colour) {
  platform::RectTransform* rect = Rect(std::move(name), parent);
  auto* image = rect->gameObject().AddComponent<platform::Image>();
  image->color = colour;
  return image;
}

// Long text wraps within the rectangle's width; TextButton switches this off again for its
// caption.
platform::RichText* VEXA_FeatureLabUIFactory::Text(std::string name, platform::Transform& parent, std::string text,
                                                   int size, platform::Color colour, platform::TextAnchor alignment,
                                                   FontStyle style) {
  return FactoryLabel<platform::RichText>(std::move(name), parent, std::move(text), size, colour, alignment, style,
                                          platform::HorizontalWrapMode::Wrap);
}

platform::Button* VEXA_FeatureLabUIFactory::TextButton(std::string name, platform::Transform& parent,
                                                       std::string label, platform::Color background,
                                                       platform::Color textColour, int textSize) {
  platform::Image* image = Panel(std::move(name), parent, background);
  auto* button = image->gameObject().AddComponent<platform::Button>();
  button->targetGraphic = image;
  button->colors.highlightedColor = kFactoryButtonHighlighted;
  button->colors.pressedColor = kFactoryButtonPressed;
  NoNavigation(button);

  platform::RichText* text = Text("Label", image->transform(), std::move(label), textSize, textColour,
                                  platform::TextAnchor::MiddleCenter, FontStyle::Normal);
  // The caption takes the button's full rectangle, so the fitting below measures against the size
  // the button finally gets.
  Fill(FactoryRectOf(*text));
  // One line that shrinks to fit rather than wraps.
  text->horizontalOverflow = platform::HorizontalWrapMode::Overflow;
  // With a text size of 14, the caption is drawn at 14 when it fits and otherwise at a smaller
  // size, down to 8.
  text->resizeTextForBestFit = true;
  text->resizeTextMinSize = kFactoryButtonMinTextSize;
  text->resizeTextMaxSize = textSize;
  return button;
}

// The background is the object that carries the field. The text sits in a clipped child area that
// holds two labels in the same place, one for the hint and one for the typed text.
platform::InputField* VEXA_FeatureLabUIFactory::Field(std::string name, platform::Transform& parent,
                                                      std::string placeholder) {
  platform::Image* background = Panel(std::move(name), parent, kFactoryFieldBg);
  auto* field = background->gameObject().AddComponent<platform::InputField>();
  field->targetGraphic = background;
  NoNavigation(field);

  platform::RectTransform* area = Rect("Text Area", background->transform());
  // Insets of 12 at the sides and 4 at top and bottom: a field of 200 by 36 leaves a text area of
  // 176 by 28. The upper offsets are negative because they count inward from the right and top
  // edges.
  SetAnchors(*area, {0.0f, 0.0f}, {1.0f, 1.0f}, {12.0f, 4.0f}, {-12.0f, -4.0f});
  area->gameObject().AddComponent<platform::RectMask2D>();
  field->textViewport = area;

  // Plain labels on one line: typed tags show as typed, and a long entry
  // runs on to the right inside the clipped area.
  auto* hint = FactoryLabel<platform::Text>("Placeholder", area->transform(), std::move(placeholder),
                                            kFactoryFieldTextSize, TextDim, platform::TextAnchor::MiddleLeft,
                                            FontStyle::Normal, platform::HorizontalWrapMode::Overflow);
  Fill(FactoryRectOf(*hint));
  auto* typed = FactoryLabel<platform::Text>("Text", area->transform(), "", kFactoryFieldTextSize, TextMain,
                                             platform::TextAnchor::MiddleLeft, FontStyle::Normal,
                                             platform::HorizontalWrapMode::Overflow);
  Fill(FactoryRectOf(*typed));
  // The field needs both labels: it shows the hint while it is empty and writes the entry into the
  // other.
  field->placeholder = hint;
  field->textComponent = typed;
  return field;
}

// Builds a vertical list and hands back two things: the scroll component as the result, and
// through content the rectangle under which the caller puts the rows. Whatever content pointed to
// before is overwritten.
platform::ScrollRect* VEXA_FeatureLabUIFactory::Scroll(std::string name, platform::Transform& parent,
                                                       platform::RectTransform*& content) {
  platform::RectTransform* rect = Rect(std::move(name), parent);
  auto* scroll = rect->gameObject().AddComponent<platform::ScrollRect>();
  scroll->horizontal = false;
  scroll->vertical = true;
  scroll->movementType = platform::ScrollRect::MovementType::Clamped;
  scroll->scrollSensitivity = kFactoryScrollSensitivity;

  // The image gives the pointer something to hit in the gaps between rows, so dragging and the
  // wheel work there too.
  platform::Image* viewport = Panel("Viewport", rect->transform(), kFactoryViewportBg);
  platform::RectTransform& viewRect = FactoryRectOf(*viewport);
  Fill(viewRect);
  viewport->gameObject().AddComponent<platform::RectMask2D>();

  content = Rect("Content", viewport->transform());
  // Stretched across the viewport's width and pinned to its top edge with the pivot at the top, so
  // added rows make the content grow downward and the first row stays in place.
  content->SetLayout({0.0f, 1.0f}, {1.0f, 1.0f}, {0.5f, 1.0f}, {}, {});
  // The fitter takes the height from what a layout group on the same object reports. Scroll adds
  // none, so the caller puts one on content, for instance with VLayout.
  content->gameObject().AddComponent<platform::ContentSizeFitter>()->verticalFit =
      platform::ContentSizeFitter::FitMode::PreferredSize;

  scroll->viewport = &viewRect;
  scroll->content = content;
  return scroll;
}

// Stacks the children of rect at full width, with the same padding on all four sides. With
// controlChildHeight the group sets each child's height from its layout values; without it the
// children keep the heights they were given.
platform::VerticalLayoutGroup* VEXA_FeatureLabUIFactory::VLayout(platform::RectTransform& rect, float spacing,
                                                                 int padding, bool controlChildHeight) {
  auto* group = rect.gameObject().AddComponent<platform::VerticalLayoutGroup>();
  group->spacing = spacing;
  const auto pad = static_cast<float>(padding);
  group->padding = platform::RectOffset{pad, pad, pad, pad};
  group->childControlWidth = true;
  group->childForceExpandWidth = true;
  group->childControlHeight = controlChildHeight;
  // Spare height stays empty below the children instead of being shared out among them.
  group->childForceExpandHeight = false;
  return group;
}

// Zero offsets on fully stretched anchors make the rectangle follow its parent's size from then
// on.
void VEXA_FeatureLabUIFactory::Fill(platform::RectTransform& rect) {
  SetAnchors(rect, {0.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {0.0f, 0.0f});
}

// Offsets are distances from the anchors, not from the parent's centre. Where both anchors share a
// height, the offsets alone give the size: the slider's bar, anchored at 0.5 with offsets -3 and
// 3, is 6 high.
void VEXA_FeatureLabUIFactory::SetAnchors(platform::RectTransform& rect, platform::Vector2 anchorMin,
                                          platform::Vector2 anchorMax, platform::Vector2 offsetMin,
                                          platform::Vector2 offsetMax) {
  rect.SetAnchorMin(anchorMin);
  rect.SetAnchorMax(anchorMax);
  rect.SetOffsetMin(offsetMin);
  rect.SetOffsetMax(offsetMax);
}

platform::Toggle* VEXA_FeatureLabUIFactory::Pill(std::string name, platform::Transform& parent) {
  platform::RectTransform* rect = Rect(std::move(name), parent);
  // A fixed size, unlike the other controls here, whose rectangles are left for the caller to
  // size.
  rect->SetSizeDelta(kFactoryPillSize);
  auto* toggle = rect->gameObject().AddComponent<platform::Toggle>();

  platform::Image* track = Panel("Track", rect->transform(), kFactoryPillTrack);
  Fill(FactoryRectOf(*track));
  platform::Image* knob = Panel("Knob", rect->transform(), Accent);
  // The anchor is the middle of the track's right edge, so KnobXOn is measured from there and the
  // knob begins in its on position.
  FactoryRectOf(*knob).SetLayout({1.0f, 0.5f}, {1.0f, 0.5f}, {0.5f, 0.5f}, {VEXA_FeatureLabPillVisual::KnobXOn, 0.0f},
                          kFactoryKnobSize);

  // The track shows the control's tint; the switch has no check mark of its
  // own, the knob and colours are the visual's.
  toggle->targetGraphic = track;
  NoNavigation(toggle);
  // Bound last, because the visual is given the finished switch, track and knob together.
  rect->gameObject().AddComponent<VEXA_FeatureLabPillVisual>()->Bind(toggle, track, knob);
  return toggle;
}

// The value range is left at the component's defaults; the caller sets the limits for its entry.
platform::Slider* VEXA_FeatureLabUIFactory::HSlider(std::string name, platform::Transform& parent) {
  platform::RectTransform* rect = Rect(std::move(name), parent);
  auto* slider = rect->gameObject().AddComponent<platform::Slider>();

  const platform::Vector2 barMin{0.0f, 0.5f}, barMax{1.0f, 0.5f};
  const platform::Vector2 barOffsetMin{0.0f, -kFactorySliderBarHalfHeight};
  const platform::Vector2 barOffsetMax{0.0f, kFactorySliderBarHalfHeight};
  platform::Image* background = Panel("Background", rect->transform(), kFactorySliderBg);
  SetAnchors(FactoryRectOf(*background), barMin, barMax, barOffsetMin, barOffsetMax);

  platform::RectTransform* fillArea = Rect("Fill Area", rect->transform());
  SetAnchors(*fillArea, barMin, barMax, barOffsetMin, barOffsetMax);
  // Starts out covering the whole fill area. Once it is the slider's fill rectangle, its right
  // edge follows the value.
  platform::Image* fill = Panel("Fill", fillArea->transform(), Accent);
  Fill(FactoryRectOf(*fill));

  platform::RectTransform* slideArea = Rect("Handle Slide Area", rect->transform());
  // The area spans the full width and the handle is centred on its anchor, so at either end of the
  // range half of the handle, 9 units, reaches past the slider's edge.
  Fill(*slideArea);
  platform::Image* handle = Panel("Handle", slideArea->transform(), platform::Color::white());
  // The slider moves the handle's anchors to its value; it spans the area's height.
  FactoryRectOf(*handle).SetLayout({0.0f, 0.0f}, {0.0f, 1.0f}, {0.5f, 0.5f}, {}, {kFactoryHandleWidth, 0.0f});

  slider->targetGraphic = handle;
  // Both rectangles must be assigned before the value is written below, or that write has nothing
  // to place.
  slider->fillRect = &FactoryRectOf(*fill);
  slider->handleRect = &FactoryRectOf(*handle);
  slider->direction = platform::Slider::Direction::LeftToRight;
  NoNavigation(slider);
  // Places the fill and the handle for the present value.
  slider->SetValueWithoutNotify(slider->value());
  return slider;
}

}  // namespace QuorvaneGames
