/*
 * Builds the panel in code from the lab's catalog and keeps it in step with the vehicle. Start
 * makes the chrome and one row for each entry, then subscribes to the lab's rebind and tick events
 * and to the input manager's toggle event. A row control's event goes through a link component,
 * which finds the row by index and calls the panel's edit method; that writes through the entry's
 * binding. Refreshes run the other way, from binding to control, with the row's suppress flag up.
 * The parts share state_, whose expanded index marks the one open card.
 */
#include "vexa/featurelab/VEXA_FeatureLabUI.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <functional>

#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/drivers/input/VEXA_InputManager.h"
#include "vexa/featurelab/VEXA_FeatureLab.h"
#include "vexa/featurelab/VEXA_FeatureLabUIFactory.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/canvas.h"
#include "vexa/platform/ui/event_system.h"
#include "vexa/platform/ui/input_field.h"
#include "vexa/platform/ui/layout_element.h"
#include "vexa/platform/ui/layout_group.h"
#include "vexa/platform/ui/rect_transform.h"
#include "vexa/platform/ui/slider.h"

namespace QuorvaneGames {

namespace {

using LabKit = VEXA_FeatureLabUIFactory;
using platform::Color;
using platform::TextAnchor;
using platform::Vector2;

constexpr Color kLabUIOrange22{1.0f, 0.478f, 0.0f, 0.22f};  // the selected rail button
constexpr Color kLabUIOrange18{1.0f, 0.478f, 0.0f, 0.18f};  // "RESET ALL" and action buttons
constexpr Color kLabUIHeaderBg{0.0f, 0.0f, 0.0f, 0.25f};
constexpr Color kLabUISmallButtonBg{1.0f, 1.0f, 1.0f, 0.06f};
constexpr Color kLabUIOverlayBg{0.0f, 0.0f, 0.0f, 0.5f};
constexpr Color kLabUIReasonColour{1.0f, 0.6f, 0.3f, 1.0f};
constexpr Color kLabUIClear{0.0f, 0.0f, 0.0f, 0.0f};
constexpr float kLabUIUnavailableAlpha = 0.45f;
constexpr float kLabUIToastHold = 2.2f;  // s of real time at full alpha
// From full alpha the fade takes 1 / 2 = 0.5 s, so a toast is gone about 2.7 s after it appears.
constexpr float kLabUIToastFadeRate = 2.0f;  // alpha per s of real time
// Compared with the text's length in bytes: 24 is still shown in the row, 25 goes to the card.
constexpr std::size_t kLabUIReadoutInline = 24;  // longer readouts go to the card
// A size_t, because std::max in BuildRows needs both arguments to have the same type.
constexpr std::size_t kLabUIRowCapacity = 140;

// Dereferences without a test, so the component's object must already have a RectTransform.
platform::RectTransform& LabUIRectOf(const platform::Component& component) {
  return *component.gameObject().GetComponent<platform::RectTransform>();
}

// Anchored at one point of the parent, centred there, with its size and position given apart.
void LabUIPlaceAt(platform::RectTransform& rect, Vector2 anchor, Vector2 position, Vector2 size) {
  rect.SetLayout(anchor, anchor, {0.5f, 0.5f}, position, size);
}

platform::LayoutElement& LabUILayoutOf(platform::Component& component) {
  platform::GameObject& object = component.gameObject();
  if (auto* element = object.GetComponent<platform::LayoutElement>()) return *element;
  return *object.AddComponent<platform::LayoutElement>();
}

// One line that shrinks from `maxSize` down to `minSize` to fit.
void LabUIBestFit(platform::RichText& text, int minSize, int maxSize) {
  text.horizontalOverflow = platform::HorizontalWrapMode::Overflow;
  text.resizeTextForBestFit = true;
  text.resizeTextMinSize = minSize;
  text.resizeTextMaxSize = maxSize;
}

// Lower case in the invariant culture for the ASCII letters the catalog's texts use.
std::string LabUILower(std::string text) {
  // The lambda takes an unsigned char because std::tolower is undefined for most negative values,
  // which a plain char can hold for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The reverse search gives the position just after the last non-blank character. In an empty or
// all-blank text first is not before last, and the test returns an empty string instead of
// building one from a backward range.
std::string LabUITrim(const std::string& text) {
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  auto first = std::find_if_not(text.begin(), text.end(), blank);
  auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
  return first < last ? std::string(first, last) : std::string();
}

// Runs a binding call; on failure returns its message.
template <class Call>
bool LabUITry(Call&& call, std::string& error) {
  // The catch-all keeps exceptions of other types from escaping into the event or tick that led
  // here. On success error is left untouched.
  try {
    call();
    return true;
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "unknown error";
  }
  return false;
}

void LabUISetText(platform::RichText* label, const std::string& text) {
  // Null is allowed because a row has just the labels its kind needs. The comparison spares the
  // label an assignment when a tick finds the same text.
  if (label != nullptr && label->text != text) label->text = text;
}

void LabUISetActive(platform::Component* component, bool active) {
  if (component != nullptr && component->gameObject().activeSelf() != active) component->gameObject().SetActive(active);
}

}  // namespace

// ---- Link ----

void VEXA_FeatureLabUILink::RailClicked() {
  // On a rail button index is a category value; on a row's link it is the row's position. If the
  // panel has gone, get() gives null and the click is dropped.
  if (VEXA_FeatureLabUI* ui = panel.get()) ui->RailClicked(index);
}
void VEXA_FeatureLabUILink::HeadClicked() {
  if (VEXA_FeatureLabUI* ui = panel.get())
    if (VEXA_FeatureLabUI::Row* row = ui->RowAt(index)) ui->ToggleCard(*row);
}
void VEXA_FeatureLabUILink::ToggleChanged(bool on) {
  if (VEXA_FeatureLabUI* ui = panel.get())
    if (VEXA_FeatureLabUI::Row* row = ui->RowAt(index)) ui->ToggleEdited(*row, on);
}
void VEXA_FeatureLabUILink::SliderMoved(float value) {
  if (VEXA_FeatureLabUI* ui = panel.get())
    if (VEXA_FeatureLabUI::Row* row = ui->RowAt(index)) ui->SliderEdited(*row, value);
}
// Editable is asked here because CycleEnum itself does not look at the row's suppress flag.
void VEXA_FeatureLabUILink::PrevClicked() {
  if (VEXA_FeatureLabUI* ui = panel.get())
    if (VEXA_FeatureLabUI::Row* row = ui->RowAt(index))
      if (auto* entry = dynamic_cast<const VEXA_FeatureLabEnum*>(row->entry); entry && ui->Editable(*row))
        ui->CycleEnum(*row, *entry, -1);
}
void VEXA_FeatureLabUILink::NextClicked() {
  if (VEXA_FeatureLabUI* ui = panel.get())
    if (VEXA_FeatureLabUI::Row* row = ui->RowAt(index))
      if (auto* entry = dynamic_cast<const VEXA_FeatureLabEnum*>(row->entry); entry && ui->Editable(*row))
        ui->CycleEnum(*row, *entry, +1);
}
void VEXA_FeatureLabUILink::RunClicked() {
  if (VEXA_FeatureLabUI* ui = panel.get())
    if (VEXA_FeatureLabUI::Row* row = ui->RowAt(index)) ui->RunClicked(*row);
}
void VEXA_FeatureLabUILink::ResetClicked() {
  if (VEXA_FeatureLabUI* ui = panel.get())
    if (VEXA_FeatureLabUI::Row* row = ui->RowAt(index)) ui->ResetClicked(*row);
}

// ---- Panel ----

platform::RectTransform* VEXA_FeatureLabUI::SelectorBarRoot() const { return state_->selectorBarRoot.get(); }

const VEXA_FeatureLabUI::Row* VEXA_FeatureLabUI::Expanded() const {
  const State& s = *state_;
  return s.expanded >= 0 && s.expanded < static_cast<int>(s.rows.size()) ? &s.rows[s.expanded] : nullptr;
}

// Links address rows by index; an index outside the list, -1 included, gives null, and callers
// then do nothing.
VEXA_FeatureLabUI::Row* VEXA_FeatureLabUI::RowAt(int index) {
  State& s = *state_;
  return index >= 0 && index < static_cast<int>(s.rows.size()) ? &s.rows[index] : nullptr;
}

void VEXA_FeatureLabUI::Start() {
  State& s = *state_;
  s.lab = platform::Ref<VEXA_FeatureLab>(GetComponent<VEXA_FeatureLab>());
  if (!s.lab) {
    platform::Debug::LogWarning("VEXA_FeatureLabUI: no VEXA_FeatureLab on this object; the panel stays empty", this);
    return;
  }
  // The order matters: the rows are parented to the list content that BuildChrome makes, and the
  // handlers subscribed below work on both.
  EnsureEventSystem();
  BuildChrome();
  BuildRows();
  VEXA_FeatureLab& lab = *s.lab;
  lab.OnRebound.Subscribe(this, &VEXA_FeatureLabUI::RefreshAll);
  lab.OnTick.Subscribe(this, &VEXA_FeatureLabUI::RefreshVisible);
  VEXA_InputManager::OnFeatureLab.Subscribe(this, &VEXA_FeatureLabUI::TogglePanel);
  s.subscribed = true;
  // Runs the first filter, which hides the rows of the other categories; until then each built row
  // is active.
  SelectCategory(VEXA_FeatureLabCategory::Assists);
  SetPanelVisible(startOpen);
  // Sets the no-vehicle overlay as well, which the filter's own refresh does not touch.
  RefreshAll();
}

void VEXA_FeatureLabUI::OnDestroy() {
  State& s = *state_;
  // Start returns before subscribing when it finds no lab, and then there is nothing to undo.
  if (!s.subscribed) return;
  // The lab may be gone before the panel. The input event is static and does not go with it, so
  // its handler is removed in either case.
  if (VEXA_FeatureLab* lab = s.lab.get()) {
    lab->OnRebound.Unsubscribe(this, &VEXA_FeatureLabUI::RefreshAll);
    lab->OnTick.Unsubscribe(this, &VEXA_FeatureLabUI::RefreshVisible);
  }
  VEXA_InputManager::OnFeatureLab.Unsubscribe(this, &VEXA_FeatureLabUI::TogglePanel);
  s.subscribed = false;
}

void VEXA_FeatureLabUI::EnsureEventSystem() {
  // Clicks and typing reach the controls through an event system; one is made only if the scene
  // has none.
  if (platform::FindObjectOfType<platform::EventSystem>() != nullptr) return;
  platform::GameObject* object = platform::GameObject::Create("EventSystem");
  object->AddComponent<platform::EventSystem>();
  object->AddComponent<platform::PointerInputModule>();
}

void VEXA_FeatureLabUI::BuildChrome() {
  State& s = *state_;
  platform::Transform& root = transform();

  platform::Image* panelImage = LabKit::Panel("Panel", root, LabKit::PanelBg);
  platform::RectTransform& panel = LabUIRectOf(*panelImage);
  // 480 units wide (496 - 16), with a margin of 16 at the left, top and bottom.
  LabKit::SetAnchors(panel, {0, 0}, {0, 1}, {16, 16}, {496, -16});
  s.panel = platform::Ref<platform::RectTransform>(&panel);
  // Update shows and hides the panel through this group, so the panel's objects stay active.
  s.panelGroup = platform::Ref<platform::CanvasGroup>(panelImage->gameObject().AddComponent<platform::CanvasGroup>());

  platform::Image* header = LabKit::Panel("Header", panel.transform(), kLabUIHeaderBg);
  LabKit::SetAnchors(LabUIRectOf(*header), {0, 1}, {1, 1}, {0, -56}, {0, 0});
  platform::Image* accent = LabKit::Panel("AccentBar", header->transform(), LabKit::Accent);
  LabKit::SetAnchors(LabUIRectOf(*accent), {0, 0}, {0, 1}, {14, 12}, {20, -12});
  platform::RichText* title = LabKit::Text("Title", header->transform(), "FEATURE LAB", 22, LabKit::TextMain,
                                           TextAnchor::MiddleLeft, LabKit::FontStyle::Bold);
  LabKit::SetAnchors(LabUIRectOf(*title), {0, 0}, {1, 1}, {32, 0}, {-56, 0});
  platform::Button* close =
      LabKit::TextButton("Close", header->transform(), "X", kLabUISmallButtonBg, LabKit::TextMain, 18);
  LabUIPlaceAt(LabUIRectOf(*close), {1, 0.5f}, {-28, 0}, {36, 36});
  close->onClick.Subscribe(this, &VEXA_FeatureLabUI::CloseClicked);

  platform::InputField* search = LabKit::Field("Search", panel.transform(), "Search all features...");
  LabKit::SetAnchors(LabUIRectOf(*search), {0, 1}, {1, 1}, {14, -100}, {-14, -64});
  // Keeps typed text away from the clear button, which is centred 18 units from the right edge and
  // 28 wide, so it reaches 32 units in; 40 leaves a gap of 8.
  if (platform::RectTransform* area = search->textViewport.get())
    area->SetOffsetMax({-40.0f, area->offsetMax().y});
  search->onValueChanged.Subscribe(this, &VEXA_FeatureLabUI::SearchChanged);
  s.search = platform::Ref<platform::InputField>(search);
  platform::Button* clear =
      LabKit::TextButton("Clear", search->transform(), "X", kLabUISmallButtonBg, LabKit::TextDim, 14);
  LabUIPlaceAt(LabUIRectOf(*clear), {1, 0.5f}, {-18, 0}, {28, 28});
  // Hidden until ApplyFilter finds text in the field.
  clear->gameObject().SetActive(false);
  clear->onClick.Subscribe(this, &VEXA_FeatureLabUI::ClearSearch);
  s.searchClear = platform::Ref<platform::Button>(clear);

  platform::RectTransform* rail = LabKit::Rect("Rail", panel.transform());
  LabKit::VLayout(*rail, 4, 4, true);
  LabKit::SetAnchors(*rail, {0, 0}, {0, 1}, {8, 56}, {126, -108});
  s.railButtons.reserve(VEXA_FeatureLabCategoryLabels.size());
  for (std::size_t i = 0; i < VEXA_FeatureLabCategoryLabels.size(); ++i) {
    const std::string label = VEXA_FeatureLabCategoryLabels[i];
    platform::Button* button =
        LabKit::TextButton("Cat_" + label, rail->transform(), label, LabKit::RowBg, LabKit::TextDim, 13);
    LabUILayoutOf(*button).preferredHeight = 44;
    auto* link = button->gameObject().AddComponent<VEXA_FeatureLabUILink>();
    link->panel = platform::Ref<VEXA_FeatureLabUI>(this);
    // The loop position doubles as the category's value, so the label table must stay in the
    // enumeration's order.
    link->index = static_cast<int>(i);
    button->onClick.Subscribe(link, &VEXA_FeatureLabUILink::RailClicked);
    s.railButtons.emplace_back(button);
  }

  platform::RectTransform* content = nullptr;
  platform::ScrollRect* list = LabKit::Scroll("List", panel.transform(), content);
  LabKit::SetAnchors(LabUIRectOf(*list), {0, 0}, {1, 1}, {134, 56}, {-8, -108});
  LabKit::VLayout(*content, 4, 6, true);
  s.listContent = platform::Ref<platform::RectTransform>(content);

  platform::Button* resetCategory =
      LabKit::TextButton("ResetCategory", panel.transform(), "RESET CATEGORY", LabKit::RowBg, LabKit::TextMain, 13);
  LabKit::SetAnchors(LabUIRectOf(*resetCategory), {0, 0}, {0.5f, 0}, {14, 12}, {-4, 44});
  resetCategory->onClick.Subscribe(this, &VEXA_FeatureLabUI::ResetCategoryClicked);
  platform::Button* resetAll =
      LabKit::TextButton("ResetAll", panel.transform(), "RESET ALL", kLabUIOrange18, LabKit::Accent, 13);
  LabKit::SetAnchors(LabUIRectOf(*resetAll), {0.5f, 0}, {1, 0}, {4, 12}, {-60, 44});
  resetAll->onClick.Subscribe(this, &VEXA_FeatureLabUI::ResetAllClicked);
  platform::RichText* count = LabKit::Text("Count", panel.transform(), "", 11, LabKit::TextDim,
                                           TextAnchor::MiddleRight, LabKit::FontStyle::Normal);
  LabKit::SetAnchors(LabUIRectOf(*count), {1, 0}, {1, 0}, {-56, 12}, {-8, 44});
  s.footerCount = platform::Ref<platform::RichText>(count);

  platform::Image* empty = LabKit::Panel("EmptyState", panel.transform(), kLabUIOverlayBg);
  // The same rectangle as the list above, so the overlay covers just the rows; a change to one
  // needs the same change to the other.
  LabKit::SetAnchors(LabUIRectOf(*empty), {0, 0}, {1, 1}, {134, 56}, {-8, -108});
  s.emptyState = platform::Ref<platform::CanvasGroup>(empty->gameObject().AddComponent<platform::CanvasGroup>());
  platform::RichText* emptyText = LabKit::Text("Text", empty->transform(), "Spawn a vehicle to begin", 18,
                                               LabKit::TextMain, TextAnchor::MiddleCenter, LabKit::FontStyle::Bold);
  LabKit::Fill(LabUIRectOf(*emptyText));

  platform::Button* features =
      LabKit::TextButton("FeaturesButton", root, "FEATURES  [TAB]", LabKit::PanelBg, LabKit::Accent, 14);
  LabUIPlaceAt(LabUIRectOf(*features), {1, 1}, {-92, -36}, {150, 40});
  features->onClick.Subscribe(this, &VEXA_FeatureLabUI::FeaturesClicked);
  s.featuresButton = platform::Ref<platform::Button>(features);

  platform::Image* toast = LabKit::Panel("Toast", root, LabKit::PanelBg);
  LabUIPlaceAt(LabUIRectOf(*toast), {0.5f, 0}, {0, 48}, {420, 44});
  auto* toastGroup = toast->gameObject().AddComponent<platform::CanvasGroup>();
  toastGroup->alpha = 0.0f;
  s.toastGroup = platform::Ref<platform::CanvasGroup>(toastGroup);
  platform::RichText* toastText = LabKit::Text("Text", toast->transform(), "", 14, LabKit::TextMain,
                                               TextAnchor::MiddleCenter, LabKit::FontStyle::Normal);
  LabKit::Fill(LabUIRectOf(*toastText));
  s.toast = platform::Ref<platform::RichText>(toastText);

  platform::RectTransform* bar = LabKit::Rect("SelectorBar", root);
  LabUIPlaceAt(*bar, {0.5f, 0}, {0, 110}, {900, 96});
  s.selectorBarRoot = platform::Ref<platform::RectTransform>(bar);
}

void VEXA_FeatureLabUI::BuildRows() {
  State& s = *state_;
  // Reserving for the whole catalog keeps the appends from moving rows already built: 150 entries
  // reserve 150, 80 entries reserve 140.
  s.rows.reserve(std::max(kLabUIRowCapacity, s.lab->Entries().size()));
  for (const auto& entry : s.lab->Entries()) BuildRow(*entry);
}

void VEXA_FeatureLabUI::BuildRow(const VEXA_FeatureLabEntry& entry) {
  State& s = *state_;
  // Taken before the append, so it is the new row's own position; the link keeps this number, not
  // a pointer to the row.
  const int index = static_cast<int>(s.rows.size());
  Row& row = s.rows.emplace_back();
  // The row keeps the address, so the lab must keep its entry objects alive while the panel uses
  // them.
  row.entry = &entry;

  platform::Image* rootImage = LabKit::Panel("Row_" + entry.id, s.listContent->transform(), LabKit::RowBg);
  platform::RectTransform& root = LabUIRectOf(*rootImage);
  row.root = platform::Ref<platform::RectTransform>(&root);
  row.group = platform::Ref<platform::CanvasGroup>(rootImage->gameObject().AddComponent<platform::CanvasGroup>());
  LabKit::VLayout(root, 2, 6, true);
  auto* link = rootImage->gameObject().AddComponent<VEXA_FeatureLabUILink>();
  link->panel = platform::Ref<VEXA_FeatureLabUI>(this);
  link->index = index;

  // The head: the name, the control area, and a clear button over all of it that opens the card.
  platform::Image* head = LabKit::Panel("Head", root.transform(), kLabUIClear);
  LabUILayoutOf(*head).preferredHeight = 34;
  auto* headButton = head->gameObject().AddComponent<platform::Button>();
  // The button is an invisible hit area, so it has no look to change on hover or press.
  headButton->transition = platform::Selectable::Transition::None;
  headButton->targetGraphic = head;
  LabKit::NoNavigation(headButton);
  headButton->onClick.Subscribe(link, &VEXA_FeatureLabUILink::HeadClicked);
  platform::RichText* name = LabKit::Text("Name", head->transform(), entry.name, 15, LabKit::TextMain,
                                          TextAnchor::MiddleLeft, LabKit::FontStyle::Normal);
  LabKit::SetAnchors(LabUIRectOf(*name), {0, 0}, {0.62f, 1}, {6, 0}, {0, 0});
  LabUIBestFit(*name, 11, 15);

  platform::RectTransform* ctrl = LabKit::Rect("Ctrl", head->transform());
  LabKit::SetAnchors(*ctrl, {0.62f, 0}, {1, 1}, {0, 0}, {-6, 0});
  // A group of its own lets RefreshRow disable the controls in this area while the head can still
  // open the card, where the reason is shown.
  row.ctrlGroup = platform::Ref<platform::CanvasGroup>(ctrl->gameObject().AddComponent<platform::CanvasGroup>());
  platform::Transform& area = ctrl->transform();

  if (dynamic_cast<const VEXA_FeatureLabToggle*>(&entry) != nullptr) {
    platform::Toggle* toggle = LabKit::Pill("Toggle", area);
    LabUIPlaceAt(LabUIRectOf(*toggle), {1, 0.5f}, {-30, 0}, {56, 26});
    toggle->onValueChanged.Subscribe(link, &VEXA_FeatureLabUILink::ToggleChanged);
    row.toggle = platform::Ref<platform::Toggle>(toggle);
  } else if (const auto* slider = dynamic_cast<const VEXA_FeatureLabSlider*>(&entry)) {
    platform::RichText* value =
        LabKit::Text("Value", area, "", 14, LabKit::Accent, TextAnchor::MiddleRight, LabKit::FontStyle::Normal);
    LabKit::Fill(LabUIRectOf(*value));
    LabUIBestFit(*value, 8, 14);
    row.valueLabel = platform::Ref<platform::RichText>(value);
    // Parented to the row's root, not to the control area, so the bar gets a line of its own
    // between the head and the card.
    platform::Slider* bar = LabKit::HSlider("Slider", root.transform());
    LabUILayoutOf(*bar).preferredHeight = 22;
    // The range is set before the handler is subscribed, so a value change this causes cannot be
    // taken for an edit and written to the vehicle.
    bar->minValue = slider->min;
    bar->maxValue = slider->max;
    bar->onValueChanged.Subscribe(link, &VEXA_FeatureLabUILink::SliderMoved);
    row.slider = platform::Ref<platform::Slider>(bar);
  } else if (dynamic_cast<const VEXA_FeatureLabEnum*>(&entry) != nullptr) {
    platform::Button* prev = LabKit::TextButton("Prev", area, "<", LabKit::RowBg, LabKit::TextMain, 14);
    LabUIPlaceAt(LabUIRectOf(*prev), {0, 0.5f}, {13, 0}, {26, 26});
    prev->onClick.Subscribe(link, &VEXA_FeatureLabUILink::PrevClicked);
    platform::RichText* value =
        LabKit::Text("EnumValue", area, "", 14, LabKit::TextMain, TextAnchor::MiddleCenter, LabKit::FontStyle::Bold);
    LabKit::SetAnchors(LabUIRectOf(*value), {0, 0}, {1, 1}, {28, 0}, {-28, 0});
    LabUIBestFit(*value, 8, 14);
    row.enumLabel = platform::Ref<platform::RichText>(value);
    platform::Button* next = LabKit::TextButton("Next", area, ">", LabKit::RowBg, LabKit::TextMain, 14);
    LabUIPlaceAt(LabUIRectOf(*next), {1, 0.5f}, {-13, 0}, {26, 26});
    next->onClick.Subscribe(link, &VEXA_FeatureLabUILink::NextClicked);
  } else if (const auto* action = dynamic_cast<const VEXA_FeatureLabAction*>(&entry)) {
    const bool hasStatus = action->status != nullptr;
    if (hasStatus) {
      platform::RichText* status =
          LabKit::Text("Status", area, "", 12, LabKit::TextDim, TextAnchor::MiddleLeft, LabKit::FontStyle::Normal);
      LabKit::SetAnchors(LabUIRectOf(*status), {0, 0}, {0.45f, 1}, {0, 0}, {0, 0});
      LabUIBestFit(*status, 8, 12);
      row.statusLabel = platform::Ref<platform::RichText>(status);
    }
    platform::Button* run = LabKit::TextButton("Run", area, action->buttonLabel, kLabUIOrange18, LabKit::Accent, 13);
    // With a status text the button gives up the left 45 % of the area; without one it starts at
    // the left edge.
    LabKit::SetAnchors(LabUIRectOf(*run), {hasStatus ? 0.45f : 0.0f, 0.1f}, {1, 0.9f}, {0, 0}, {-4, 0});
    run->onClick.Subscribe(link, &VEXA_FeatureLabUILink::RunClicked);
  } else {
    // The fallback branch, which readouts reach: a short text goes into this label, a long one is
    // replaced by a prompt to open the card.
    platform::RichText* value =
        LabKit::Text("Value", area, "", 14, LabKit::TextDim, TextAnchor::MiddleRight, LabKit::FontStyle::Normal);
    LabKit::Fill(LabUIRectOf(*value));
    LabUIBestFit(*value, 8, 14);
    row.valueLabel = platform::Ref<platform::RichText>(value);
  }

  // The card, closed at first.
  const bool readout = dynamic_cast<const VEXA_FeatureLabReadout*>(&entry) != nullptr;
  platform::Image* cardImage = LabKit::Panel("Card", root.transform(), LabKit::CardBg);
  platform::RectTransform& card = LabUIRectOf(*cardImage);
  LabKit::VLayout(card, 4, 8, true);
  row.card = platform::Ref<platform::RectTransform>(&card);
  platform::RichText* desc = LabKit::Text("Desc", card.transform(), entry.description, 13, LabKit::TextDim,
                                          TextAnchor::MiddleLeft, LabKit::FontStyle::Normal);
  LabUILayoutOf(*desc).minHeight = 30;
  if (readout) {
    platform::RichText* full = LabKit::Text("ReadoutValue", card.transform(), "", 13, LabKit::TextMain,
                                            TextAnchor::MiddleLeft, LabKit::FontStyle::Normal);
    LabUILayoutOf(*full).minHeight = 20;
    // RefreshRow shows this label only for a text too long for the row.
    full->gameObject().SetActive(false);
    row.cardReadout = platform::Ref<platform::RichText>(full);
  }
  platform::RichText* reason = LabKit::Text("Reason", card.transform(), "", 12, kLabUIReasonColour,
                                            TextAnchor::MiddleLeft, LabKit::FontStyle::Normal);
  LabUILayoutOf(*reason).minHeight = 16;
  row.cardReason = platform::Ref<platform::RichText>(reason);
  if (!entry.vehicleHint.empty()) {
    platform::RichText* hint = LabKit::Text("Hint", card.transform(), "BEST TRIED WITH: " + entry.vehicleHint, 11,
                                            LabKit::Accent, TextAnchor::MiddleLeft, LabKit::FontStyle::Bold);
    LabUILayoutOf(*hint).minHeight = 16;
  }
  platform::Button* reset = LabKit::TextButton("Reset", card.transform(), "RESET", LabKit::RowBg, LabKit::TextMain, 12);
  LabUILayoutOf(*reset).preferredHeight = 26;
  reset->onClick.Subscribe(link, &VEXA_FeatureLabUILink::ResetClicked);
  // A readout has no value to put back.
  if (readout) reset->gameObject().SetActive(false);
  row.cardReset = platform::Ref<platform::Button>(reset);
  cardImage->gameObject().SetActive(false);
}

// ---- Opening and closing ----

void VEXA_FeatureLabUI::TogglePanel() { SetPanelVisible(!state_->panelVisible); }

void VEXA_FeatureLabUI::SetPanelVisible(bool visible) {
  State& s = *state_;
  s.panelVisible = visible;
  // Opening needs no more than the flag, which Update turns into what is seen. Closing must also
  // end a search in progress, or the hidden field would keep the focus and go on taking typed
  // keys.
  if (visible) return;
  if (platform::InputField* search = s.search.get(); search != nullptr && search->isFocused())
    search->DeactivateInputField();
}

void VEXA_FeatureLabUI::CloseClicked() { SetPanelVisible(false); }

void VEXA_FeatureLabUI::FeaturesClicked() { state_->panelVisible = true; }

void VEXA_FeatureLabUI::Update() {
  State& s = *state_;
  platform::CanvasGroup* group = s.panelGroup.get();
  // Null until Start has built the panel, and for good if Start found no lab.
  if (group == nullptr) return;
  const bool photo = VEXA_PhotoMode::IsActive;
  // Photo mode hides the panel without changing panelVisible, so an open panel comes back by
  // itself afterwards. Raycast blocking follows along, because a transparent panel would otherwise
  // still catch clicks.
  const bool shown = s.panelVisible && !photo;
  group->alpha = shown ? 1.0f : 0.0f;
  group->blocksRaycasts = shown;
  LabUISetActive(s.featuresButton.get(), !photo && !s.panelVisible);
}

// ---- Filtering ----

void VEXA_FeatureLabUI::SelectCategory(VEXA_FeatureLabCategory category) {
  State& s = *state_;
  s.currentCategory = category;
  // Choosing the same category again keeps its rows shown, so the filter below would leave this
  // card open.
  if (Row* open = RowAt(s.expanded)) CloseCard(*open);
  for (std::size_t i = 0; i < s.railButtons.size(); ++i)
    if (platform::Button* button = s.railButtons[i].get())
      if (auto* image = button->GetComponent<platform::Image>())
        image->color = static_cast<int>(i) == static_cast<int>(category) ? kLabUIOrange22 : LabKit::RowBg;
  ApplyFilter();
}

void VEXA_FeatureLabUI::RailClicked(int category) {
  // Cleared without notify, because the change event would first run ApplyFilter with the old
  // category; SelectCategory runs it once with the new one. The text has to go, since a query
  // outranks the category.
  if (platform::InputField* search = state_->search.get()) search->SetTextWithoutNotify("");
  SelectCategory(static_cast<VEXA_FeatureLabCategory>(category));
}

void VEXA_FeatureLabUI::SearchChanged(const std::string&) { ApplyFilter(); }

void VEXA_FeatureLabUI::ApplyFilter() {
  State& s = *state_;
  platform::InputField* search = s.search.get();
  // The conditional yields a temporary, as one branch is a new string; binding it to a const
  // reference keeps it alive to the end of the method.
  const std::string& raw = search != nullptr ? search->text() : std::string();
  const std::string query = LabUILower(LabUITrim(raw));
  // Tests the untrimmed text: a field with nothing but blanks filters by category, yet still
  // offers its clear button.
  LabUISetActive(s.searchClear.get(), !raw.empty());

  int shown = 0;
  for (Row& row : s.rows) {
    const VEXA_FeatureLabEntry& entry = *row.entry;
    // A query is looked for in every category; an empty one falls back to the selected category. "
    // Engine " becomes "engine" and finds the id "engine-running" whichever category is selected.
    // The id is compared without lowering, so only its lower-case letters can match.
    const bool show = query.empty() ? entry.category == s.currentCategory
                                    : LabUILower(entry.name).find(query) != std::string::npos ||
                                          entry.id.find(query) != std::string::npos ||
                                          LabUILower(entry.description).find(query) != std::string::npos;
    // Keeps a filtered-out row from staying the expanded one and from coming back later with its
    // card open.
    if (!show) CloseCard(row);
    LabUISetActive(row.root.get(), show);
    if (show) ++shown;
  }
  LabUISetText(s.footerCount.get(), std::to_string(shown) + " / " + std::to_string(s.rows.size()));
  // Hidden rows are left out of refreshes, so those just shown may still hold old values.
  RefreshVisible();
}

void VEXA_FeatureLabUI::ClearSearch() {
  platform::InputField* search = state_->search.get();
  if (search != nullptr) {
    search->SetTextWithoutNotify("");
    // Ending the edit also takes the selection away from the field.
    if (search->isFocused()) search->DeactivateInputField();
    platform::EventSystem* events = platform::EventSystem::current();
    if (events != nullptr && events->currentSelectedGameObject() == &search->gameObject())
      events->SetSelectedGameObject(nullptr);
  }
  // The text was cleared without notify, so the filter has to be run by hand.
  ApplyFilter();
}

// ---- Refreshing ----

void VEXA_FeatureLabUI::RefreshAll() {
  State& s = *state_;
  const bool hasVehicle = s.lab && s.lab->HasVehicle();
  if (platform::CanvasGroup* empty = s.emptyState.get()) {
    empty->alpha = hasVehicle ? 0.0f : 1.0f;
    // Without a vehicle the overlay also catches the clicks meant for the rows beneath it.
    empty->blocksRaycasts = !hasVehicle;
  }
  RefreshVisible();
}

void VEXA_FeatureLabUI::RefreshVisible() {
  // Goes by the row's own active flag, which ApplyFilter sets, so the filtered rows are refreshed
  // even while the panel is hidden by its alpha.
  for (Row& row : state_->rows)
    if (row.root && row.root->gameObject().activeSelf()) RefreshRow(row);
}

void VEXA_FeatureLabUI::RefreshRow(Row& row) {
  VEXA_FeatureLab* lab = state_->lab.get();
  if (lab == nullptr || row.entry == nullptr) return;
  const VEXA_FeatureLabContext* context = lab->Context();
  const VEXA_FeatureLabEntry& entry = *row.entry;
  const bool available = lab->HasVehicle() && entry.IsAvailable(context);

  if (platform::CanvasGroup* group = row.group.get()) group->alpha = available ? 1.0f : kLabUIUnavailableAlpha;
  if (platform::CanvasGroup* ctrl = row.ctrlGroup.get()) ctrl->interactable = available;
  if (platform::Button* reset = row.cardReset.get()) reset->interactable = available;
  // For an available entry this clears the text of an earlier failure; a failure below then writes
  // its own.
  LabUISetText(row.cardReason.get(), available ? std::string() : entry.availabilityReason);
  // An unavailable row keeps the value it last showed, as its read binding is not called.
  if (!available) return;

  // While the flag is up Editable refuses, so a change event raised by filling a control is not
  // written back to the vehicle. LabUITry lets no exception from the bindings through, so the flag
  // comes down after a failure too.
  row.suppress = true;
  std::string error;
  const bool ok = LabUITry(
      [&] {
        if (const auto* toggle = dynamic_cast<const VEXA_FeatureLabToggle*>(&entry)) {
          if (platform::Toggle* control = row.toggle.get()) control->SetIsOnWithoutNotify(toggle->get(*context));
        } else if (const auto* slider = dynamic_cast<const VEXA_FeatureLabSlider*>(&entry)) {
          const float value = slider->get(*context);
          if (platform::Slider* control = row.slider.get()) control->SetValueWithoutNotify(value);
          UpdateSliderLabel(row, *slider, value);
        } else if (const auto* options = dynamic_cast<const VEXA_FeatureLabEnum*>(&entry)) {
          const int index = options->get(*context);
          const int last = static_cast<int>(options->labels.size()) - 1;
          // An index out of range shows the nearest label: with 3 labels, 5 shows the last and -1
          // the first. An empty list is handled apart, since std::clamp requires its low bound not
          // to exceed its high one.
          LabUISetText(row.enumLabel.get(), last < 0 ? std::string() : options->labels[std::clamp(index, 0, last)]);
        } else if (const auto* action = dynamic_cast<const VEXA_FeatureLabAction*>(&entry)) {
          if (action->status != nullptr) LabUISetText(row.statusLabel.get(), action->status(*context));
        } else if (const auto* readout = dynamic_cast<const VEXA_FeatureLabReadout*>(&entry)) {
          const std::string text = readout->read != nullptr ? readout->read(*context) : std::string();
          const bool long_ = text.size() > kLabUIReadoutInline;
          // A long text leaves a prompt in the row and goes to the card, whose label is hidden
          // again once the text is short.
          LabUISetText(row.valueLabel.get(), long_ ? std::string("Click to read >") : text);
          LabUISetText(row.cardReadout.get(), long_ ? text : std::string());
          LabUISetActive(row.cardReadout.get(), long_);
        }
      },
      error);
  if (!ok) LabUISetText(row.cardReason.get(), "binding error: " + error);
  row.suppress = false;
}

void VEXA_FeatureLabUI::UpdateSliderLabel(Row& row, const VEXA_FeatureLabSlider& slider, float value) {
  std::string text = platform::Format(value, slider.format);
  if (!slider.unit.empty()) text += " " + slider.unit;
  LabUISetText(row.valueLabel.get(), text);
}

// ---- Edits ----

bool VEXA_FeatureLabUI::Editable(const Row& row) const {
  const VEXA_FeatureLab* lab = state_->lab.get();
  // Callers count on these tests: after a true result they use the lab and the row's entry without
  // testing them again.
  return !row.suppress && row.entry != nullptr && lab != nullptr && lab->HasVehicle();
}

void VEXA_FeatureLabUI::ToggleEdited(Row& row, bool on) {
  const auto* toggle = dynamic_cast<const VEXA_FeatureLabToggle*>(row.entry);
  if (toggle == nullptr || !Editable(row)) return;
  std::string error;
  if (!LabUITry([&] { toggle->set(*state_->lab->Context(), on); }, error))
    LabUISetText(row.cardReason.get(), "binding error: " + error);
  // Read back, so the switch shows what the vehicle really took.
  RefreshRow(row);
}

void VEXA_FeatureLabUI::SliderEdited(Row& row, float value) {
  const auto* slider = dynamic_cast<const VEXA_FeatureLabSlider*>(row.entry);
  if (slider == nullptr || !Editable(row)) return;
  std::string error;
  if (!LabUITry([&] { slider->set(*state_->lab->Context(), value); }, error)) {
    LabUISetText(row.cardReason.get(), "binding error: " + error);
    // Leaves the value label as it was, so the row does not show a number whose write failed.
    return;
  }
  // Shows the value written, not one read back; the next refresh replaces it with what the binding
  // reports.
  UpdateSliderLabel(row, *slider, value);
}

void VEXA_FeatureLabUI::CycleEnum(Row& row, const VEXA_FeatureLabEnum& entry, int direction) {
  VEXA_FeatureLab* lab = state_->lab.get();
  const int n = static_cast<int>(entry.labels.size());
  // An empty label list would make the modulo below divide by zero.
  if (lab == nullptr || n == 0 || !lab->HasVehicle()) return;
  const VEXA_FeatureLabContext& context = *lab->Context();
  std::string error;
  if (!LabUITry(
          [&] {
            // In C++ % keeps the sign of the dividend, so n is added before the second modulo.
            // With 3 labels, stepping back from 0 gives -1 % 3 = -1, then 2; stepping on from 2
            // gives 0.
            const int next = ((entry.get(context) + direction) % n + n) % n;
            entry.set(context, next);
          },
          error))
    LabUISetText(row.cardReason.get(), "binding error: " + error);
  RefreshRow(row);
}

void VEXA_FeatureLabUI::RunClicked(Row& row) {
  const auto* action = dynamic_cast<const VEXA_FeatureLabAction*>(row.entry);
  if (action == nullptr || !Editable(row)) return;
  std::string error;
  // Success and failure both end in a toast; the refresh after it picks up a status text the
  // command may have changed.
  if (LabUITry(
          [&] {
            if (action->invoke != nullptr) action->invoke(*state_->lab->Context());
          },
          error))
    ShowToast(action->name + " \u2014 done");
  else
    ShowToast(action->name + " failed: " + error);
  RefreshRow(row);
}

void VEXA_FeatureLabUI::ResetClicked(Row& row) {
  if (!Editable(row)) return;
  // On false neither toast nor refresh follows, so a reset is announced only when the lab reports
  // one.
  if (!state_->lab->ResetEntry(row.entry)) return;
  ShowToast(row.entry->name + " reset");
  RefreshRow(row);
}

void VEXA_FeatureLabUI::ResetCategoryClicked() {
  VEXA_FeatureLab* lab = state_->lab.get();
  if (lab == nullptr) return;
  // The category passed is the rail's selection, even during a search that lists rows of other
  // categories.
  lab->ResetCategory(state_->currentCategory);
  ShowToast("Category reset");
}

void VEXA_FeatureLabUI::ResetAllClicked() {
  VEXA_FeatureLab* lab = state_->lab.get();
  if (lab == nullptr) return;
  // The rows are not refreshed from here; they follow at the lab's next tick or rebind event.
  lab->ResetAll();
  ShowToast("All features reset");
}

// ---- Cards ----

void VEXA_FeatureLabUI::CloseCard(Row& row) {
  LabUISetActive(row.card.get(), false);
  State& s = *state_;
  // ApplyFilter also calls this for rows whose card is closed, so the index is cleared just when
  // it points at this row.
  if (RowAt(s.expanded) == &row) s.expanded = -1;
}

void VEXA_FeatureLabUI::ToggleCard(Row& row) {
  State& s = *state_;
  Row* open = RowAt(s.expanded);
  if (open == &row) {
    CloseCard(row);
  } else {
    if (open != nullptr) CloseCard(*open);
    LabUISetActive(row.card.get(), true);
    // The distance from the first row is the index, which holds only for a reference into s.rows,
    // such as RowAt gives.
    s.expanded = static_cast<int>(&row - s.rows.data());
  }
  RefreshRow(row);
}

// ---- Toasts ----

void VEXA_FeatureLabUI::ShowToast(const std::string& message) {
  State& s = *state_;
  if (!s.toast || !s.toastGroup) return;
  // Without this the earlier toast's routine would go on and fade the new message too soon.
  if (s.toastRoutine) StopCoroutine(s.toastRoutine);
  s.toastRoutine = {};
  s.toast->text = message;
  s.toastGroup->alpha = 1.0f;
  if (isActiveAndEnabled()) s.toastRoutine = StartCoroutine(ToastRoutine());
}

platform::Coroutine VEXA_FeatureLabUI::ToastRoutine() {
  co_await platform::WaitForSecondsRealtime(kLabUIToastHold);
  while (true) {
    // Fetched anew each frame, as the toast may be destroyed while the routine is suspended.
    platform::CanvasGroup* group = state_->toastGroup.get();
    if (group == nullptr) break;
    // At 60 frames per second this takes off about 0.033 a frame, so the fade lasts some 30
    // frames. The last step may go below 0, which is corrected before the loop ends.
    group->alpha -= kLabUIToastFadeRate * platform::Time::unscaledDeltaTime();
    if (group->alpha <= 0.0f) {
      group->alpha = 0.0f;
      break;
    }
    co_await platform::NextFrame{};
  }
  // Forgets the finished routine, so the next ShowToast has none to stop.
  state_->toastRoutine = {};
}

}  // namespace QuorvaneGames
