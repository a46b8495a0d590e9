#pragma once
// VEXA_FeatureLabUI: the on-screen panel of the feature lab. It sits on the
// host's own object (VEXA_FeatureLab) and builds every widget in code with
// the widget kit, as children of that object, which the scene puts on a
// screen-space canvas: a column on the left with one row per catalog entry,
// filtered by a category rail or a search text, a live control per kind, an
// information card per row, the resets, short confirmation messages
// (toasts), a floating button that opens it and an empty slot at the bottom
// of the screen for the vehicle bar.
//
// A row is read when the host asks (OnRebound, OnTick) and after filtering,
// only while the filter shows it. Reading writes the controls without their
// change events, so a refresh never calls a write binding. A binding that
// throws shows "binding error: " and its message on that row's card; no
// exception leaves the panel. Toasts run on real time, so they also work
// while the game is slowed or frozen. While photo mode is active the panel
// and its floating button are invisible and let pointer input through.

#include <string>
#include <vector>

#include "vexa/featurelab/VEXA_FeatureLabEntry.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"
#include "vexa/platform/scene/type_info.h"

namespace platform {
class Button;
class CanvasGroup;
class InputField;
class RectTransform;
class RichText;
class Slider;
class Toggle;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_FeatureLab;
class VEXA_FeatureLabUI;

// Routes the events of one row's controls (index: the row) or of one rail
// button (index: the category's value) to the panel.
class VEXA_FeatureLabUILink : public platform::Component {
  PLATFORM_TYPE(VEXA_FeatureLabUILink, platform::Component, "QuorvaneGames.VEXA_FeatureLabUILink", 0)

 public:
  VEXA_FeatureLabUILink() = default;
  VEXA_FeatureLabUILink(const VEXA_FeatureLabUILink&) = default;

  platform::Ref<VEXA_FeatureLabUI> panel;
  int index = -1;

  void RailClicked();
  void HeadClicked();
  void ToggleChanged(bool on);
  void SliderMoved(float value);
  void PrevClicked();
  void NextClicked();
  void RunClicked();
  void ResetClicked();
};

class VEXA_FeatureLabUI : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_FeatureLabUI, platform::Behaviour, "QuorvaneGames.VEXA_FeatureLabUI", 0)

 public:
  // The widgets of one entry's row; those the entry's kind does not use stay empty.
  struct Row {
    const VEXA_FeatureLabEntry* entry = nullptr;
    platform::Ref<platform::RectTransform> root;
    platform::Ref<platform::CanvasGroup> group;      // the whole row's fader
    platform::Ref<platform::CanvasGroup> ctrlGroup;  // the control area's fader
    platform::Ref<platform::Button> cardReset;
    platform::Ref<platform::RichText> valueLabel;
    platform::Ref<platform::RichText> statusLabel;
    platform::Ref<platform::Slider> slider;
    platform::Ref<platform::Toggle> toggle;
    platform::Ref<platform::RichText> enumLabel;
    platform::Ref<platform::RectTransform> card;
    platform::Ref<platform::RichText> cardReason;
    platform::Ref<platform::RichText> cardReadout;
    bool suppress = false;  // set while the panel writes the controls; their events are ignored meanwhile
  };

  VEXA_FeatureLabUI() = default;
  VEXA_FeatureLabUI(const VEXA_FeatureLabUI& other) : platform::Behaviour(other), startOpen(other.startOpen) {}

  bool startOpen = true;  // the panel is open when the scene starts

  // The empty rectangle made for the vehicle bar; none before the panel started.
  platform::RectTransform* SelectorBarRoot() const;

  // Shows or hides the panel (the handler of the feature-lab input action).
  void TogglePanel();
  // Hiding while the search field is edited ends the edit.
  void SetPanelVisible(bool visible);
  bool PanelVisible() const { return state_->panelVisible; }
  // Closes the open card, marks the rail button and filters again.
  void SelectCategory(VEXA_FeatureLabCategory category);
  VEXA_FeatureLabCategory CurrentCategory() const { return state_->currentCategory; }
  // Shows the rows of the current category, or with a search text the rows
  // of every category whose name, id or description contains it.
  void ApplyFilter();
  // Empties the search field without its change event and filters again.
  void ClearSearch();
  // The empty-state overlay, then every shown row.
  void RefreshAll();
  // Reads every row the filter shows.
  void RefreshVisible();
  void RefreshRow(Row& row);
  // Opens the row's card (closing any other) or closes it when it is open.
  void ToggleCard(Row& row);
  // Writes the enumeration's next (+1) or previous (-1) label, wrapping round.
  void CycleEnum(Row& row, const VEXA_FeatureLabEnum& entry, int direction);
  // The slider's value in its format, with a blank and its unit when it has one.
  void UpdateSliderLabel(Row& row, const VEXA_FeatureLabSlider& slider, float value);
  // Shows the message for 2.2 s of real time, then fades it out.
  void ShowToast(const std::string& message);

  const std::vector<Row>& Rows() const { return state_->rows; }
  // The row whose card is open, or none.
  const Row* Expanded() const;

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  friend class VEXA_FeatureLabUILink;

  struct State {
    platform::Ref<VEXA_FeatureLab> lab;
    platform::Ref<platform::RectTransform> panel;
    platform::Ref<platform::RectTransform> listContent;
    platform::Ref<platform::RichText> footerCount;
    platform::Ref<platform::InputField> search;
    platform::Ref<platform::Button> searchClear;
    platform::Ref<platform::CanvasGroup> panelGroup;
    platform::Ref<platform::CanvasGroup> emptyState;
    platform::Ref<platform::RichText> toast;
    platform::Ref<platform::CanvasGroup> toastGroup;
    platform::CoroutineHandle toastRoutine;
    platform::Ref<platform::Button> featuresButton;
    platform::Ref<platform::RectTransform> selectorBarRoot;
    std::vector<Row> rows;
    std::vector<platform::Ref<platform::Button>> railButtons;
    VEXA_FeatureLabCategory currentCategory = VEXA_FeatureLabCategory::Assists;
    int expanded = -1;  // index of the row whose card is open
    bool panelVisible = false;
    bool subscribed = false;
  };

  void EnsureEventSystem();
  void BuildChrome();
  void BuildRows();
  void BuildRow(const VEXA_FeatureLabEntry& entry);
  platform::Coroutine ToastRoutine();
  bool Editable(const Row& row) const;
  void CloseCard(Row& row);

  // Widget events.
  void SearchChanged(const std::string& text);
  void CloseClicked();
  void FeaturesClicked();
  void ResetCategoryClicked();
  void ResetAllClicked();
  void RailClicked(int category);
  void ToggleEdited(Row& row, bool on);
  void SliderEdited(Row& row, float value);
  void RunClicked(Row& row);
  void ResetClicked(Row& row);
  Row* RowAt(int index);

  platform::Transient<State> state_;
};

}  // namespace QuorvaneGames
