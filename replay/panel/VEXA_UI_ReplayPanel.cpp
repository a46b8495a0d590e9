/*
 * Drives the on-screen controls of a replay: it shows and hides the overlay, mirrors the
 * director's state into labels, icons, slider and markers, and turns clicks, holds, keys and drags
 * into director calls. Update and the director's state event both pass through Sync, which
 * compares the director with shown_ and calls Show or Hide on a difference. While shown, Update
 * then picks the layout, reads the keyboard, fades the idle overlay and refreshes the widgets, in
 * that order. Two control sets, desktop and mobile, share the code, and mobileActive_ says which
 * one is refreshed. The shown... fields hold what was last displayed, so a widget is written when
 * its value changes.
 */
#include "vexa/replay/panel/VEXA_UI_ReplayPanel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "vexa/core/VEXA.h"
#include "vexa/core/assets/VEXA_DemoVehicles.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/drivers/input/VEXA_InputManager.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/time_format.h"
#include "vexa/platform/input/devices.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/canvas.h"
#include "vexa/platform/ui/event_system.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/platform/ui/layout_element.h"
#include "vexa/platform/ui/rect_transform.h"
#include "vexa/platform/ui/slider.h"
#include "vexa/platform/ui/widgets.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/panel/VEXA_UI_ReplayPointerInput.h"
#include "vexa/ui/VEXA_UI_ButtonTransition.h"
#include "vexa/ui/VEXA_UI_PageFader.h"

namespace QuorvaneGames {

namespace {

using platform::GameObject;
using platform::Ref;
using Shot = VEXA_ReplayDirector::ReplayShot;

// Tag values for the toast and the crash label, kept outside the shot range 0 to 8 so that
// RefreshControls can compare one number to decide whether the tag label must change.
constexpr int kTagToast = 100;
constexpr int kTagCrash = 99;

bool Near(float a, float b) { return std::fabs(a - b) <= 1e-5f; }

// The first label at or below the object, inactive ones included.
platform::Text* FirstLabel(const GameObject* object) {
  return object != nullptr ? object->GetComponentInChildren<platform::Text>(true) : nullptr;
}

GameObject* ObjectOf(const platform::Component* c) { return c != nullptr ? &c->gameObject() : nullptr; }

// The press relay on the object, made when it has none.
VEXA_UI_ReplayScrubHandler* AddRelay(GameObject& object) {
  // An existing relay is reused, so its events may already carry other subscribers.
  auto* relay = object.GetComponent<VEXA_UI_ReplayScrubHandler>();
  if (relay == nullptr) {
    relay = object.AddComponent<VEXA_UI_ReplayScrubHandler>();
    relay->SetHiddenInInspector(true);
  }
  return relay;
}

// Byte length of the first `chars` UTF-8 characters of the text.
std::size_t PrefixBytes(const std::string& text, std::size_t chars) {
  // UTF-8 continuation bytes have the form 10xxxxxx, so each lead byte is taken together with
  // those after it and a cut can't split a character. The bytes 61 C3 A9 62 hold three characters,
  // and asking for two returns 3. Asking for more than there are returns the full size.
  std::size_t i = 0;
  for (std::size_t n = 0; i < text.size() && n < chars; ++n) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0u) == 0x80u) ++i;
  }
  return i;
}

// Counts the bytes that aren't continuation bytes, which gives characters rather than bytes: 61 C3
// A9 62 counts as 3.
std::size_t CharCount(const std::string& text) {
  std::size_t n = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u) ++n;
  return n;
}

}  // namespace

// Takes over the wired references and colours. Run-time state such as bound_, subscribed_, the
// marker pools and the hold flags is not taken from the original, since the subscriptions and
// clones behind it belong to that panel.
VEXA_UI_ReplayPanel::VEXA_UI_ReplayPanel(const VEXA_UI_ReplayPanel& other)
    : VEXA_UIComponent(other),
      panelRoot(other.panelRoot),
      canvasGroup(other.canvasGroup),
      desktopRoot(other.desktopRoot),
      mobileRoot(other.mobileRoot),
      desktop(other.desktop),
      mobile(other.mobile),
      dragSurface(other.dragSurface),
      revealBlocker(other.revealBlocker),
      settingsReplayButton(other.settingsReplayButton),
      settingsSlowMoDropdown(other.settingsSlowMoDropdown),
      hideWhileReplaying(other.hideWhileReplaying),
      selectedShotColor(other.selectedShotColor),
      selectedShotLabelColor(other.selectedShotLabelColor) {}

// ---------------------------------------------------------------------------
// Pure rules

std::string VEXA_UI_ReplayPanel::FormatTime(int seconds) {
  // Negative input shows as 0:00, and there is no hours field: 125 gives 2:05 and 3725 gives
  // 62:05.
  const int s = std::max(seconds, 0);
  const int rest = s % 60;
  std::string out = std::to_string(s / 60);
  out += ':';
  out += static_cast<char>('0' + rest / 10);
  out += static_cast<char>('0' + rest % 10);
  return out;
}

// Finds the listed speed nearest to the given one. The strict comparison keeps the lower index on
// a tie, and the result is within 0 to 3 for any input, so it can index SPEEDS and SPEED_LABELS
// directly.
int VEXA_UI_ReplayPanel::SpeedIndex(float speed) {
  int best = 0;
  for (int i = 1; i < 4; ++i)
    if (std::fabs(SPEEDS[i] - speed) < std::fabs(SPEEDS[best] - speed)) best = i;
  return best;
}

// Index 0 means switched off. With slow motion on, the search starts at 1, so an unlisted scale
// still maps to one of the options 1 to 3 and is never shown as off.
int VEXA_UI_ReplayPanel::CrashSlowMoIndex(bool slowMoOnCrashes, float crashSlowMoScale) {
  if (!slowMoOnCrashes) return 0;
  int best = 1;
  for (int i = 2; i < 4; ++i)
    if (std::fabs(SLOW_MO_OPTIONS[i] - crashSlowMoScale) < std::fabs(SLOW_MO_OPTIONS[best] - crashSlowMoScale))
      best = i;
  return best;
}

int VEXA_UI_ReplayPanel::RoundedSeconds(float seconds) {
  // Infinity and NaN become 0, and the clamp below keeps the value within int range, because
  // casting a float that doesn't fit is undefined. As halves go to even, 2.5 gives 2 and 3.5 gives
  // 4.
  if (!std::isfinite(seconds)) return 0;
  // nearbyint rounds in the default mode: to nearest, exact halves to even.
  return static_cast<int>(std::nearbyint(static_cast<double>(std::clamp(seconds, -1e9f, 1e9f))));
}

// A failure shows the director's error, or a plain phrase when there is none. Longer text is cut
// to three characters under the limit, so that with the dots it comes to exactly TOAST_MAX_CHARS.
std::string VEXA_UI_ReplayPanel::ToastText(bool saved, const std::string& error) {
  std::string text = saved ? std::string("Saved") : error.empty() ? std::string("Not saved") : error;
  if (CharCount(text) > static_cast<std::size_t>(TOAST_MAX_CHARS))
    text = text.substr(0, PrefixBytes(text, TOAST_MAX_CHARS - 3)) + "...";
  return text;
}

