#pragma once
// VEXA_AudioProbe: holds the engine sound of VEXA_Audio to its own reference
// maths. RunAll() runs, in this order:
//
// - two immediate gates that need no vehicle: "audio-legacy-bitwise" (the
//   legacy layer gain, pitch and highest layer against a frozen single-
//   precision copy, bit for bit, on two synthetic layer sets and the player
//   vehicle's own layers) and "audio-default-ladder" (the default layer
//   ladder of a new audio component engages the equal-power blend; judged on
//   a hidden, inactive scratch object that is destroyed again);
// - the target check: the scene manager's player vehicle with a sound module
//   and an input stage, else a failed "setup" and the report;
// - the equal-power section: the pair cross-fade keeps its power, the load
//   cross-fade has no dip, the pair never goes silent over the engine's
//   window, then on the vehicle (blend mode and reference RPMs changed and
//   given back at the section's end) the blend gate rejects and accepts
//   reference ladders, the pitch tracks the RPM, paired layers sound in
//   unison, and at most 4 engine voices play on the equal-power path.
//
// Each check writes one line "VEXA_AudioProbe: PASS|FAIL <name> — <detail>";
// the report (allPass, checks) goes to "VEXA_AudioProbe/report_<stamp>.json"
// under the persistent data folder, then the DONE line. Every change the run
// makes is saved once next to a flag, with a reference to the object it
// belongs to, and given back when the run ends or the probe is disabled
// (then with no report). A second RunAll during a run is ignored with a
// warning. A section that throws records a failed "section-threw" and the
// run goes on. Main thread only; every wait counts unscaled time.
//
// The checks take the production operations they hold to account as
// parameters (EngineLayerOps) that default to VEXA_Audio's, so a deliberately
// wrong one can be handed in.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vexa/effects/VEXA_Audio.h"
#include "vexa/platform/app/reflection.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"
#include "vexa/platform/storage/json_record.h"

