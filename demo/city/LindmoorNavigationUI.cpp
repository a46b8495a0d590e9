/*
 * Builds the whole map screen in code once, then mirrors the state of the LindmoorNavigation on
 * the same object into it every LateUpdate. Control runs in a circle: a click only calls that
 * component, and the next LateUpdate reads the open, selected and tracked state back and shows it.
 * Start has to resolve the navigation first, then build, then fill and arrange, because the later
 * steps use the references the build stores in the shared state. Positions and visibility follow
 * every frame, while the distance texts are rewritten only once per readout period.
 */
#include "vexa/demo/city/LindmoorNavigationUI.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/city/LindmoorNavigation.h"
#include "vexa/featurelab/VEXA_FeatureLabUIFactory.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/canvas.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/platform/ui/layout_element.h"
#include "vexa/platform/ui/layout_group.h"
#include "vexa/platform/ui/rect_transform.h"
#include "vexa/platform/ui/widgets.h"
#include "vexa/ui/VEXA_UI_Informer.h"

namespace QuorvaneGames::Lindmoor {

using Kit = VEXA_FeatureLabUIFactory;
using platform::Color;
using platform::RectTransform;
using platform::TextAnchor;
using platform::Vector2;
using platform::Vector3;

namespace {

// The object must already carry a RectTransform; the pointer is dereferenced without a test.
RectTransform& NavUIRectOf(const platform::Component& component) {
  return *component.gameObject().GetComponent<RectTransform>();
}

// Anchors and pivot at the parent's top-left corner; x and y count right and down from it.
void NavUIPlace(RectTransform& rect, float x, float y, float w, float h) {
  // Anchored y grows upward, so y is negated: a call with 28 and 17 puts the corner 28 right of
  // and 17 below the parent's top-left corner.
  rect.SetLayout({0.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 1.0f}, {x, -y}, {w, h});
}

// The text is found by the child name "Label", so renaming that child would make this return
// nullptr. Callers test for that and then leave the text as it is.
platform::RichText* NavUIButtonLabel(const platform::Button& button) {
  platform::Transform* label = button.transform().Find("Label");
  return label != nullptr ? label->gameObject().GetComponent<platform::RichText>() : nullptr;
}

// Exact comparison is enough here because the colour tested is passed on unchanged from a
// constant, not computed.
bool NavUISameColour(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Whole metres, halves to the even neighbour.
long NavUIMetres(float metres) { return std::lrint(metres); }

// Replaces the first "{0:0}" of the format with the rounded metres; the 5 skipped below is the
// length of that placeholder. "{0:0} m" with 12.5 gives "12 m", with 13.5 "14 m". A format without
// the placeholder is copied whole. The output must be a different string from the format, since it
// is overwritten before the format's tail is read.
void NavUIFill(std::string& out, const std::string& format, float metres) {
  const std::string::size_type at = format.find("{0:0}");
  out.assign(format, 0, at);
  if (at == std::string::npos) return;
  char digits[24];
  std::snprintf(digits, sizeof digits, "%ld", NavUIMetres(metres));
  out += digits;
  out.append(format, at + 5, std::string::npos);
}

}  // namespace

LindmoorNavigationUI::LindmoorNavigationUI() = default;
LindmoorNavigationUI::LindmoorNavigationUI(const LindmoorNavigationUI& other) = default;
LindmoorNavigationUI::~LindmoorNavigationUI() = default;

// Gives nullptr until Build has stored the canvas object.
platform::Canvas* LindmoorNavigationUI::canvas() const {
  platform::GameObject* object = state_->canvasObject.get();
  return object != nullptr ? object->GetComponent<platform::Canvas>() : nullptr;
}

// Without a sprite texture the factory's plain panel stays. Sliced drawing keeps the sprite's
// borders at their own size, so Layout can stretch a card without distorting its corners.
platform::Image* LindmoorNavigationUI::Card(const char* name, platform::Transform& parent, Color colour) const {
  platform::Image* card = Kit::Panel(name, parent, colour);
  if (panelSprite.texture != nullptr) {
    card->sprite = panelSprite;
    card->type = platform::Image::Type::Sliced;
  }
  return card;
}

// The factory's font stays in place when no font is set on the component.
platform::RichText* LindmoorNavigationUI::Label(const char* name, platform::Transform& parent, std::string text,
                                                int size, Color colour, TextAnchor alignment) const {
  platform::RichText* label = Kit::Text(name, parent, std::move(text), size, colour, alignment, Kit::FontStyle::Normal);
  if (font != nullptr) label->font = font;
  return label;
}

platform::Button* LindmoorNavigationUI::Button(const char* name, platform::Transform& parent, std::string text,
                                               Color colour, int size) const {
  platform::Button* button = Kit::TextButton(name, parent, std::move(text), colour, Color::white(), size);
  if (panelSprite.texture != nullptr) {
    if (auto* image = button->gameObject().GetComponent<platform::Image>()) {
      image->sprite = panelSprite;
      image->type = platform::Image::Type::Sliced;
    }
  }
  if (platform::RichText* label = NavUIButtonLabel(*button)) {
    if (font != nullptr) label->font = font;
    // The factory was given white text, which is swapped for the dark background colour on an
    // accent button. ShowSelection uses the same pairing for a selected row or pin.
    if (NavUISameColour(colour, Accent)) label->color = Background;
  }
  return button;
}

void LindmoorNavigationUI::Start() {
  State& s = *state_;
  s.nav = platform::Ref<LindmoorNavigation>(gameObject().GetComponent<LindmoorNavigation>());
  Build();
  // The flag records that the handler was added, so OnDestroy removes it only in that case.
  if (platform::Button* button = testPanelButton.get()) {
    button->onClick.Subscribe(this, &LindmoorNavigationUI::OpenMapClicked);
    s.subscribedButton = true;
  }
  // Collects the signs that LateUpdate turns to the camera, inactive objects included. A text
  // without a canvas, or on a canvas that is not in world space, is left out. The list is filled
  // once, so a sign added later would not turn.
  std::vector<platform::Text*> texts;
  gameObject().GetComponentsInChildren(texts, true);
  for (platform::Text* text : texts)
    if (text->canvas() != nullptr && text->canvas()->isWorldSpace())
      s.entranceSigns.push_back(platform::Ref<platform::Text>(text));
  // LateUpdate repeats these two only when the selection, the canvas size or the safe area
  // changes, so the first fill happens here.
  ShowSelection();
  Layout();
}

// The safe area holds two separate groups: the overlay with the map frame, and beside it the
// destination marker and card. The latter must not be children of the overlay, because they show
// exactly while it is hidden. Rail, map panel, details card and the two action buttons get their
// final rectangles from Layout.
void LindmoorNavigationUI::Build() {
  State& s = *state_;
  LindmoorNavigation* nav = s.nav.get();

  platform::GameObject* root = platform::GameObject::Create("Test Areas Canvas", &transform());
  root->SetLayer(Kit::InterfaceLayer);
  auto* canvas = root->AddComponent<platform::Canvas>();
  canvas->sortingOrder = kSortingOrder;
  auto* scaler = root->AddComponent<platform::CanvasScaler>();
  // Canvas units differ from screen pixels from here on: a 3840 by 2160 screen still gives a
  // canvas of 1920 by 1080 units. Layout and UpdateMarker convert between the two.
  scaler->uiScaleMode = platform::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1920.0f, 1080.0f};
  scaler->matchWidthOrHeight = 0.5f;
  RectTransform* rootRect = root->GetComponent<RectTransform>();
  if (rootRect == nullptr) rootRect = root->AddComponent<RectTransform>();
  s.canvasObject = platform::Ref<platform::GameObject>(root);
  s.canvasRoot = platform::Ref<RectTransform>(rootRect);