// Joins impacts whose markers would stand closer than mergeDistance on a track of the given width.
// The times must be ascending, because each gap is measured from the neighbour before it. With
// length 100, width 500 and distance 12, the times 10, 12, 14, 30 give gaps of 10, 10 and 80
// units, hence the groups {0, 3} and {3, 1}.
void VEXA_UI_ReplayPanel::GroupImpacts(const float* times, int count, float length, float width, float mergeDistance,
                                       std::vector<MarkerGroup>& out) {
  out.clear();
  if (times == nullptr || length <= 0.0f) return;
  int k = 0;
  while (k < count) {
    MarkerGroup group{k, 1};
    float previous = times[k];
    int next = k + 1;
    // The gap is taken to the previous impact, not to the first of the group, so a chain of close
    // impacts can span more than mergeDistance. A distance of zero or less turns merging off; a
    // width of zero makes each gap zero, so with merging on they all join.
    while (next < count && mergeDistance > 0.0f && width * (times[next] - previous) / length < mergeDistance) {
      previous = times[next];
      ++group.count;
      ++next;
    }
    out.push_back(group);
    k = next;
  }
}

// ---------------------------------------------------------------------------
// Life

void VEXA_UI_ReplayPanel::Awake() { Bind(); }

// Subscribes once per enabled period and catches up at once with a replay that is already running.
// The director has to be fetched before Sync, which shows nothing without one.
void VEXA_UI_ReplayPanel::OnEnable() {
  if (!subscribed_) {
    VEXA_ReplayDirector::OnStateChanged().Subscribe(this, &VEXA_UI_ReplayPanel::DirectorStateChanged);
    subscribed_ = true;
  }
  // Zero makes the next Update past its early returns re-evaluate the layout without waiting for
  // the interval.
  nextReevaluateTime_ = 0.0f;
  director_ = VEXA_ReplayDirector::Current();
  Sync();
}

// Unsubscribes before hiding. Hide can end a scrub and so change the pause of a replay that is
// still active; a state event raised by that would otherwise reach Sync, which would find shown_
// false and show the panel again.
void VEXA_UI_ReplayPanel::OnDisable() {
  if (subscribed_) {
    VEXA_ReplayDirector::OnStateChanged().Unsubscribe(this, &VEXA_UI_ReplayPanel::DirectorStateChanged);
    subscribed_ = false;
  }
  if (shown_) Hide(true);
}

// Connects the widgets to the operations. Awake and Show both call it, and bound_ lets the first
// call alone through, since a second round would subscribe each handler twice and make one click
// toggle the pause on and off again.
void VEXA_UI_ReplayPanel::Bind() {
  if (bound_) return;
  bound_ = true;
  BindSet(desktop);
  BindSet(mobile);
  if (GameObject* surface = ObjectOf(dragSurface.get())) {
    auto* drag = surface->GetComponent<VEXA_UI_ReplayDragSurface>();
    if (drag == nullptr) {
      drag = surface->AddComponent<VEXA_UI_ReplayDragSurface>();
      drag->SetHiddenInInspector(true);
    }
    drag->panel = this;
  }
  if (GameObject* blocker = ObjectOf(revealBlocker.get()))
    AddRelay(*blocker)->onDown.Subscribe(this, &VEXA_UI_ReplayPanel::Reveal);
  if (platform::Button* b = settingsReplayButton.get())
    b->onClick.Subscribe(this, &VEXA_UI_ReplayPanel::StartReplayFromSettings);
  if (platform::Dropdown* d = settingsSlowMoDropdown.get())
    d->onValueChanged.Subscribe(this, &VEXA_UI_ReplayPanel::SetCrashSlowMoFromSettings);
}

template <int I>
void VEXA_UI_ReplayPanel::SelectShotAt() {
  // A click handler takes no argument, so the shot index is carried in the function itself, one
  // instantiation per button.
  SelectShotIndex(I);
}

void VEXA_UI_ReplayPanel::BindSet(Controls& set) {
  using P = VEXA_UI_ReplayPanel;
  // Buttons left unwired are skipped, so a layout may omit any of these controls.
  auto click = [this](const Ref<platform::Button>& button, void (P::*operation)()) {
    if (platform::Button* b = button.get()) b->onClick.Subscribe(this, operation);
  };
  click(set.playPauseButton, &P::TogglePause);
  click(set.speedButton, &P::CycleSpeed);
  click(set.saveButton, &P::SaveReplay);
  click(set.exitButton, &P::ExitReplay);
  click(set.resumeButton, &P::ResumeReplay);
  click(set.shotPopupButton, &P::ToggleShotPopup);
  click(set.focusPrevButton, &P::FocusPrevious);
  click(set.focusNextButton, &P::FocusNext);
  void (P::*shots[SHOT_COUNT])() = {&P::SelectShotAt<0>, &P::SelectShotAt<1>, &P::SelectShotAt<2>,
                                    &P::SelectShotAt<3>, &P::SelectShotAt<4>, &P::SelectShotAt<5>};
  for (std::size_t i = 0; i < set.shotButtons.size() && i < static_cast<std::size_t>(SHOT_COUNT); ++i)
    click(set.shotButtons[i], shots[i]);
  // The slider needs both parts: the relay reports the press and release that frame a scrub, and
  // onValueChanged delivers the positions between them, which are ignored outside a scrub.
  if (platform::Slider* timeline = set.timeline.get()) {
    timeline->onValueChanged.Subscribe(this, &P::OnTimelineValueChanged);
    VEXA_UI_ReplayScrubHandler* relay = AddRelay(timeline->gameObject());
    relay->onDown.Subscribe(this, &P::BeginScrub);
    relay->onUp.Subscribe(this, &P::EndScrub);
  }
  if (platform::Button* rewind = set.rewindButton.get()) {
    VEXA_UI_ReplayScrubHandler* relay = AddRelay(rewind->gameObject());
    relay->onDown.Subscribe(this, &P::BeginRewindHold);
    relay->onUp.Subscribe(this, &P::EndRewindHold);
  }
  // Each shot button's authored colours, to paint it back when it is no longer selected.
  for (const Ref<platform::Button>& ref : set.shotButtons) {
    platform::Button* button = ref.get();
    // Colours are recorded once per button, so one that stands in both sets gets a single entry.
    // This has to happen before PaintShotButtons first runs, or the selected colour could be
    // recorded as the authored one.
    if (button == nullptr) continue;
    bool known = false;
    for (const ShotColors& c : shotColors_) known = known || c.button.get() == button;
    if (known) continue;
    const platform::Graphic* face = button->targetGraphic.get();
    const platform::Text* label = FirstLabel(&button->gameObject());
    shotColors_.push_back({ref, face != nullptr ? face->color : platform::Color::white(),
                           label != nullptr ? label->color : platform::Color::white()});
  }
}

