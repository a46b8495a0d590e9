#pragma once
// VEXA_UI_ReplayPanel: the on-screen replay overlay of the heads-up canvas.
// It shows itself while the scene's current replay director plays a replay
// (tested every frame and on each of the director's state changes) and
// hides itself when the replay ends. While shown it hides the driving
// interface roots listed in `hideWhileReplaying` (giving each back the
// active state it had when the replay began), offers the transport
// controls, the camera shots and the focus car of the replay camera, and a
// tag naming the shot on screen, a crash slow motion or a save result. It
// fades out after `autoHideSeconds` without input and comes back on input;
// in the mobile layout a full-screen reveal blocker takes the first touch
// while it is faded. Two layouts (a desktop bar, a two-row mobile set with a
// shot popup) are chosen by the runtime settings' mobile-controller switch.
// It also keeps the settings page's Replay button and crash slow-motion
// dropdown.
//
// Binding subscribes each control's click (and the timeline's value
// change, the dropdown's, the settings button's) to its operation once.
// Every text, icon and shot colour is written only when the value it shows
// changes, so a paused, untouched panel writes nothing and allocates
// nothing in a frame; layout and Hood availability are looked at again every
// 0.5 s of unscaled time. Main thread only.

#include <climits>
#include <string>
#include <vector>

#include "vexa/core/vehicle/VEXA_UIComponent.h"
#include "vexa/platform/math/color.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"
#include "vexa/platform/ui/pointer_events.h"

namespace platform {
class Button;
class CanvasGroup;
class Dropdown;
class GameObject;
class Graphic;
class Slider;
class Text;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_ReplayDirector;
class VEXA_UI_ReplayMarkerDrag;

class VEXA_UI_ReplayPanel : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_ReplayPanel, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_ReplayPanel", 0)

 public:
  // One layout's controls; every field is optional.
  struct Controls {
    platform::Ref<platform::Button> playPauseButton;
    platform::Ref<platform::GameObject> playIcon;   // shown while the replay neither plays nor rewinds
    platform::Ref<platform::GameObject> pauseIcon;  // shown while it plays forward or rewinds
    platform::Ref<platform::Button> rewindButton;   // rewinds while held
    platform::Ref<platform::Button> speedButton;
    platform::Ref<platform::Text> speedLabel;
    platform::Ref<platform::Text> timeLabel;    // elapsed, m:ss
    platform::Ref<platform::Text> lengthLabel;  // length, m:ss
    platform::Ref<platform::Slider> timeline;   // 0..1 playhead
    platform::Ref<platform::Button> impactMarkerTemplate;    // inactive; its parent covers the handle track
    platform::Ref<platform::GameObject> cutMarkerTemplate;   // inactive; same parent
    float markerMergeDistance = 0.0f;  // >= 0 canvas units below which neighbouring impact markers merge; 0 never
    platform::Ref<platform::Button> saveButton;
    platform::Ref<platform::Button> exitButton;
    platform::Ref<platform::Button> resumeButton;
    platform::Ref<platform::Text> resumeLabel;  // empty: the first label below the resume button
    std::vector<platform::Ref<platform::Button>> shotButtons;  // Auto, TV, Chase, Orbit, Free, Hood
    platform::Ref<platform::Button> shotPopupButton;   // mobile
    platform::Ref<platform::Text> shotPopupLabel;      // mobile: the selected shot's name
    platform::Ref<platform::GameObject> shotPopupRoot;  // mobile: the popup holding the shot buttons
    platform::Ref<platform::Button> focusPrevButton;
    platform::Ref<platform::Button> focusNextButton;
    platform::Ref<platform::Text> focusLabel;
    platform::Ref<platform::Text> tagLabel;
  };

  // One group of impact markers: the first impact's index and how many merged.
  struct MarkerGroup {
    int first = 0;
    int count = 1;
  };