  // Messages show above the map: the popup's own panel (the canvas group's
  // object) is raised, not the whole canvas the informer may sit on.
  if (VEXA_UI_Informer* informer = VEXA_UI_Informer::Instance(); informer != nullptr && informer->cGroup) {
    platform::GameObject& panel = informer->cGroup->gameObject();
    platform::Canvas* popup = panel.GetComponent<platform::Canvas>();
    // Whether the canvas was added here decides how OnDestroy undoes the change: an added one is
    // destroyed, an existing one gets its saved sorting back.
    if (popup == nullptr) {
      popup = panel.AddComponent<platform::Canvas>();
      s.addedInformerCanvas = true;
    }
    s.informerCanvas = platform::Ref<platform::Canvas>(popup);
    // Both values must be read before the lines below overwrite them. The override makes the
    // nested canvas sort by its own order instead of its parent's, and one above the map's order
    // puts it in front.
    s.savedInformerSorting = popup->overrideSorting;
    s.savedInformerOrder = popup->sortingOrder;
    popup->overrideSorting = true;
    popup->sortingOrder = kSortingOrder + 1;
  }

  RectTransform* safe = Kit::Rect("Safe Area", *root->GetComponent<platform::Transform>());
  Kit::Fill(*safe);
  s.safe = platform::Ref<RectTransform>(safe);

  platform::Image* modal = Kit::Panel("Map Overlay", safe->transform(), Color(0.0f, 0.02f, 0.035f, 0.8f));
  Kit::Fill(NavUIRectOf(*modal));
  s.modal = platform::Ref<RectTransform>(&NavUIRectOf(*modal));