// Brings the panel in line with the director. It acts on a difference only, so calling it each
// frame and again from the state event costs nothing when both agree. A replay that ends this way
// fades out.
void VEXA_UI_ReplayPanel::Sync() {
  if (VEXA_ReplayDirector::IsActive() && director_.get() != nullptr) {
    if (!shown_) Show();
  } else if (shown_) {
    Hide(false);
  }
}

// Resets the panel for a new showing. Bind comes before any painting, the HUD roots are recorded
// before they are switched off, and the layout is chosen before the popup and blocker are closed
// and the controls are filled.
void VEXA_UI_ReplayPanel::Show() {
  shown_ = true;
  Bind();
  // The driving interface steps aside; each root's state is given back at the end.
  if (hudStates_.size() != hideWhileReplaying.size()) hudStates_.assign(hideWhileReplaying.size(), false);
  for (std::size_t i = 0; i < hideWhileReplaying.size(); ++i) {
    GameObject* root = hideWhileReplaying[i].get();
    // Records activeSelf before changing it, so a root that was already off stays off when Hide
    // restores the states.
    hudStates_[i] = root != nullptr && root->activeSelf();
    if (hudStates_[i]) root->SetActive(false);
  }
  // Activated afresh, so its fader fades it in again.
  if (GameObject* root = panelRoot.get()) {
    if (root->activeSelf()) root->SetActive(false);
    root->SetActive(true);
  }
  if (platform::CanvasGroup* group = canvasGroup.get()) group->blocksRaycasts = true;
  visibility_ = 1.0f;
  idleSeconds_ = 0.0f;
  // False means this class has written no alpha below 1, so UpdateAutoHide leaves the canvas group
  // alone at full visibility and doesn't write over the fader's fade-in.
  writingAlpha_ = false;
  photoModeHidden_ = false;
  scrubbing_ = rewindHeldByButton_ = rewindHeldByKey_ = false;
  toastUntil_ = 0.0f;
  // The labels may still hold the values of the last replay, so the first refresh must write them
  // regardless.
  ForceRefresh();
  SelectLayout(true);
  SetShotPopup(false);
  SetRevealBlocker(false);
  // Both sets get their markers now, so a later change of layout finds them in place.
  BuildMarkers(desktop, desktopImpactMarkers_, desktopCutMarkers_);
  BuildMarkers(mobile, mobileImpactMarkers_, mobileCutMarkers_);
  if (director_.get() != nullptr) {
    RefreshShotAvailability();
    RefreshControls();
  }
}

// Undoes Show. The holds are released first, so that neither a scrub's pause nor a rewind outlasts
// the overlay. A null or inactive panel root ends the method only after the HUD roots have their
// recorded states back.
void VEXA_UI_ReplayPanel::Hide(bool immediate) {
  shown_ = false;
  ReleaseHolds();
  SetShotPopup(false);
  SetRevealBlocker(false);
  for (std::size_t i = 0; i < hideWhileReplaying.size() && i < hudStates_.size(); ++i) {
    GameObject* root = hideWhileReplaying[i].get();
    if (root != nullptr && root->activeSelf() != hudStates_[i]) root->SetActive(hudStates_[i]);
  }
  GameObject* root = panelRoot.get();
  if (root == nullptr || !root->activeSelf()) return;
  VEXA_UI_PageFader* fader = root->GetComponent<VEXA_UI_PageFader>();
  // The fade is used when the root is active in the hierarchy and has a fader; otherwise, or when
  // the panel itself is being disabled, the root is switched off on the spot.
  if (!immediate && root->activeInHierarchy() && fader != nullptr) fader->FadeOutAndDisable();
  else root->SetActive(false);
}

// Fetches the director afresh each frame, and updates the settings widgets even with no replay
// shown, since they belong to the settings page. Sync may show or hide the panel here, so shown_
// is read after it.
void VEXA_UI_ReplayPanel::Update() {
  director_ = VEXA_ReplayDirector::Current();
  RefreshSettingsButton();
  Sync();
  VEXA_ReplayDirector* d = director_.get();
  if (!shown_ || d == nullptr) return;
  platform::CanvasGroup* group = canvasGroup.get();
  // Photo mode hides the overlay once, on entry, and lets go of holds, because the return below
  // skips the code that would notice a released key. Raycasts are turned off as well, since an
  // invisible group would still catch the pointer.
  if (VEXA_PhotoMode::IsActive) {
    if (!photoModeHidden_) {
      photoModeHidden_ = true;
      ReleaseHolds();
      SetShotPopup(false);
      WriteAlpha(0.0f);
      if (group != nullptr) group->blocksRaycasts = false;
    }
    return;
  }
  // On leaving photo mode the overlay returns at full visibility with a fresh idle time, whatever
  // its state was before.
  if (photoModeHidden_) {
    photoModeHidden_ = false;
    idleSeconds_ = 0.0f;
    visibility_ = 1.0f;
    WriteAlpha(1.0f);
    if (group != nullptr) group->blocksRaycasts = true;
  }
  const float now = platform::Time::unscaledTime();
  // The mobile setting and the hood camera can change without an event reaching this class, so
  // they are polled, at intervals rather than each frame. Unscaled time keeps this going when game
  // time is slowed or stopped.
  if (now >= nextReevaluateTime_) {
    nextReevaluateTime_ = now + REEVALUATE_INTERVAL;
    SelectLayout(false);
    RefreshShotAvailability();
  }
  // Keys come before auto-hide, so a rewind begun in this frame already counts as a hold there.
  ReadKeyboard();
  if (!shown_ || director_.get() == nullptr) return;  // a key may have ended the replay
  UpdateAutoHide();
  RefreshControls();
}

// Runs between Updates, so it fetches the director itself rather than trusting the one from the
// last frame. The argument isn't used.
void VEXA_UI_ReplayPanel::DirectorStateChanged(VEXA_ReplayDirector*) {
  director_ = VEXA_ReplayDirector::Current();
  Sync();
  const VEXA_ReplayDirector* d = director_.get();
  const bool paused = d != nullptr && d->IsPaused();
  // A pause brings a faded overlay back, so the player sees what stopped.
  if (paused && shown_ && !wasPaused_ && visibility_ < 1.0f) Reveal();
  // Kept up to date even while hidden, so that Reveal above reacts to the change into pause and
  // not to each event during one.
  wasPaused_ = paused;
  if (shown_ && d != nullptr) RefreshControls();
}

// ---------------------------------------------------------------------------
// Layout and controls

void VEXA_UI_ReplayPanel::SelectLayout(bool force) {
  // The mobile set is chosen only when the setting asks for it and a mobile root is wired;
  // otherwise the desktop set is used.
  const VEXA_Settings* settings = VEXASettings();
  const bool wantMobile = settings != nullptr && settings->mobileControllerEnabled && mobileRoot.get() != nullptr;
  if (!force && wantMobile == mobileActive_ && hasActiveSet_) return;
  // Must precede the change of mobileActive_, because SetShotPopup acts on the active set: done
  // later, it would leave the old set's popup open.
  SetShotPopup(false);
  mobileActive_ = wantMobile;
  hasActiveSet_ = true;
  SetActive(desktopRoot.get(), !wantMobile);
  SetActive(mobileRoot.get(), wantMobile);
  // RefreshControls fills the active set alone, so the set just switched to may show old values
  // until the remembered ones are dropped.
  ForceRefresh();
  if (!wantMobile) SetRevealBlocker(false);
}