  static constexpr float SPEEDS[4] = {0.25f, 0.5f, 1.0f, 2.0f};
  static constexpr const char* SPEED_LABELS[4] = {"0.25x", "0.5x", "1x", "2x"};
  static constexpr int HOOD_INDEX = 5;
  static constexpr int SHOT_COUNT = 6;
  static constexpr const char* SHOT_NAMES[9] = {"AUTO", "TV", "CHASE", "ORBIT", "FREE",
                                                "HOOD", "IMPACT", "TOP", "CINEMATIC"};
  static constexpr const char* SHOT_TAGS[9] = {"REPLAY | AUTO",   "REPLAY | TV",     "REPLAY | CHASE",
                                               "REPLAY | ORBIT",  "REPLAY | FREE",   "REPLAY | HOOD",
                                               "REPLAY | IMPACT", "REPLAY | TOP",    "REPLAY | CINEMATIC"};
  static constexpr const char* CRASH_TAG = "REPLAY | CRASH";
  static constexpr const char* PLAIN_TAG = "REPLAY";
  static constexpr float SLOW_MO_OPTIONS[4] = {1.0f, 0.25f, 0.5f, 0.75f};  // index 0: off
  static constexpr const char* SLOW_MO_CAPTIONS[4] = {"Crash Slow-Mo: Off", "Crash Slow-Mo: 0.25x",
                                                      "Crash Slow-Mo: 0.5x", "Crash Slow-Mo: 0.75x"};
  static constexpr float REEVALUATE_INTERVAL = 0.5f;  // s of unscaled time
  static constexpr float FADE_SECONDS = 0.3f;
  static constexpr float HIDDEN_ALPHA = 0.05f;
  static constexpr float IMPACT_LEAD_SECONDS = 1.5f;
  static constexpr float KEY_SEEK_SECONDS = 5.0f;
  static constexpr float TOAST_SECONDS = 2.0f;  // of unscaled time
  static constexpr int TOAST_MAX_CHARS = 60;
  static constexpr float PINCH_ZOOM_SCALE = 0.0015f;     // m of orbit distance per pixel of pinch
  static constexpr float FREE_DRAG_LOOK_SCALE = 0.02f;   // look rate per pixel of drag
  static constexpr float SCROLL_ZOOM_SCALE = 0.01f;      // m per scroll unit
  static constexpr const char* SaveFailedWarning = "VEXA_UI_ReplayPanel: the replay clip was not saved. ";

  VEXA_UI_ReplayPanel() = default;
  VEXA_UI_ReplayPanel(const VEXA_UI_ReplayPanel& other);

  // ---- Authored ----
  platform::Ref<platform::GameObject> panelRoot;  // the overlay root, kept inactive; a page fader on it
  platform::Ref<platform::CanvasGroup> canvasGroup;
  platform::Ref<platform::GameObject> desktopRoot;
  platform::Ref<platform::GameObject> mobileRoot;  // may be absent: the desktop layout is always used
  Controls desktop;
  Controls mobile;
  platform::Ref<platform::Graphic> dragSurface;    // full-screen transparent graphic behind the bars
  platform::Ref<platform::Graphic> revealBlocker;  // full-screen transparent graphic on top; mobile only
  platform::Ref<platform::Button> settingsReplayButton;
  platform::Ref<platform::Dropdown> settingsSlowMoDropdown;
  std::vector<platform::Ref<platform::GameObject>> hideWhileReplaying;
  platform::Color selectedShotColor{1.0f, 0.706f, 0.227f, 1.0f};
  platform::Color selectedShotLabelColor{0.07f, 0.07f, 0.08f, 1.0f};

  // ---- Operations bound to controls (each first clears the selection) ----
  void TogglePause();
  void CycleSpeed();
  void SaveReplay();
  void ExitReplay();
  void ResumeReplay();
  void SelectShotIndex(int index);
  void ToggleShotPopup();
  void FocusPrevious();
  void FocusNext();
  void OnTimelineValueChanged(float value);
  void StartReplayFromSettings();
  void SetCrashSlowMoFromSettings(int index);
  // The press relays' ends.
  void BeginScrub();
  void EndScrub();
  void BeginRewindHold();
  void EndRewindHold();
  void Reveal();
  // A marker's click: a seek while shown with a director.
  void SeekFromMarker(float seconds);

  // ---- Pointer input on the free screen area ----
  void OnSurfaceDrag(const platform::PointerEventData& eventData);
  void OnSurfacePinch(float delta);
  void OnSurfaceScroll(float scroll);
  void OnSurfaceEndDrag();

  // ---- Read-outs ----
  bool IsShown() const { return shown_; }
  bool IsMobileLayout() const { return mobileActive_; }
  float Visibility() const { return visibility_; }
  bool HoodButtonShown() const { return hoodAvailable_; }
  bool IsScrubbing() const { return scrubbing_; }
  bool IsShotPopupOpen() const;
  float AutoHideSeconds() const;
  int ActiveImpactMarkerCount() const;
  int ActiveCutMarkerCount() const;
  platform::GameObject* ActiveImpactMarker(int index) const;
  platform::GameObject* ActiveCutMarker(int index) const;
  const Controls& ActiveControls() const { return mobileActive_ ? mobile : desktop; }
  // How many texts, icon states and shot colours the panel wrote so far.
  long long WriteCount() const { return writes_; }