  RectTransform& frame = NavUIRectOf(*Card("Map Frame", modal->transform(), Background));
  // The size is provisional, as Layout sets it to fit the screen. Anchors and pivot in the middle
  // keep the frame centred whatever size it gets.
  frame.SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {1000.0f, 700.0f});
  s.frame = platform::Ref<RectTransform>(&frame);

  platform::RichText* heading = Label("Heading", frame.transform(), "VEXA 2 / LINDMOOR\n<size=32><b>TEST AREAS</b></size>",
                                      16, Accent, TextAnchor::UpperLeft);
  NavUIPlace(NavUIRectOf(*heading), 28.0f, 17.0f, 560.0f, 78.0f);

  platform::Button* close = Button("Close", frame.transform(), "X", Panel, 18);
  // Anchored to the frame's top-right corner, so the button follows a change of width without a
  // line in Layout.
  NavUIRectOf(*close).SetLayout({1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}, {-18.0f, -18.0f}, {48.0f, 48.0f});
  close->onClick.Subscribe(this, &LindmoorNavigationUI::CloseClicked);

  RectTransform& rail = NavUIRectOf(*Card("Locations", frame.transform(), Panel));
  s.rail = platform::Ref<RectTransform>(&rail);
  RectTransform* content = nullptr;
  platform::ScrollRect* list = Kit::Scroll("Locations List", rail.transform(), content);
  Kit::Fill(NavUIRectOf(*list));
  s.list = platform::Ref<platform::ScrollRect>(list);
  Kit::VLayout(*content, 5.0f, 10, true);
  // Makes the content as tall as its rows ask for, 56 units each plus the layout's spacing, so the
  // list can scroll once it outgrows the rail.
  auto* fitter = content->gameObject().AddComponent<platform::ContentSizeFitter>();
  fitter->verticalFit = platform::ContentSizeFitter::FitMode::PreferredSize;

  RectTransform* mapPanel = Kit::Rect("Map Area", frame.transform());
  s.mapPanel = platform::Ref<RectTransform>(mapPanel);
  RectTransform* map = Kit::Rect("Map", mapPanel->transform());
  Kit::Fill(*map);
  auto* aspect = map->gameObject().AddComponent<platform::AspectRatioFitter>();
  // The map keeps the proportions of the world area inside whatever panel Layout gives it. Pins
  // and arrow are anchored by fractions of this rectangle, so they stay aligned with the picture.
  aspect->aspectMode = platform::AspectRatioFitter::AspectMode::FitInParent;
  if (nav != nullptr) {
    const float spanX = nav->mapBounds.z - nav->mapBounds.x, spanZ = nav->mapBounds.w - nav->mapBounds.y;
    // The default bounds span 1500 by 1100 m, a ratio of about 1.36. A span of zero or less leaves
    // the fitter's own ratio and avoids a division by zero.
    if (spanX > 0.0f && spanZ > 0.0f) aspect->aspectRatio = spanX / spanZ;
  }
  auto* picture = map->gameObject().AddComponent<platform::RawImage>();
  picture->texture = nav != nullptr ? nav->mapTexture.get() : nullptr;
  picture->raycastTarget = false;
  s.map = platform::Ref<RectTransform>(map);

  // Rows and pins are appended in the order of the destinations, so one index addresses all three
  // lists; ShowSelection depends on that. They are made once, so the destination list has to keep
  // its length and order afterwards.
  const std::size_t count = nav != nullptr ? nav->destinations.size() : 0;
  for (std::size_t i = 0; i < count; ++i) {
    const LindmoorNavigation::Destination& d = nav->destinations[i];
    char number[16];
    std::snprintf(number, sizeof number, "%02d", d.number);
    std::string text = std::string(number) + "   " + d.title;
    if (!d.available) text += "\n     COMING LATER";
    platform::Button* row = Button(("Location " + std::to_string(d.number)).c_str(), content->transform(), text,
                                   Background, 17);
    row->gameObject().AddComponent<platform::LayoutElement>()->preferredHeight = 56.0f;
    if (platform::RichText* label = NavUIButtonLabel(*row)) {
      label->alignment = TextAnchor::MiddleLeft;
      label->margin = {10.0f, 0.0f, 6.0f, 0.0f};
    }
    // The click handler takes no argument, so each row and pin carries its own small component
    // that remembers the index.
    auto* rowPick = row->gameObject().AddComponent<LindmoorNavigationPick>();
    rowPick->ui = platform::Ref<LindmoorNavigationUI>(this);
    rowPick->index = static_cast<int>(i);
    row->onClick.Subscribe(rowPick, &LindmoorNavigationPick::Clicked);
    s.rows.push_back(platform::Ref<platform::Button>(row));

    platform::Button* pin = Button(("Map Pin " + std::to_string(d.number)).c_str(), map->transform(),
                                   std::to_string(d.number), d.available ? Panel : Planned, 20);
    const Vector2 at = nav->WorldToMap(d.entrance);
    // Both anchors sit on the map fraction, so a resized map moves the pin by itself. With the
    // default bounds an entrance at x 50, z 100 gives 750/1500 = 0.5 and 550/1100 = 0.5, the
    // centre. An entrance outside the bounds is clamped onto the border.
    NavUIRectOf(*pin).SetLayout(at, at, {0.5f, 0.5f}, {0.0f, 0.0f}, {42.0f, 42.0f});
    auto* pinPick = pin->gameObject().AddComponent<LindmoorNavigationPick>();
    pinPick->ui = platform::Ref<LindmoorNavigationUI>(this);
    pinPick->index = static_cast<int>(i);
    pin->onClick.Subscribe(pinPick, &LindmoorNavigationPick::Clicked);
    s.pins.push_back(platform::Ref<platform::Button>(pin));
  }