void VEXA_UI_ReplayPanel::RefreshShotAvailability() {
  const VEXA_ReplayDirector* d = director_.get();
  if (d == nullptr) return;
  hoodAvailable_ = d->IsShotAvailable(Shot::Hood);
  // Both sets are updated, so the hood button is already right after a change of layout. A set
  // with too few shot buttons to hold one is skipped.
  for (const Controls* set : {&desktop, &mobile})
    if (set->shotButtons.size() > static_cast<std::size_t>(HOOD_INDEX))
      SetActive(ObjectOf(set->shotButtons[HOOD_INDEX].get()), hoodAvailable_);
}

// Sets the remembered values to ones the state can't take, so the next RefreshControls writes
// everything. INT_MIN is needed where -1 could be real: a negative resume count is a valid value
// and shows RESUME without a number. Speed (0 to 3) and the icon state (0 or 1) can use -1.
void VEXA_UI_ReplayPanel::ForceRefresh() {
  shownSeconds_ = shownResumes_ = shownLength_ = shownTag_ = shownFocusSlot_ = shownSelectedShot_ = INT_MIN;
  shownSpeed_ = shownPaused_ = -1;
}

// Changes the object only on a difference and counts that in writes_, so a frame in which nothing
// changed leaves the counter as it was.
void VEXA_UI_ReplayPanel::SetActive(GameObject* object, bool active) {
  if (object == nullptr || object->activeSelf() == active) return;
  object->SetActive(active);
  ++writes_;
}

void VEXA_UI_ReplayPanel::SetText(platform::Text* label, const char* text) {
  if (label == nullptr || label->text == text) return;
  label->text = text;
  ++writes_;
}

void VEXA_UI_ReplayPanel::SetText(platform::Text* label, const std::string& text) { SetText(label, text.c_str()); }

// Writes the text and shortens it to the label's width. The new text must be in the label before
// measuring, as preferredWidth reads what the label holds.
void VEXA_UI_ReplayPanel::SetFittedText(platform::Text* label, const std::string& text) {
  if (label == nullptr) return;
  float width = 0.0f;
  if (const platform::RectTransform* rect = label->rectTransform()) width = rect->rect().width();
  // A rect of no real width, as before a layout pass, falls back to the layout element's preferred
  // width. If that gives nothing either, the text stays whole.
  if (width <= 1.0f)
    if (const auto* element = label->gameObject().GetComponent<platform::LayoutElement>())
      if (element->preferredWidth > 0.0f) width = element->preferredWidth;
  const std::string before = label->text;
  label->text = text;
  if (width > 1.0f) {
    // One character shorter at a time, until it fits or one character is left.
    std::size_t n = CharCount(text);
    // The dots are added to each shorter prefix before it is measured: Falcon is tried as
    // Falco..., then Falc..., and at the narrowest stays F..., even if that is still too wide.
    while (label->preferredWidth() > width && n > 1) {
      --n;
      label->text = text.substr(0, PrefixBytes(text, n)) + "...";
    }
  }
  // Compared with the text from before the call, so the trial texts don't count as writes.
  if (label->text != before) ++writes_;
}

platform::Text* VEXA_UI_ReplayPanel::ResumeLabel(Controls& set) {
  // Looks the label up under the button on first need and keeps it in the set, for layouts that
  // didn't wire one.
  if (set.resumeLabel.get() == nullptr && set.resumeButton.get() != nullptr)
    set.resumeLabel = FirstLabel(&set.resumeButton->gameObject());
  return set.resumeLabel.get();
}

// Copies the director's state into the active set, comparing most values with what was last shown.
// The slider and resume button are compared with the widget itself, so ForceRefresh doesn't matter
// to them.
void VEXA_UI_ReplayPanel::RefreshControls() {
  const VEXA_ReplayDirector* d = director_.get();
  if (d == nullptr) return;
  Controls& set = mobileActive_ ? mobile : desktop;
  const float length = d->TimelineLength();
  const float position = d->TimelinePosition();
  // During a scrub the slider belongs to the player; writing the replay position would pull the
  // handle away from the pointer. A timeline of zero length rests at 0.
  if (platform::Slider* timeline = set.timeline.get(); timeline != nullptr && !scrubbing_) {
    const float value = length > 0.0f ? platform::Mathf::Clamp01(position / length) : 0.0f;
    if (timeline->value() != value) timeline->SetValueWithoutNotify(value);
  }
  const bool canResume = d->CanResume();
  SetActive(ObjectOf(set.resumeButton.get()), canResume);
  const int resumes = d->ResumesRemaining();
  if (resumes != shownResumes_) {
    shownResumes_ = resumes;
    SetText(ResumeLabel(set), resumes < 0 ? std::string("RESUME") : "RESUME (" + std::to_string(resumes) + ")");
  }
  // The position is rounded down and the length below to nearest: in a replay of 59.9 seconds the
  // elapsed time reads 0:59 at the end beside a length of 1:00. The clamp keeps the cast within
  // int range.
  const int seconds = static_cast<int>(std::floor(std::clamp(position, -1e9f, 1e9f)));
  if (seconds != shownSeconds_) {
    shownSeconds_ = seconds;
    SetText(set.timeLabel.get(), FormatTime(seconds));
  }
  const int rounded = RoundedSeconds(length);
  if (rounded != shownLength_) {
    shownLength_ = rounded;
    SetText(set.lengthLabel.get(), FormatTime(rounded));
  }
  const int speed = SpeedIndex(d->PlaybackSpeed());
  if (speed != shownSpeed_) {
    shownSpeed_ = speed;
    SetText(set.speedLabel.get(), SPEED_LABELS[speed]);
  }
  const int stepping = d->IsStepping() ? 1 : 0;
  if (stepping != shownPaused_) {
    shownPaused_ = stepping;
    SetActive(set.playIcon.get(), stepping == 0);
    SetActive(set.pauseIcon.get(), stepping == 1);
  }
  const int active = static_cast<int>(d->ActiveShot());
  // A running toast comes before crash slow motion, and that before the shot name. When the toast
  // time is over, the number differs from shownTag_ and the label changes back by itself.
  const int tag = platform::Time::unscaledTime() < toastUntil_ ? kTagToast : d->IsCrashSlowMoActive() ? kTagCrash : active;
  if (tag != shownTag_) {
    shownTag_ = tag;
    SetText(set.tagLabel.get(), tag == kTagToast   ? toastText_.c_str()
                                : tag == kTagCrash ? CRASH_TAG
                                : tag >= 0 && tag < 9 ? SHOT_TAGS[tag]
                                                      : PLAIN_TAG);
  }
  const int selected = static_cast<int>(d->SelectedShot());
  if (selected != shownSelectedShot_) {
    shownSelectedShot_ = selected;
    // Both sets are painted, while the popup label belongs to the active set and is caught up
    // through ForceRefresh when the layout changes.
    PaintShotButtons(desktop, selected);
    PaintShotButtons(mobile, selected);
    SetText(set.shotPopupLabel.get(), selected >= 0 && selected < 9 ? SHOT_NAMES[selected] : SHOT_NAMES[0]);
  }
  const int slot = d->FocusSlot();
  if (slot != shownFocusSlot_) {
    shownFocusSlot_ = slot;
    // The name is looked up when the focus slot changes, not each frame; a slot without a vehicle
    // shows a dash.
    const VEXA_CarController* car = d->FocusVehicle();
    SetFittedText(set.focusLabel.get(),
                  car != nullptr ? VEXA_DemoVehicles::GetDisplayName(car->gameObject().name()) : std::string("-"));
    RefreshShotAvailability();  // the new car may have no hood camera
  }
}