  // ---- Pure rules, shared with the tests ----
  // m:ss of whole seconds; negative counts as 0.
  static std::string FormatTime(int seconds);
  // The SPEEDS entry nearest to `speed`, the lower index on ties.
  static int SpeedIndex(float speed);
  // 0 when crash slow motion is off, else 1..3: the nearest option to the scale (ties to the lower index).
  static int CrashSlowMoIndex(bool slowMoOnCrashes, float crashSlowMoScale);
  // The length shown: seconds to the nearest whole one, halves to the even.
  static int RoundedSeconds(float seconds);
  // The save result text: "Saved", the error, or "Not saved"; cut to 60 characters with "...".
  static std::string ToastText(bool saved, const std::string& error);
  // Impact times (ascending) grouped into markers on a track `width` units
  // wide for a timeline of `length` s: neighbours closer than `mergeDistance`
  // units merge (0: never). Into `out` (cleared first).
  static void GroupImpacts(const float* times, int count, float length, float width, float mergeDistance,
                           std::vector<MarkerGroup>& out);

  void Update() override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct ShotColors {
    platform::Ref<platform::Button> button;
    platform::Color background;
    platform::Color label;
  };

  template <int I>
  void SelectShotAt();
  void Bind();
  void BindSet(Controls& set);
  void Sync();
  void Show();
  void Hide(bool immediate);
  void SelectLayout(bool force);
  void RefreshShotAvailability();
  void RefreshControls();
  void RefreshSettingsButton();
  void ReadKeyboard();
  void UpdateAutoHide();
  bool AnyInput() const;
  void ReleaseHolds();
  void SetShotPopup(bool open);
  void SetRevealBlocker(bool on);
  void WriteAlpha(float alpha);
  void ForceRefresh();
  void BuildMarkers(Controls& set, std::vector<platform::Ref<platform::GameObject>>& impactPool,
                    std::vector<platform::Ref<platform::GameObject>>& cutPool);
  void PaintShotButtons(const Controls& set, int selected);
  void SetText(platform::Text* label, const char* text);
  void SetText(platform::Text* label, const std::string& text);
  void SetFittedText(platform::Text* label, const std::string& text);
  void SetActive(platform::GameObject* object, bool active);
  platform::Text* ResumeLabel(Controls& set);
  void ClearSelection();
  void DirectorStateChanged(VEXA_ReplayDirector* director);
  VEXA_ReplayDirector* ShownDirector() const;

  platform::Ref<VEXA_ReplayDirector> director_;
  bool shown_ = false;
  bool mobileActive_ = false;
  bool hasActiveSet_ = false;
  float nextReevaluateTime_ = 0.0f;
  float idleSeconds_ = 0.0f;
  bool wasPaused_ = false;
  float visibility_ = 1.0f;
  bool writingAlpha_ = false;
  bool photoModeHidden_ = false;
  std::vector<bool> hudStates_;
  bool scrubbing_ = false;
  bool scrubWasPaused_ = false;
  bool rewindHeldByButton_ = false;
  bool rewindHeldByKey_ = false;
  float toastUntil_ = 0.0f;
  std::string toastText_;
  int shownSeconds_ = INT_MIN;
  int shownResumes_ = INT_MIN;
  int shownLength_ = INT_MIN;
  int shownSpeed_ = -1;
  int shownPaused_ = -1;
  int shownTag_ = INT_MIN;
  int shownFocusSlot_ = INT_MIN;
  int shownSelectedShot_ = INT_MIN;
  bool hoodAvailable_ = true;
  std::vector<platform::Ref<platform::GameObject>> desktopImpactMarkers_;
  std::vector<platform::Ref<platform::GameObject>> desktopCutMarkers_;
  std::vector<platform::Ref<platform::GameObject>> mobileImpactMarkers_;
  std::vector<platform::Ref<platform::GameObject>> mobileCutMarkers_;
  std::vector<MarkerGroup> groups_;
  std::vector<float> impactTimes_;
  std::vector<ShotColors> shotColors_;
  bool bound_ = false;
  bool subscribed_ = false;
  long long writes_ = 0;
};

}  // namespace QuorvaneGames