  // Created after the pins, so it is drawn over them. The glyph points up, towards larger z on the
  // map, until LateUpdate rotates it.
  platform::RichText* arrow = Label("Player", map->transform(), "\u25B2", 24, Color(0.6f, 0.82f, 1.0f, 1.0f),
                                    TextAnchor::MiddleCenter);
  NavUIRectOf(*arrow).SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {32.0f, 32.0f});
  s.playerArrow = platform::Ref<RectTransform>(&NavUIRectOf(*arrow));

  platform::Image* detailsCard = Card("Selected Location", frame.transform(), Panel);
  platform::Transform& details = detailsCard->transform();
  s.details = platform::Ref<RectTransform>(&NavUIRectOf(*detailsCard));
  auto place = [](platform::Component& c, float x, float y, float w, float h) { NavUIPlace(NavUIRectOf(c), x, y, w, h); };
  s.eyebrow = platform::Ref<platform::RichText>(Label("Eyebrow", details, "SELECTED AREA", 14, Dim, TextAnchor::UpperLeft));
  // This rectangle is final, since Layout only shows or hides the eyebrow. The ones given to the
  // five texts below are starting values that Layout replaces, except that the tip keeps its last
  // one while hidden.
  place(*s.eyebrow, 20.0f, 18.0f, 240.0f, 30.0f);
  s.title = platform::Ref<platform::RichText>(Label("Title", details, "", 29, Color::white(), TextAnchor::UpperLeft));
  s.title->bold = true;
  place(*s.title, 20.0f, 62.0f, 255.0f, 80.0f);
  s.distance = platform::Ref<platform::RichText>(Label("Distance", details, "", 16, Dim, TextAnchor::UpperLeft));
  place(*s.distance, 20.0f, 143.0f, 250.0f, 27.0f);
  s.status = platform::Ref<platform::RichText>(Label("Status", details, "", 14, Accent, TextAnchor::UpperLeft));
  place(*s.status, 20.0f, 182.0f, 250.0f, 45.0f);
  s.description =
      platform::Ref<platform::RichText>(Label("Description", details, "", 19, Color::white(), TextAnchor::UpperLeft));
  place(*s.description, 20.0f, 235.0f, 250.0f, 105.0f);
  s.tip = platform::Ref<platform::RichText>(Label("Tip", details, "", 17, Dim, TextAnchor::UpperLeft));
  place(*s.tip, 20.0f, 355.0f, 250.0f, 180.0f);
  platform::Button* track = Button("Set Destination", details, "SET DESTINATION", Accent, 17);
  track->onClick.Subscribe(this, &LindmoorNavigationUI::SetDestinationClicked);
  s.track = platform::Ref<platform::Button>(track);
  platform::Button* travel = Button("Travel Here", details, "TRAVEL HERE", Background, 17);
  travel->onClick.Subscribe(this, &LindmoorNavigationUI::TravelClicked);
  s.travel = platform::Ref<platform::Button>(travel);

  // A point without size, anchored at the centre of the safe area; UpdateMarker therefore works in
  // offsets from that centre. Icon and label hang from it and move along.
  RectTransform* marker = Kit::Rect("Destination Marker", safe->transform());
  marker->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {0.0f, 0.0f});
  s.marker = platform::Ref<RectTransform>(marker);
  // Takes a top-left corner relative to the parent's centre, y counting down, and converts it for
  // a centred pivot. The icon's -24, 0, 48, 44 becomes a centre at (0, -22), so it can rotate in
  // place.
  auto placeCentred = [](platform::Component& c, float x, float y, float w, float h) {
    NavUIRectOf(c).SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {x + w * 0.5f, -(y + h * 0.5f)}, {w, h});
  };
  s.markerIcon =
      platform::Ref<platform::RichText>(Label("Icon", marker->transform(), ">", 30, Accent, TextAnchor::MiddleCenter));
  placeCentred(*s.markerIcon, -24.0f, 0.0f, 48.0f, 44.0f);
  s.markerText = platform::Ref<platform::RichText>(
      Label("Label", marker->transform(), "", 18, Color::white(), TextAnchor::MiddleCenter));
  placeCentred(*s.markerText, -160.0f, 45.0f, 320.0f, 65.0f);

  platform::Image* targetCard = Card("Active Destination", safe->transform(), Background);
  NavUIRectOf(*targetCard).SetLayout({0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {28.0f, 35.0f}, {380.0f, 74.0f});
  s.targetCard = platform::Ref<RectTransform>(&NavUIRectOf(*targetCard));
  s.targetText = platform::Ref<platform::RichText>(
      Label("Target", targetCard->transform(), "", 18, Color::white(), TextAnchor::UpperLeft));
  place(*s.targetText, 15.0f, 10.0f, 280.0f, 58.0f);
  platform::Button* cancel = Button("Cancel", targetCard->transform(), "X", Panel, 18);
  place(*cancel, 315.0f, 13.0f, 48.0f, 48.0f);
  cancel->onClick.Subscribe(this, &LindmoorNavigationUI::CancelClicked);

  modal->gameObject().SetActive(false);
  // ShowSelection does nothing until this is set, as it writes to the widgets made above.
  s.built = true;
}