// Button i stands for shot i. A selected shot outside the buttons' range matches none, so each
// goes back to its authored colours, or to white where none were recorded.
void VEXA_UI_ReplayPanel::PaintShotButtons(const Controls& set, int selected) {
  for (std::size_t i = 0; i < set.shotButtons.size() && i < static_cast<std::size_t>(SHOT_COUNT); ++i) {
    platform::Button* button = set.shotButtons[i].get();
    if (button == nullptr) continue;
    const ShotColors* authored = nullptr;
    for (const ShotColors& c : shotColors_)
      if (c.button.get() == button) authored = &c;
    const bool on = static_cast<int>(i) == selected;
    const platform::Color white = platform::Color::white();
    if (platform::Graphic* face = button->targetGraphic.get()) {
      face->color = on ? selectedShotColor : authored != nullptr ? authored->background : white;
      ++writes_;
    }
    if (platform::Text* label = FirstLabel(&button->gameObject())) {
      label->color = on ? selectedShotLabelColor : authored != nullptr ? authored->label : white;
      ++writes_;
    }
    // Comes after the label colour is written, so the transition handler resamples the new colour
    // and not the one before.
    if (auto* handler = button->gameObject().GetComponent<VEXA_UI_ButtonTransitionHandler>())
      handler->ResampleLabelColors();
  }
}

// Offers the replay button and the slow-motion choice while a director exists, whether or not a
// replay runs.
void VEXA_UI_ReplayPanel::RefreshSettingsButton() {
  VEXA_ReplayDirector* d = director_.get();
  SetActive(ObjectOf(settingsReplayButton.get()), d != nullptr);
  platform::Dropdown* dropdown = settingsSlowMoDropdown.get();
  SetActive(ObjectOf(dropdown), d != nullptr);
  if (d == nullptr || dropdown == nullptr) return;
  // Any other number of options is replaced by the four captions, whose order must match the
  // indices of CrashSlowMoIndex and SLOW_MO_OPTIONS.
  if (dropdown->options.size() != 4) {
    dropdown->options.clear();
    for (const char* caption : SLOW_MO_CAPTIONS) dropdown->options.push_back({caption, {}});
    dropdown->RefreshShownValue();
  }
  const int index = CrashSlowMoIndex(d->slowMoOnCrashes, d->crashSlowMoScale);
  if (dropdown->value() != index) {
    // Set without notifying: the change event would run SetCrashSlowMoFromSettings and overwrite a
    // custom scale on the director with the nearest listed one.
    dropdown->SetValueWithoutNotify(index);
    dropdown->RefreshShownValue();
    ++writes_;
  }
}

// ---------------------------------------------------------------------------
// Markers

void VEXA_UI_ReplayPanel::BuildMarkers(Controls& set, std::vector<Ref<GameObject>>& impactPool,
                                       std::vector<Ref<GameObject>>& cutPool) {
  VEXA_ReplayDirector* d = director_.get();
  const float length = d != nullptr ? d->TimelineLength() : 0.0f;
  float width = 0.0f;
  GameObject* impactTemplate = ObjectOf(set.impactMarkerTemplate.get());
  if (impactTemplate != nullptr)
    if (const platform::Transform* parent = impactTemplate->transform().parent())
      if (const auto* rect = parent->gameObject().GetComponent<platform::RectTransform>()) width = rect->rect().width();

  // Clones of the template under its parent, made once and reused.
  auto take = [](GameObject& original, std::vector<Ref<GameObject>>& pool, std::size_t index) -> GameObject* {
    while (pool.size() < index + 1) pool.emplace_back();
    // An entry is empty when it is new or its clone has been destroyed, and either way it is made
    // again.
    if (pool[index].get() == nullptr) {
      GameObject* clone = platform::Instantiate(original, original.transform().parent(), false);
      std::string name = original.name();
      // A template called Impact Marker Template gives Impact Marker 0, Impact Marker 1 and so on;
      // the 8 is the length of the removed word.
      if (const std::size_t at = name.find("Template"); at != std::string::npos) name.erase(at, 8);
      while (!name.empty() && name.back() == ' ') name.pop_back();
      clone->SetName(name + " " + std::to_string(index));
      pool[index] = clone;
    }
    GameObject* marker = pool[index].get();
    if (!marker->activeSelf()) marker->SetActive(true);
    return marker;
  };
  auto place = [](GameObject& marker, float fraction) {
    auto* rect = marker.GetComponent<platform::RectTransform>();
    if (rect == nullptr) return;
    // Both anchors get the same x and the offset becomes 0, so the marker keeps its place when the
    // track changes width. An event at 30 of 120 seconds sits at 0.25; the vertical values are
    // kept.
    const float f = platform::Mathf::Clamp01(fraction);
    rect->SetAnchors({f, rect->anchorMin().y}, {f, rect->anchorMax().y});
    rect->SetAnchoredPosition({0.0f, rect->anchoredPosition().y});
  };

  std::size_t usedImpacts = 0;
  if (impactTemplate != nullptr && length > 0.0f) {
    const int count = d->ImpactCount();
    impactTimes_.resize(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) impactTimes_[static_cast<std::size_t>(i)] = d->ImpactTime(i);
    // Neighbours are measured in time order, whatever order the impacts were listed in.
    std::sort(impactTimes_.begin(), impactTimes_.end());
    GroupImpacts(impactTimes_.data(), count, length, width, set.markerMergeDistance, groups_);
    for (const MarkerGroup& group : groups_) {
      GameObject* marker = take(*impactTemplate, impactPool, usedImpacts++);
      // A group stands at its earliest impact, so the seek set below leads to the start of the
      // chain.
      const float at = impactTimes_[static_cast<std::size_t>(group.first)];
      place(*marker, at / length);
      if (platform::Text* label = FirstLabel(marker)) {
        // The number appears from two impacts on; a single one hides the label, which a reused
        // marker may still have switched on.
        label->gameObject().SetActive(group.count > 1);
        if (group.count > 1) label->text = std::to_string(group.count);
      }
      if (auto* button = marker->GetComponent<platform::Button>()) {
        auto* drag = marker->GetComponent<VEXA_UI_ReplayMarkerDrag>();
        if (drag == nullptr) {
          drag = marker->AddComponent<VEXA_UI_ReplayMarkerDrag>();
          drag->SetHiddenInInspector(true);
        }
        drag->timeline = set.timeline;
        drag->panel = this;
        // Starts a little before the impact so the approach is seen, but never before the start of
        // the timeline.
        drag->seekSeconds = std::max(0.0f, at - IMPACT_LEAD_SECONDS);
        // Markers are reused between replays, so the old handler is dropped first; otherwise one
        // click would seek once for each time the marker was built.
        button->onClick.Clear();
        button->onClick.Subscribe(drag, &VEXA_UI_ReplayMarkerDrag::Click);
      }
    }
  }
  std::size_t usedCuts = 0;
  if (GameObject* cutTemplate = set.cutMarkerTemplate.get(); cutTemplate != nullptr && length > 0.0f) {
    const int count = d->CutCount();
    for (int i = 0; i < count; ++i) place(*take(*cutTemplate, cutPool, usedCuts++), d->CutTime(i) / length);
  }
  // Markers left from a replay with more events are switched off and kept in the pool for later.
  for (std::size_t i = usedImpacts; i < impactPool.size(); ++i)
    if (GameObject* m = impactPool[i].get(); m != nullptr && m->activeSelf()) m->SetActive(false);
  for (std::size_t i = usedCuts; i < cutPool.size(); ++i)
    if (GameObject* m = cutPool[i].get(); m != nullptr && m->activeSelf()) m->SetActive(false);
}

