#pragma once
// The replay probe's panel section (VEXA_ReplayProbeUIGates.cpp): what each
// of its gates observed while operating the replay panel, and the
// judgements that turn an observation into a check's verdict and detail.
// The judgements are pure, so a panel that gets one control wrong can be
// shown failing without building that panel.

#include <string>
#include <vector>

#include "vexa/replay/VEXA_ReplayStartResult.h"

namespace QuorvaneGames {

struct VEXA_ReplayProbeUI {
  struct Verdict {
    bool pass = false;
    std::string detail;
  };

  static constexpr const char* NotProvokedPrefix = "NOT PROVOKED (the camera drive never hit its wall): ";
  static constexpr const char* GearUpRootName = "GearUpButton";
  static constexpr float MarkerLeadSeconds = 1.5f;  // a marker's click seeks this far before its impact

  // The settings Replay button's click and the panel it should bring up.
  struct VisibilityRun {
    bool panelHiddenBefore = false, buttonShownBefore = false;
    bool replayActive = false;
    std::string startMessage;
    bool panelShown = false;       // shown, its root active in the hierarchy
    bool desktopRootOnly = false;  // desktop root active, mobile root present and inactive, desktop layout
    bool settingsClosed = false;   // no settings page, or closed
  };
  static Verdict JudgeVisibility(const VisibilityRun& run);

  // The heads-up roots the panel hides: their names ("null" when missing)
  // and activity before and during the replay, index by index.
  struct HudRoots {
    std::vector<std::string> names;
    std::vector<bool> before, now;
  };
  // "<name>=<True|False> " per root, from the activity before the replay.
  static std::string HudSnapshot(const HudRoots& roots);
  struct HudHiddenRun {
    HudRoots roots;
    bool recordingIndicatorOff = false, replayingIndicatorOn = false;
  };
  static Verdict JudgeHudHidden(const HudHiddenRun& run);

  // The desktop timeline's markers against the director's timeline.
  struct MarkerRun {
    int impactCount = 0, markers = 0;
    bool marker0 = false;
    float marker0X = 0.0f, expectedX = -1.0f;
    float clickPosition = -1.0f, expectedSeek = -1.0f;  // s
    float stepSeconds = 0.0f;
    int cutCount = 0, cutTicks = 0;
  };
  static std::string MarkerDetail(const MarkerRun& run);
  static bool CutTicksPass(const MarkerRun& run) { return run.cutTicks == run.cutCount; }
  static bool ImpactMarkersPass(const MarkerRun& run);

  struct ScrubRun {
    float length = 0.0f, stepSeconds = 0.0f;
    bool pausedAfterPress = false;
    float pressPosition = 0.0f, dragPosition = 0.0f;  // s
    bool pausedDuringDrag = false, playingAfterRelease = false;
    bool pausedAfterPausedScrub = false;
  };
  static Verdict JudgeScrub(const ScrubRun& run);

  struct ButtonsRun {
    bool pausedByClick = false, playingBySecondClick = false;
    bool pauseIconWhilePlaying = false;  // pause icon active, play icon inactive
    float firstSpeed = 0.0f, secondSpeed = 0.0f, lastSpeed = 0.0f;
    std::string speedLabel;
    bool rewindingWhileHeld = false, stoppedRewindingOnRelease = false;
    bool orbitSelected = false, orbitPainted = false;  // painted: Orbit's graphic in the selected colour, Auto's not
    bool autoSelected = false;
    bool hoodShown = false, hoodAvailable = false;
    std::string tag;
  };
  static Verdict JudgeButtons(const ButtonsRun& run);

  // The number of marker groups impacts at `times` (ascending, s) make on a
  // track `width` units wide for a `length` s timeline, and the size of the
  // first group: an impact opens a new group when it lies at least
  // `mergeDistance` units after the one before it.
  static int ExpectedMarkerGroups(const std::vector<float>& times, float length, float width, float mergeDistance,
                                  int& firstGroup);
  struct MobileRun {
    bool mobileLayout = false;  // mobile layout flag, mobile root active, desktop root inactive
    int impacts = 0, mobileMarkers = 0, expectedGroups = 0, firstGroup = 0;
    float mergeDistance = 0.0f, trackWidth = 0.0f;
    bool badgeFound = false, badgeShown = false;
    std::string badgeText;
    bool popupOpened = false, chasePickedAndClosed = false;
    std::string popupLabel;
  };
  static std::string MobileDetail(const MobileRun& run);
  static bool MobilePopupPass(const MobileRun& run);
  static bool MobileMarkersPass(const MobileRun& run);

  struct AutoHideRun {
    float seconds = 0.0f, visibility = 1.0f, alpha = 1.0f;
    bool blockerArmed = false;
    bool revealed = false;   // visibility back to full and the blocker gone
    bool swallowed = false;  // pause state, selected shot and the replay unchanged by the tap
  };
  static Verdict JudgeAutoHide(const AutoHideRun& run);

  struct HudRestoredRun {
    bool activeAfterExit = true;
    HudRoots roots;  // `now`: the activity 0.5 s after Exit
    bool panelHidden = false, replayingIndicatorOff = false;
  };
  static Verdict JudgeHudRestored(const HudRestoredRun& run);

  struct ReplayKeyRun {
    bool legacyRecorder = false;
    bool started = false, stopped = false;
    int warnings = 0, errors = 0;  // logged during the two presses
    std::string firstLog;
  };
  static Verdict JudgeReplayKey(const ReplayKeyRun& run);

  static Verdict JudgeSettingsButton(bool hiddenWithoutDirector, bool shownWithDirector);

  struct IndicatorRun {
    bool preReplay = false;
    VEXA_ReplayStartResult first = VEXA_ReplayStartResult::Failed, second = VEXA_ReplayStartResult::Failed;
    bool desktopShown = false, desktopHidden = false, mobileShown = false, mobileHidden = false;
    int onFrames = 0, sampledFrames = 0;
    bool restored = false;
    bool shownWithoutPanel = false, restoredWithoutPanel = false;
  };
  static Verdict JudgeIndicator(const IndicatorRun& run);

  static Verdict JudgeConsoleErrors(int errors, int warnings, const std::string& firstLog);
};

}  // namespace QuorvaneGames