// Fits the frame and its parts to the current canvas and safe area, in one of three arrangements
// chosen by frame width. It also records both sizes, which LateUpdate compares to decide on the
// next call. Build must have run.
void LindmoorNavigationUI::Layout() {
  State& s = *state_;
  RectTransform* root = s.canvasRoot.get();
  RectTransform* safe = s.safe.get();
  if (root == nullptr || safe == nullptr) return;
  const float screenW = static_cast<float>(platform::Screen::width());
  const float screenH = static_cast<float>(platform::Screen::height());
  const platform::Rect area = platform::Screen::safeArea();
  s.lastSize = root->rect().size();
  s.lastSafe = area;
  // Pixels become fractions of the screen: a safe area from 100 to 2300 on a 2400 pixel wide
  // screen gives anchors of about 0.042 and 0.958. The offsets are then zeroed so the rectangle
  // matches its anchors exactly.
  safe->SetAnchors({area.x() / screenW, area.y() / screenH},
                   {(area.x() + area.width()) / screenW, (area.y() + area.height()) / screenH});
  safe->SetOffsetMin({0.0f, 0.0f});
  safe->SetOffsetMax({0.0f, 0.0f});

  // The safe area in canvas units. A full 1920 by 1080 canvas gives a frame W of min(1888, 1540) =
  // 1540, H of min(1040, 880) = 880 and a column height L of 770.
  const float safeW = s.lastSize.x * area.width() / screenW;
  const float safeH = s.lastSize.y * area.height() / screenH;
  const float W = std::min(safeW - 32.0f, 1540.0f);
  const float H = std::min(safeH - 40.0f, 880.0f);
  const float L = H - 110.0f;
  s.frame->SetSizeDelta({W, H});
  float dw = 0.0f, dh = 0.0f;
  if (W >= 1050.0f) {
    // At W 1540 the rail covers 14 to 266, the map 284 to 1216 and the details 1236 to 1526,
    // leaving 14 at the right edge. The last call also stores the details size for the inner
    // layout below.
    NavUIPlace(*s.rail, 14.0f, 95.0f, 252.0f, L);
    NavUIPlace(*s.mapPanel, 284.0f, 105.0f, W - 608.0f, H - 135.0f);
    NavUIPlace(*s.details, W - 304.0f, 95.0f, dw = 290.0f, dh = L);
  } else if (W > 740.0f) {
    // The same three columns with narrower sides: at W 900 the map covers 246 to 599 and the
    // details 613 to 888.
    NavUIPlace(*s.rail, 12.0f, 95.0f, 220.0f, L);
    NavUIPlace(*s.mapPanel, 246.0f, 100.0f, W - 547.0f, H - 125.0f);
    NavUIPlace(*s.details, W - 287.0f, 95.0f, dw = 275.0f, dh = L);
  } else {
    // Too narrow for three columns, so the details move below the map and share its width. At H
    // 700, L is 590: the map runs from 92 to 345.7 and the details from 353.7 to 690.
    NavUIPlace(*s.rail, 12.0f, 92.0f, 190.0f, H - 104.0f);
    NavUIPlace(*s.mapPanel, 214.0f, 92.0f, W - 226.0f, 0.43f * L);
    NavUIPlace(*s.details, 214.0f, 0.43f * L + 100.0f, dw = W - 226.0f, dh = 0.57f * L);
  }

  // A low details card drops the eyebrow and the tip and packs the rest. In the example of the
  // narrow arrangement the card is 336.3 high: the description ends at 203 and the first button
  // starts at 222.3.
  const bool compact = dh < 520.0f;
  s.eyebrow->gameObject().SetActive(!compact);
  s.tip->gameObject().SetActive(!compact);
  if (compact) {
    NavUIPlace(NavUIRectOf(*s.title), 15.0f, 12.0f, dw - 30.0f, 53.0f);
    s.title->fontSize = 23.0f;
    NavUIPlace(NavUIRectOf(*s.distance), 15.0f, 68.0f, dw - 30.0f, 25.0f);
    NavUIPlace(NavUIRectOf(*s.status), 15.0f, 96.0f, dw - 30.0f, 30.0f);
    NavUIPlace(NavUIRectOf(*s.description), 15.0f, 133.0f, dw - 30.0f, 70.0f);
  } else {
    NavUIPlace(NavUIRectOf(*s.title), 20.0f, 62.0f, dw - 40.0f, 70.0f);
    // Both branches set the font size, because a resize can switch from either one to the other.
    s.title->fontSize = 29.0f;
    NavUIPlace(NavUIRectOf(*s.distance), 20.0f, 143.0f, dw - 40.0f, 27.0f);
    NavUIPlace(NavUIRectOf(*s.status), 20.0f, 182.0f, dw - 40.0f, 45.0f);
    NavUIPlace(NavUIRectOf(*s.description), 20.0f, 235.0f, dw - 40.0f, std::max(65.0f, 0.17f * dh));
    NavUIPlace(NavUIRectOf(*s.tip), 20.0f, 355.0f, dw - 40.0f, std::max(65.0f, dh - 470.0f));
  }
  // The buttons are measured from the card's bottom edge, so they stay there at any height: 9
  // units between them and 13 below the lower one.
  NavUIPlace(NavUIRectOf(*s.track), 18.0f, dh - 114.0f, dw - 36.0f, 46.0f);
  NavUIPlace(NavUIRectOf(*s.travel), 18.0f, dh - 59.0f, dw - 36.0f, 46.0f);
}