namespace {
int ActiveCount(const std::vector<Ref<GameObject>>& pool) {
  int n = 0;
  for (const Ref<GameObject>& m : pool) n += m.get() != nullptr && m->activeSelf() ? 1 : 0;
  return n;
}
// BuildMarkers fills a pool from the front, so the active markers have the indices 0 to
// ActiveCount - 1. An index outside the pool, or one of a marker not in use, gives null.
GameObject* ActiveEntry(const std::vector<Ref<GameObject>>& pool, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= pool.size()) return nullptr;
  GameObject* m = pool[static_cast<std::size_t>(index)].get();
  return m != nullptr && m->activeSelf() ? m : nullptr;
}
}  // namespace

int VEXA_UI_ReplayPanel::ActiveImpactMarkerCount() const {
  return ActiveCount(mobileActive_ ? mobileImpactMarkers_ : desktopImpactMarkers_);
}
int VEXA_UI_ReplayPanel::ActiveCutMarkerCount() const {
  return ActiveCount(mobileActive_ ? mobileCutMarkers_ : desktopCutMarkers_);
}
GameObject* VEXA_UI_ReplayPanel::ActiveImpactMarker(int index) const {
  return ActiveEntry(mobileActive_ ? mobileImpactMarkers_ : desktopImpactMarkers_, index);
}
GameObject* VEXA_UI_ReplayPanel::ActiveCutMarker(int index) const {
  return ActiveEntry(mobileActive_ ? mobileCutMarkers_ : desktopCutMarkers_, index);
}

// ---------------------------------------------------------------------------
// Operations

void VEXA_UI_ReplayPanel::ClearSelection() {
  if (platform::EventSystem* events = platform::EventSystem::current())
    if (events->currentSelectedGameObject() != nullptr) events->SetSelectedGameObject(nullptr);
}

// Null while the overlay is hidden, so pointer events that arrive late, as during the fade-out, do
// nothing in the callers that use it.
VEXA_ReplayDirector* VEXA_UI_ReplayPanel::ShownDirector() const { return shown_ ? director_.get() : nullptr; }

void VEXA_UI_ReplayPanel::TogglePause() {
  ClearSelection();
  if (VEXA_ReplayDirector* d = director_.get(); d != nullptr && VEXA_ReplayDirector::IsActive())
    d->SetPaused(!d->IsPaused());
}

void VEXA_UI_ReplayPanel::CycleSpeed() {
  ClearSelection();
  if (VEXA_ReplayDirector* d = director_.get(); d != nullptr && VEXA_ReplayDirector::IsActive())
    d->CyclePlaybackSpeed();
}

void VEXA_UI_ReplayPanel::SaveReplay() {
  ClearSelection();
  VEXA_ReplayDirector* d = director_.get();
  if (d == nullptr || !VEXA_ReplayDirector::IsActive()) return;
  const std::string name = "Replay " + platform::DateTime::Now().ToString("yyyy-MM-dd HH-mm-ss");
  std::string path, error;
  const bool saved = d->SaveClip(name, path, error);
  // The toast replaces the tag label until its time is up. The idle time starts again so the
  // overlay doesn't begin to fade under the message.
  toastText_ = ToastText(saved, error);
  toastUntil_ = platform::Time::unscaledTime() + TOAST_SECONDS;
  idleSeconds_ = 0.0f;
  // A second save during a running toast keeps the same tag number, so without this reset the
  // label would go on showing the first message.
  shownTag_ = INT_MIN;
  if (!saved) platform::Debug::LogWarning(std::string(SaveFailedWarning) + error, this);
}

void VEXA_UI_ReplayPanel::ExitReplay() {
  ClearSelection();
  // Stopping may raise the state event and hide the panel before this returns, so callers must
  // check shown_ again, as Update does.
  if (VEXA_ReplayDirector* d = director_.get()) d->StopReplay();
}

void VEXA_UI_ReplayPanel::ResumeReplay() {
  ClearSelection();
  // CanResume is asked again here because the Enter keys lead to this method even when the resume
  // button is hidden.
  if (VEXA_ReplayDirector* d = director_.get(); d != nullptr && d->CanResume()) d->ResumeFromReplay();
}

void VEXA_UI_ReplayPanel::SelectShotIndex(int index) {
  ClearSelection();
  VEXA_ReplayDirector* d = director_.get();
  if (index < 0 || index >= SHOT_COUNT || d == nullptr) return;
  SetShotPopup(false);
  // The cast requires the first SHOT_COUNT values of the enum to be in the order of the shot
  // buttons.
  d->SelectShot(static_cast<Shot>(index));
}

bool VEXA_UI_ReplayPanel::IsShotPopupOpen() const {
  const GameObject* popup = ActiveControls().shotPopupRoot.get();
  return popup != nullptr && popup->activeSelf();
}

// Acts on the active set's popup only, so a caller about to change the layout closes it first.
void VEXA_UI_ReplayPanel::SetShotPopup(bool open) {
  GameObject* popup = (mobileActive_ ? mobile : desktop).shotPopupRoot.get();
  if (popup != nullptr && popup->activeSelf() != open) popup->SetActive(open);
}

void VEXA_UI_ReplayPanel::ToggleShotPopup() {
  ClearSelection();
  SetShotPopup(!IsShotPopupOpen());
}