namespace platform {
class AudioClip;
class AudioSource;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_CarController;
class VEXA_CrashCamera;
class VEXA_Engine;
class VEXA_Gearbox;
class VEXA_Input;

// The production operations the audio probe's checks hold to account; each
// defaults to VEXA_Audio's (tests hand in a wrong one to see a check fail).
struct VEXA_AudioProbeLayerOps {
  using EngineSound = VEXA_Audio::EngineSound;
  using EngineLayers = std::vector<std::optional<EngineSound>>;
  int (*highestLayerIndex)(const EngineLayers& layers) = &VEXA_Audio::HighestLayerIndex;
  float (*evaluateLayerGain)(const EngineSound* es, float rpm, bool isHighest) = &VEXA_Audio::EvaluateLayerGain;
  float (*evaluateLayerPitch)(const EngineSound* es, float rpm) = &VEXA_Audio::EvaluateLayerPitch;
  int (*pickPair)(float rpm, const std::vector<float>& refs, int& held) = &VEXA_Audio::PickPair;
  void (*pairWeights)(float rpm, float refLo, float refHi, float& gLo, float& gHi) = &VEXA_Audio::PairWeights;
  void (*loadWeights)(float load, float& wOn, float& wOff) = &VEXA_Audio::LoadWeights;
  float (*evaluateProportionalPitch)(const EngineSound* es, float rpm) = &VEXA_Audio::EvaluateProportionalPitch;
  // The default set-up of a new component.
  void (*applyDefaultEngineLayers)(VEXA_Audio& audio) = [](VEXA_Audio& audio) { audio.ApplyDefaultEngineLayers(); };
};

class VEXA_AudioProbe : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_AudioProbe, platform::Behaviour, "QuorvaneGames.VEXA_AudioProbe", 0)

 public:
  static constexpr const char* ClassName = "VEXA_AudioProbe";
  static constexpr const char* ScratchObjectName = "VEXA_AudioProbe_DefaultLadder";
  // The reference ladder the probe seeds (RPM, strictly increasing).
  static constexpr std::array<float, 4> SeedReferenceRPMs = {727.0f, 2005.0f, 4025.0f, 6036.0f};
  // The self-contained ladder of the unison check (RPM).
  static constexpr std::array<float, 4> UnisonReferenceRPMs = {800.0f, 2000.0f, 5000.0f, 12500.0f};
  static constexpr float LoadLowThreshold = 0.05f;  // engine load below which the engine counts as unloaded
  static constexpr float VoiceWaitSeconds = 1.0f;   // s of unscaled time under throttle before the voices are counted
  static constexpr int VoiceBudget = 4;             // engine voices the equal-power path may play at once

  using EngineSound = VEXA_Audio::EngineSound;
  using EngineLayers = VEXA_AudioProbeLayerOps::EngineLayers;

  struct CheckResult {
    std::string name;    // "audio-..." or "setup" or "section-threw"
    bool pass = false;   // the verdict
    std::string detail;  // what was measured, the bar, why
  };
  struct ProbeReport {
    bool allPass = true;              // every check passed (skipped ones count as passed)
    std::vector<CheckResult> checks;  // in recording order
  };

  using EngineLayerOps = VEXA_AudioProbeLayerOps;

  // One named layer set of the legacy gate.
  struct LayerSet {
    std::string name;
    const EngineLayers* layers = nullptr;
  };

  VEXA_AudioProbe() = default;
  VEXA_AudioProbe(const VEXA_AudioProbe&) = default;

  // ---- State (saved values next to their flags; "under test" names the
  // object a saved value goes back to) ----
  std::vector<CheckResult> results;       // checks of the current run
  platform::Ref<VEXA_CarController> car;  // the target, taken at the start of the run
  bool inputsOverriddenByUs = false;
  bool timeScaleMutated = false;
  float savedTimeScale = 1.0f;
  float savedFixedDeltaTime = 0.02f;  // s
  platform::Ref<VEXA_CrashCamera> crashCameraUnderTest;
  bool crashCameraDisabledByUs = false;
  platform::Ref<VEXA_Audio> blendAudioUnderTest;
  bool blendConfigMutated = false;
  VEXA_Audio::EngineBlendMode savedBlendMode = VEXA_Audio::EngineBlendMode::Legacy;
  std::vector<float> savedReferenceRPMs;  // per layer, 0 for a missing one
  platform::Ref<VEXA_Audio> loadAudioUnderTest;
  bool loadConfigMutated = false;
  VEXA_Audio::EngineLoadSource savedLoadSource = VEXA_Audio::EngineLoadSource::Throttle;
  float savedLoadBlend = 1.0f;  // 0..1
  platform::Ref<VEXA_Engine> overrunEngineUnderTest;
  bool engineBrakingMutated = false;
  bool savedEngineBraking = false;
  platform::Ref<VEXA_Gearbox> overrunGearboxUnderTest;
  bool forceNGearMutated = false;
  bool savedForceToNGear = false;
  platform::Ref<VEXA_Input> autoReverseInputUnderTest;
  bool autoReverseMutated = false;
  bool savedAutoReverse = false;
  platform::Ref<VEXA_Engine> turboEngineUnderTest;
  bool turboChargedMutated = false;
  bool savedTurboCharged = false;
  platform::Ref<VEXA_Audio> limiterAudioUnderTest;
  bool limiterClipsMutated = false;
  std::vector<platform::AudioClip*> savedLimiterClips;
  bool frameRateMutated = false;
  int savedTargetFrameRate = -1;  // frames/s; -1 not set
  int savedVSyncCount = 1;

  // The operations the checks of a run hold to account.
  EngineLayerOps layerOps;
  // Called inside the equal-power section once the ladder is seeded and on
  // every frame of its wait (tests throw from it or disable the probe).
  std::function<void()> onEqualPowerStep;

  // Starts a run; ignored with a warning while one is active.
  void RunAll();
  bool RunActive() const { return runActive_; }
  // Appends a check and writes its line.
  void Check(std::string name, bool pass, std::string detail);
  // Gives back every flagged change, in a fixed order; each item once.
  void RestoreAll();
  void RestoreLimiterClips();
  void RestoreBlendConfig();
  void RestoreLoadConfig();
  void RestoreDrivetrainControls();
  // The report of `results` and the DONE line.
  void WriteReport();
  // Resumes once per frame until `seconds` of unscaled time have passed.
  static platform::Coroutine WaitRealtime(float seconds);

  // ---- Engine sources ----
  void CollectEngineSources(const VEXA_Audio* audio);
  void ZeroEngineSources();
  float LoudestVolume() const;
  const std::vector<platform::Ref<platform::AudioSource>>& EngineSources() const { return *engineSources_; }

  // A layer with the record's defaults and these five fields.
  static EngineSound MakeLayer(float minRPM, float maxRPM, float minPitch, float maxPitch, float maxVolume);
  // Whether the equal-power blend is in force (the component's non-public
  // flag, read by name); false without component or field.
  static bool ReadUseProportionalBlend(const VEXA_Audio* audio);

  // ---- Legacy reference (single precision, one rounding per operation) ----
  // "null", or "rpm[min,max] pitch[min,max] vol=v".
  static std::string Describe(const EngineSound* layer);
  // The first non-missing layer with the greatest maxRPM (first of equal
  // maxima); nullptr for none.
  static const EngineSound* LegacyReferenceHighest(const EngineLayers& layers);
  static float LegacyReferenceGain(const EngineSound* layer, float rpm, bool isHighest);
  static float LegacyReferencePitch(const EngineSound* layer, float rpm);
  // Equal 32-bit patterns, or both NaN (so +0 and -0 differ).
  static bool BitEquals(float a, float b);
  static EngineLayers SyntheticTieLayers();
  static EngineLayers SparseWithNullsLayers();

  // ---- The checks, each judged on its own ----
  static CheckResult LegacyBitwiseCheck(const std::vector<LayerSet>& sets, const EngineLayerOps& ops = {});
  static CheckResult DefaultLadderCheck(const EngineLayerOps& ops = {});
  static CheckResult BlendPowerFlatCheck(const EngineLayerOps& ops = {});
  static CheckResult LoadCrossfadeNoDipCheck(const EngineLayerOps& ops = {});
  // Over the engine's window (750..7000 without one; lo + 1000 above an
  // empty window).
  static CheckResult BlendNoGapCheck(const VEXA_Engine* engine, const EngineLayerOps& ops = {});
  static CheckResult PitchTracksRPMCheck(const EngineLayers& layers, const EngineLayerOps& ops = {});
  static CheckResult LayerUnisonCheck(const EngineLayers* liveLayers, const VEXA_Engine* engine,
                                      const EngineLayerOps& ops = {});
  // The voice budget of `audio`; the blend-mode field is resolved in `fields`.
  static CheckResult VoiceCountCheck(const VEXA_Audio* audio, int sources, int playing,
                                     const std::vector<platform::ReflectedFieldInfo>& fields);
  static CheckResult GateRejectsInvalidRefsCheck(bool allZeroEngaged, bool firstOnlyEngaged);
  static CheckResult GateAcceptsValidRefsCheck(bool engaged, int layers);
  static CheckResult SectionSkippedCheck(int layers);

  // ---- Equal-power helpers ----
  // The engine window lo..hi of the no-gap check.
  static void EngineWindow(const VEXA_Engine* engine, float& lo, float& hi);
  static std::optional<platform::ReflectedFieldInfo> ResolveBlendModeField(
      const std::vector<platform::ReflectedFieldInfo>& fields = platform::FieldsOf<VEXA_Audio>());
  static bool IsWithinProportionalWindow(const EngineSound* layer, float ratio);
  static void SetAllReferenceRPMs(EngineLayers& layers, float value);
  static void SetFirstNonNullReferenceRPM(EngineLayers& layers, float value);
  static void SeedReferenceLadder(EngineLayers& layers);
  static std::string CountLiveUnisonOverlap(const EngineLayers* liveLayers, const VEXA_Engine* engine,
                                            const EngineLayerOps& ops = {});

  // ---- The sections (recording their checks) ----
  void RunLegacyBitwiseGate();
  void RunDefaultLadderGate();
  platform::Coroutine RunEqualPowerBlend();
  void RunVoiceCount();

 protected:
  // Stops the run (no report) and gives every flagged change back.
  void OnDisable() override;

 private:
  platform::Coroutine RunAllRoutine();
  // The steps of the equal-power section from the saved blend configuration on.
  platform::Coroutine EqualPowerOnVehicle(VEXA_Audio& audio, int layers);

  bool runActive_ = false;
  platform::Transient<std::vector<platform::Ref<platform::AudioSource>>> engineSources_;
};

}  // namespace QuorvaneGames

PLATFORM_FIELDS(QuorvaneGames::VEXA_AudioProbe::CheckResult, name, pass, detail)
PLATFORM_FIELDS(QuorvaneGames::VEXA_AudioProbe::ProbeReport, allPass, checks)