// Copies the selected destination into the details card and repaints the list and the pins. The
// distance is not written here; it follows at the next readout in LateUpdate.
void LindmoorNavigationUI::ShowSelection() {
  State& s = *state_;
  LindmoorNavigation* nav = s.nav.get();
  if (nav == nullptr || nav->destinations.empty() || !s.built) return;
  // Stored before the range test, so an index out of range is not tried again every frame; the
  // card then keeps its previous content.
  s.selection = nav->SelectedIndex();
  if (s.selection < 0 || s.selection >= static_cast<int>(nav->destinations.size())) return;
  const LindmoorNavigation::Destination& d = nav->destinations[static_cast<std::size_t>(s.selection)];
  s.title->text = d.title;
  s.description->text = d.description;
  s.tip->text = "TRY THIS\n\n" + d.tip;
  s.status->text = d.available ? "EXISTING LOCATION" : "LOCATION CONFIRMED\nCOMING LATER";
  s.status->color = d.available ? Accent : Planned;
  // An unavailable destination can still be selected and read, but neither tracked nor travelled
  // to from here.
  s.track->interactable = d.available;
  s.travel->interactable = d.available;
  // Every row and pin is repainted, so the previous selection loses its highlight without having
  // to be remembered. On a pin, being selected takes precedence over being unavailable.
  for (std::size_t i = 0; i < s.rows.size(); ++i) {
    const bool selected = static_cast<int>(i) == s.selection;
    const bool available = nav->destinations[i].available;
    if (platform::Button* row = s.rows[i].get()) {
      row->gameObject().GetComponent<platform::Image>()->color = selected ? Accent : Background;
      if (platform::RichText* label = NavUIButtonLabel(*row)) label->color = selected ? Background : Color::white();
    }
    if (platform::Button* pin = s.pins[i].get()) {
      pin->gameObject().GetComponent<platform::Image>()->color = selected ? Accent : available ? Panel : Planned;
      if (platform::RichText* label = NavUIButtonLabel(*pin)) label->color = selected ? Background : Color::white();
    }
  }
}

// Only passes the index on. The colours change once LateUpdate finds that the selected index
// differs from the one last shown.
void LindmoorNavigationUI::Pick(int index) {
  if (LindmoorNavigation* nav = state_->nav.get()) nav->SelectDestination(index);
}

void LindmoorNavigationUI::OpenMapClicked() {
  if (LindmoorNavigation* nav = state_->nav.get()) nav->OpenMap();
}

void LindmoorNavigationUI::CloseClicked() {
  if (LindmoorNavigation* nav = state_->nav.get()) nav->CloseMap();
}

void LindmoorNavigationUI::SetDestinationClicked() {
  if (LindmoorNavigation* nav = state_->nav.get()) nav->SetDestination(nav->SelectedIndex());
}