void VEXA_UI_ReplayPanel::FocusPrevious() {
  ClearSelection();
  if (VEXA_ReplayDirector* d = director_.get()) d->FocusPrevious();
}

void VEXA_UI_ReplayPanel::FocusNext() {
  ClearSelection();
  if (VEXA_ReplayDirector* d = director_.get()) d->FocusNext();
}

// Seeks only during a scrub; other changes of the slider are ignored. The value is a fraction of
// the timeline: 0.25 of 80 seconds seeks to 20.
void VEXA_UI_ReplayPanel::OnTimelineValueChanged(float value) {
  if (!scrubbing_) return;
  if (VEXA_ReplayDirector* d = director_.get())
    d->Seek(platform::Mathf::Clamp01(value) * d->TimelineLength());
}

void VEXA_UI_ReplayPanel::SeekFromMarker(float seconds) {
  VEXA_ReplayDirector* d = ShownDirector();
  if (d == nullptr) return;
  d->Seek(seconds);
  ClearSelection();
}

void VEXA_UI_ReplayPanel::StartReplayFromSettings() {
  ClearSelection();
  const VEXA_ReplayStartResult result = VEXA::StartReplay();
  if (result == VEXA_ReplayStartResult::Started) return;
  // The director's own message is preferred, and the name of the result stands in when there is no
  // director or the message is empty.
  const VEXA_ReplayDirector* d = VEXA_ReplayDirector::Current();
  VEXA_Events::Event_OnVEXAUIInformer(d != nullptr && !d->LastStartMessage().empty()
                                          ? d->LastStartMessage()
                                          : std::string("The replay could not start (") +
                                                VEXA_ReplayStartResultName(result) + ").");
}

void VEXA_UI_ReplayPanel::SetCrashSlowMoFromSettings(int index) {
  VEXA_ReplayDirector* d = VEXA_ReplayDirector::Current();
  if (d == nullptr) return;
  // The counterpart of CrashSlowMoIndex: 0 turns slow motion off and leaves the scale as it was,
  // while 1 to 3 turn it on with that option's scale. Indices outside the list are clamped.
  const int i = std::clamp(index, 0, 3);
  d->slowMoOnCrashes = i > 0;
  if (i > 0) d->crashSlowMoScale = SLOW_MO_OPTIONS[i];
}

// ---------------------------------------------------------------------------
// Holds

void VEXA_UI_ReplayPanel::BeginScrub() {
  VEXA_ReplayDirector* d = ShownDirector();
  // A second press during a scrub is ignored; otherwise it would record the pause set below as the
  // player's own, and the replay would stay paused after release.
  if (d == nullptr || scrubbing_) return;
  // Set before pausing: a state event raised by the pause refreshes the controls, and without the
  // flag that would move the slider back off the pressed position.
  scrubbing_ = true;
  scrubWasPaused_ = d->IsPaused();
  d->SetPaused(true);
  const platform::Slider* timeline = ActiveControls().timeline.get();
  if (timeline == nullptr) return;
  const float length = d->TimelineLength();
  const float target = platform::Mathf::Clamp01(timeline->value()) * length;
  // Catches up with a slider value that changed before scrubbing_ was set, which
  // OnTimelineValueChanged dropped. A difference within 0.01 seconds causes no seek.
  if (std::fabs(target - d->TimelinePosition()) > 0.01f) d->Seek(target);
}

void VEXA_UI_ReplayPanel::EndScrub() {
  if (!scrubbing_) return;
  scrubbing_ = false;
  // Gives back the pause state from before the scrub, unless the replay has ended meanwhile.
  if (VEXA_ReplayDirector* d = director_.get(); d != nullptr && VEXA_ReplayDirector::IsActive())
    d->SetPaused(scrubWasPaused_);
  ClearSelection();
}

// The button and the Left key each have a flag, and rewinding ends when neither holds it: letting
// go of the button with the key still down keeps the replay rewinding.
void VEXA_UI_ReplayPanel::BeginRewindHold() {
  VEXA_ReplayDirector* d = ShownDirector();
  if (d == nullptr) return;
  rewindHeldByButton_ = true;
  d->SetRewinding(true);
}

void VEXA_UI_ReplayPanel::EndRewindHold() {
  if (!rewindHeldByButton_) return;
  rewindHeldByButton_ = false;
  if (!rewindHeldByKey_)
    if (VEXA_ReplayDirector* d = director_.get()) d->SetRewinding(false);
  ClearSelection();
}

// Ends a scrub and both kinds of rewind at once. A release that arrives afterwards finds its flag
// cleared and does nothing.
void VEXA_UI_ReplayPanel::ReleaseHolds() {
  if (scrubbing_) EndScrub();
  if (rewindHeldByButton_ || rewindHeldByKey_) {
    rewindHeldByButton_ = rewindHeldByKey_ = false;
    if (VEXA_ReplayDirector* d = director_.get()) d->SetRewinding(false);
  }
}

// ---------------------------------------------------------------------------
// Keys and auto-hide

void VEXA_UI_ReplayPanel::ReadKeyboard() {
  VEXA_ReplayDirector* d = director_.get();
  const platform::Keyboard* keys = platform::Keyboard::current();
  // Typing in an input field must not steer the replay. The release of a held key can't be read on
  // this path, so its rewind is ended here.
  if (keys == nullptr || d == nullptr || VEXA_InputManager::IsTypingInInputField()) {
    // A rewind held by the key ends as on its release.
    if (rewindHeldByKey_) {
      rewindHeldByKey_ = false;
      if (!rewindHeldByButton_ && d != nullptr) d->SetRewinding(false);
    }
    return;
  }
  using platform::Key;
  if ((*keys)[Key::Space].wasPressedThisFrame()) TogglePause();
  const bool left = (*keys)[Key::LeftArrow].isPressed();
  // The flag turns the held state into one call on press and one on release, instead of a call
  // each frame.
  if (left && !rewindHeldByKey_) {
    rewindHeldByKey_ = true;
    d->SetRewinding(true);
  } else if (!left && rewindHeldByKey_) {
    rewindHeldByKey_ = false;
    if (!rewindHeldByButton_) d->SetRewinding(false);
  }
  // Jumps forward, at most to the end, and not during a scrub, where the slider sets the position.
  if ((*keys)[Key::RightArrow].wasPressedThisFrame() && !scrubbing_)
    d->Seek(std::min(d->TimelineLength(), d->TimelinePosition() + KEY_SEEK_SECONDS));
  // Steps start from the listed speed nearest to the current one and stop at either end of the
  // list, so a bracket key pressed at the end sets the same speed again.
  const int speed = SpeedIndex(d->PlaybackSpeed());
  if ((*keys)[Key::LeftBracket].wasPressedThisFrame()) d->SetPlaybackSpeed(SPEEDS[std::max(0, speed - 1)]);
  if ((*keys)[Key::RightBracket].wasPressedThisFrame()) d->SetPlaybackSpeed(SPEEDS[std::min(3, speed + 1)]);
  // Escape returns at once, so Enter in the same frame can't resume from a replay that was just
  // stopped.
  if ((*keys)[Key::Escape].wasPressedThisFrame()) {
    ExitReplay();
    return;
  }
  if ((*keys)[Key::Enter].wasPressedThisFrame() || (*keys)[Key::NumpadEnter].wasPressedThisFrame()) ResumeReplay();
}