// A refused travel sends its reason to the message popup, which Build raised above the map so the
// text is readable while the map is open. An empty reason shows nothing.
void LindmoorNavigationUI::TravelClicked() {
  LindmoorNavigation* nav = state_->nav.get();
  if (nav == nullptr) return;
  std::string reason;
  if (!nav->TryTravel(nav->SelectedIndex(), reason) && !reason.empty()) VEXA_Events::Event_OnVEXAUIInformer(reason);
}

// Tracking ends with the index at -1, which makes LateUpdate hide the marker and this card.
void LindmoorNavigationUI::CancelClicked() {
  if (LindmoorNavigation* nav = state_->nav.get()) nav->CancelDestination();
}

void LindmoorNavigationUI::LateUpdate() {
  State& s = *state_;
  LindmoorNavigation* nav = s.nav.get();
  platform::GameObject* root = s.canvasObject.get();
  if (nav == nullptr || root == nullptr) return;
  // A disabled navigation takes the whole canvas and the test-panel button off the screen, while
  // this component keeps checking for its return.
  const bool live = nav->isActiveAndEnabled();
  if (platform::Button* button = testPanelButton.get())
    button->gameObject().SetActive(live && !nav->IsOpen() && !nav->ScreenBusy());
  if (!live) {
    root->SetActive(false);
    return;
  }

  platform::Camera* camera = platform::Camera::main();
  // Kept for UpdateMarker, which runs later in this same call. It may be null, and then the signs
  // keep their rotation and the marker its position.
  s.drivingCamera = platform::Ref<platform::Camera>(camera);
  if (camera != nullptr) {
    const platform::Quaternion facing = camera->transform().rotation();
    // The signs copy the camera's rotation instead of aiming at its position, so they stay
    // parallel to the screen and read the right way round.
    for (const platform::Ref<platform::Text>& sign : s.entranceSigns)
      if (platform::Text* text = sign.get()) text->transform().SetRotation(facing);
  }

  // Needed each time, since OnDisable or a frame with disabled navigation may have switched the
  // canvas off.
  root->SetActive(true);
  const platform::Rect area = platform::Screen::safeArea();
  const Vector2 size = s.canvasRoot->rect().size();
  // Canvas size changes below about 0.00001 units are ignored, while the safe area has to match
  // exactly.
  if ((size - s.lastSize).sqrMagnitude() >= 1e-10f || !(area == s.lastSafe)) Layout();
  s.modal->gameObject().SetActive(nav->IsOpen());
  if (nav->SelectedIndex() != s.selection) ShowSelection();

  VEXA_CarController* player = nav->Player();
  const bool hasPlayer = player != nullptr && player->gameObject().activeInHierarchy();
  s.playerArrow->gameObject().SetActive(hasPlayer);
  if (hasPlayer) {
    const Vector2 at = nav->WorldToMap(player->transform().position());
    s.playerArrow->SetAnchors(at, at);
    s.playerArrow->SetAnchoredPosition({0.0f, 0.0f});
    // Heading grows clockwise seen from above, but rotation about z on the canvas grows
    // counter-clockwise, hence the minus: a heading of 90 becomes -90 and the arrow points right.
    s.playerArrow->SetLocalRotation(
        platform::Quaternion::Euler(0.0f, 0.0f, -player->transform().eulerAngles().y));
  }

  // Only the lower bound of the tracked index is tested here; UpdateMarker tests the upper one.
  const bool tracking = !nav->IsOpen() && hasPlayer && !nav->ScreenBusy() && nav->TrackedIndex() >= 0;
  s.marker->gameObject().SetActive(tracking);
  s.targetCard->gameObject().SetActive(tracking);

  // Unscaled, because the open map stops the clock. With scaled time the next readout would never
  // come due and the distance would freeze on the map.
  const float now = platform::Time::unscaledTime();
  const bool readout = now >= s.nextReadout && !nav->destinations.empty();
  if (readout) {
    s.nextReadout = now + kReadoutPeriod;
    if (!hasPlayer) {
      s.distance->text = "No active vehicle";
    } else {
      // Keeps the lookup inside the list whatever the selected index is. The upper limit is valid
      // because a readout requires a list that is not empty.
      const int index = std::clamp(nav->SelectedIndex(), 0, static_cast<int>(nav->destinations.size()) - 1);
      const float metres =
          Vector3::Distance(player->transform().position(), nav->destinations[static_cast<std::size_t>(index)].entrance);
      NavUIFill(s.scratch, "{0:0} m \u00B7 direct distance", metres);
      s.distance->text = s.scratch;
    }
    ++s.distanceWrites;
  }
  if (tracking) UpdateMarker(readout);
}