float VEXA_UI_ReplayPanel::AutoHideSeconds() const {
  const VEXA_ReplayDirector* d = director_.get();
  return d != nullptr ? d->autoHideSeconds : 3.0f;
}

bool VEXA_UI_ReplayPanel::AnyInput() const {
  // Keys are looked at before the blocker, so any key brings the overlay back even while the
  // blocker is up.
  if (const platform::Keyboard* keys = platform::Keyboard::current(); keys != nullptr && keys->anyKey().isPressed())
    return true;
  // While the blocker stands, only its own press reveals the overlay.
  if (const GameObject* blocker = ObjectOf(revealBlocker.get()); blocker != nullptr && blocker->activeSelf())
    return false;
  if (const platform::Mouse* mouse = platform::Mouse::current()) {
    // The squared length is compared, so movement up to 0.1 counts as none: a delta of (0.05,
    // 0.05) gives 0.005 and is ignored.
    if (mouse->delta().ReadVector2().sqrMagnitude() > 0.01f) return true;
    if (mouse->leftButton().isPressed() || mouse->rightButton().isPressed()) return true;
    if (mouse->scroll().ReadVector2() != platform::Vector2::zero()) return true;
  }
  if (const platform::Touchscreen* touch = platform::Touchscreen::current(); touch != nullptr && touch->touchCount() > 0)
    return true;
  return false;
}

// Fades the overlay out after a time without input and back in as soon as there is some. A hold, a
// pause or an open shot popup keeps it visible, and a time of zero or less turns hiding off.
void VEXA_UI_ReplayPanel::UpdateAutoHide() {
  const VEXA_ReplayDirector* d = director_.get();
  const float hideAfter = AutoHideSeconds();
  const float dt = platform::Time::unscaledDeltaTime();
  const bool holding = scrubbing_ || rewindHeldByButton_ || rewindHeldByKey_;
  const bool idle = !holding && d != nullptr && !d->IsPaused() && !IsShotPopupOpen() && hideAfter > 0.0f && !AnyInput();
  // One frame that isn't idle resets the count. With a limit of 3 and frames of 0.5 seconds, the
  // sixth idle frame reaches 3.0 and starts the fade.
  idleSeconds_ = idle ? idleSeconds_ + dt : 0.0f;
  const float target = hideAfter > 0.0f && idleSeconds_ >= hideAfter ? 0.0f : 1.0f;
  if (Near(visibility_, target)) {
    // Within a rounding of the target: land on it exactly.
    const bool landing = visibility_ != target;
    visibility_ = target;
    // At full visibility alpha is written only on landing or when the last written value was below
    // 1; in other frames it is left to the page fader.
    if (landing || (target == 1.0f && writingAlpha_)) WriteAlpha(target);
  } else {
    // A full fade takes FADE_SECONDS of unscaled time, and one reversed midway goes on from the
    // visibility it had reached.
    visibility_ = platform::Mathf::MoveTowards(visibility_, target, dt / FADE_SECONDS);
    WriteAlpha(visibility_);
  }
  // On mobile a faded overlay still has its buttons under the finger, so the blocker takes the
  // first tap, and its press calls Reveal.
  SetRevealBlocker(mobileActive_ && visibility_ < HIDDEN_ALPHA);
}

void VEXA_UI_ReplayPanel::WriteAlpha(float alpha) {
  // Remembers whether the group was left below full alpha, which UpdateAutoHide needs to know to
  // write 1 again.
  writingAlpha_ = alpha < 1.0f;
  if (platform::CanvasGroup* group = canvasGroup.get()) group->alpha = alpha;
}

void VEXA_UI_ReplayPanel::SetRevealBlocker(bool on) { SetActive(ObjectOf(revealBlocker.get()), on); }

// Shows the overlay at once, without a fade. Clearing the idle time keeps the next UpdateAutoHide
// from starting to hide it again.
void VEXA_UI_ReplayPanel::Reveal() {
  idleSeconds_ = 0.0f;
  visibility_ = 1.0f;
  WriteAlpha(1.0f);
  SetRevealBlocker(false);
}

// ---------------------------------------------------------------------------
// Pointer input on the free screen area

void VEXA_UI_ReplayPanel::OnSurfaceDrag(const platform::PointerEventData& e) {
  VEXA_ReplayDirector* d = ShownDirector();
  if (d == nullptr) return;
  // The drag goes to whatever controls the picture: the director for the orbit and free shots, the
  // player's camera for the others.
  switch (d->ActiveShot()) {
    case Shot::Orbit:
      d->OrbitInput(e.delta, 0.0f);
      return;
    case Shot::Free:
      // The look rate holds until the next drag event or the end of the drag.
      d->FreeInput(platform::Vector3::zero(), e.delta * FREE_DRAG_LOOK_SCALE);
      return;
    default:
      break;
  }
  VEXA_SceneManager* scene = VEXASceneManager();
  if (VEXA_Camera* camera = scene != nullptr ? scene->activePlayerCamera.get() : nullptr) {
    camera->OnDrag(e.delta);
    // Stays set until OnSurfaceEndDrag clears it.
    camera->orbitHolding = true;
  }
}

void VEXA_UI_ReplayPanel::OnSurfacePinch(float delta) {
  VEXA_ReplayDirector* d = ShownDirector();
  // Zoom exists in the orbit shot only. The factor is negative, so a positive pinch delta gives a
  // negative zoom input, as with the scroll wheel below.
  if (d == nullptr || std::fabs(delta) <= FLT_EPSILON || d->ActiveShot() != Shot::Orbit) return;
  d->OrbitInput(platform::Vector2::zero(), delta * -PINCH_ZOOM_SCALE);
}

void VEXA_UI_ReplayPanel::OnSurfaceScroll(float scroll) {
  VEXA_ReplayDirector* d = ShownDirector();
  if (d == nullptr || d->ActiveShot() != Shot::Orbit) return;
  d->OrbitInput(platform::Vector2::zero(), scroll * -SCROLL_ZOOM_SCALE);
}

void VEXA_UI_ReplayPanel::OnSurfaceEndDrag() {
  // Uses director_ rather than ShownDirector, so a drag that ends after the overlay was hidden
  // still stops the free look and releases the camera. Both are reset whichever shot is active, as
  // it may have changed during the drag.
  VEXA_ReplayDirector* d = director_.get();
  if (d == nullptr) return;
  d->FreeInput(platform::Vector3::zero(), platform::Vector2::zero());
  VEXA_SceneManager* scene = VEXASceneManager();
  if (VEXA_Camera* camera = scene != nullptr ? scene->activePlayerCamera.get() : nullptr) camera->orbitHolding = false;
}

}  // namespace QuorvaneGames