// Places the marker over the tracked entrance, or at the rim with an arrow towards it when it is
// out of view. The caller guarantees an index of at least 0 and a camera reference from this
// frame.
void LindmoorNavigationUI::UpdateMarker(bool readout) {
  State& s = *state_;
  LindmoorNavigation* nav = s.nav.get();
  platform::Camera* camera = s.drivingCamera.get();
  VEXA_CarController* player = nav->Player();
  const int index = nav->TrackedIndex();
  if (camera == nullptr || player == nullptr || index >= static_cast<int>(nav->destinations.size())) return;
  const LindmoorNavigation::Destination& d = nav->destinations[static_cast<std::size_t>(index)];

  // Aims 3 m above the entrance, so the marker floats over it.
  const Vector3 screen = camera->WorldToScreenPoint(d.entrance + Vector3(0.0f, 3.0f, 0.0f));
  const platform::Rect area = platform::Screen::safeArea();
  // Screen pixels per canvas unit, or 1 while the canvas has no width, to avoid dividing by zero.
  // At a scale of 2, a point 960 pixels right of the safe centre becomes 480 units.
  const float scale = s.canvasRoot->rect().width() > 0.0f
                          ? static_cast<float>(platform::Screen::width()) / s.canvasRoot->rect().width()
                          : 1.0f;
  Vector2 point{(screen.x - area.center().x) / scale, (screen.y - area.center().y) / scale};
  const bool behind = screen.z < 0.0f;
  // A point behind the camera projects mirrored through the centre, so it is flipped back to the
  // side the player has to turn to.
  if (behind) point = Vector2(-point.x, -point.y);
  const platform::Rect local = s.safe->rect();
  // The margins leave room for the label, which reaches 160 units to each side and 110 below the
  // marker. The inner max keeps the upper limit from falling under the lower one, which std::clamp
  // requires: with edges at -150 and 150 the limits 30 and -30 become 30 and 30.
  const Vector2 clamped{std::clamp(point.x, local.xMin() + 180.0f, std::max(local.xMin() + 180.0f, local.xMax() - 180.0f)),
                        std::clamp(point.y, local.yMin() + 170.0f, std::max(local.yMin() + 170.0f, local.yMax() - 120.0f))};
  // A point behind the camera counts as off screen even if its flipped position lies inside the
  // limits. Otherwise a shift of more than one unit decides.
  const bool edge = behind || (clamped - point).sqrMagnitude() > 1.0f;
  s.marker->SetAnchoredPosition(clamped);

  // The texts that depend on the destination are rebuilt only when it or the edge state changes.
  // The distance stays a placeholder in both formats and is filled in at each readout.
  if (index != s.markerIndex || edge != s.markerEdge) {
    s.markerIndex = index;
    s.markerEdge = edge;
    s.markerIcon->text = edge ? ">" : std::to_string(d.number);
    s.markerFormat = d.title + "\n{0:0} m";
    s.targetFormat = "DESTINATION\n" + d.title + " \u00B7 {0:0} m";
  }
  // The angle comes from the unclamped point, so the arrow shows the true direction from the
  // centre. The ">" points right at 0 degrees; a point at (0, 500) gives 90 and turns it up. The
  // number is kept upright.
  const float turn = edge ? std::atan2(point.y, point.x) * 57.29578f : 0.0f;
  NavUIRectOf(*s.markerIcon).SetLocalRotation(platform::Quaternion::Euler(0.0f, 0.0f, turn));
  if (readout) {
    const float metres = Vector3::Distance(player->transform().position(), d.entrance);
    NavUIFill(s.scratch, s.markerFormat, metres);
    s.markerText->text = s.scratch;
    NavUIFill(s.scratch, s.targetFormat, metres);
    s.targetText->text = s.scratch;
  }
}

// LateUpdate no longer runs once this component is disabled, so both are hidden here. It shows
// them again after enabling.
void LindmoorNavigationUI::OnDisable() {
  if (platform::Button* button = testPanelButton.get()) button->gameObject().SetActive(false);
  if (platform::GameObject* root = state_->canvasObject.get()) root->SetActive(false);
}

void LindmoorNavigationUI::OnDestroy() {
  State& s = *state_;
  if (s.subscribedButton) {
    if (platform::Button* button = testPanelButton.get())
      button->onClick.Unsubscribe(this, &LindmoorNavigationUI::OpenMapClicked);
    s.subscribedButton = false;
  }
  if (platform::GameObject* root = s.canvasObject.get()) platform::Destroy(root);
  // The popup panel belongs to the informer and can outlive this map, so the sorting changed in
  // Build has to be undone.
  if (platform::Canvas* popup = s.informerCanvas.get()) {
    if (s.addedInformerCanvas) {
      platform::Destroy(popup);
    } else {
      popup->overrideSorting = s.savedInformerSorting;
      popup->sortingOrder = s.savedInformerOrder;
    }
  }
  s.informerCanvas = {};
}

}  // namespace QuorvaneGames::Lindmoor
