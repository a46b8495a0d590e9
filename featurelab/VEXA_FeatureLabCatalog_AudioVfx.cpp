// The audio and effects page: engine-sound volume, blend law and load source
// of the vehicle's sound module, live readouts of the blend regime and the
// engine load, one-shot pitch spread and effect smoothing, the exhaust
// flames (shown from the first tip, written to every tip), a skid-mark wipe,
// the wheel blur and the ground surface under the first wheel.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "vexa/core/VEXA.h"
#include "vexa/core/assets/VEXA_GroundMaterials.h"
#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/effects/VEXA_Audio.h"
#include "vexa/effects/VEXA_Exhaust.h"
#include "vexa/effects/VEXA_Exhausts.h"
#include "vexa/effects/VEXA_WheelBlur.h"
#include "vexa/featurelab/VEXA_FeatureLabCatalog.h"
#include "vexa/featurelab/VEXA_FeatureLabCatalog_Internal.h"
#include "vexa/featurelab/VEXA_FeatureLabContext.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/physics/physic_material.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

namespace {

using featurelab_detail::FieldGet;
using featurelab_detail::FieldSet;
using featurelab_detail::Require;
using featurelab_detail::Vehicle;
using featurelab_detail::WithSideState;
using Ctx = VEXA_FeatureLabContext;
using Audio = VEXA_Audio;

// Builds the entries that let a panel read and change a vehicle's sound and visual effects while
// it runs. BuildAudioVfx pairs getters, setters and availability predicates, passed as plain
// function pointers that hold no state and find their component again from the context on every
// call. Getters end in an exception when a component is missing, while predicates walk the same
// chain and test for null, so they belong in front of the getters. Where a write touches several
// objects at once, a save and restore pair travels with the entry. DescribeBlendRegime stands
// apart and works on an audio module alone.
constexpr VEXA_FeatureLabCategory kSoundCategory = VEXA_FeatureLabCategory::AudioVfx;
// Below this the first layer is taken as silent: the others cannot keep a
// proportion to it and are set to the new value.
constexpr float kSoundSilentLayer = 0.001f;
// Shared by the entries whose only precondition is the audio component; those that also need sound
// layers carry their own text.
const char* const kSoundAudioReason = "VEXA_Audio is an optional child component; null on audio-less vehicles.";
const char* const kSoundExhaustReason = "Same exhaust-enumeration chain as the flames toggle; empty on exhaust-less vehicles.";

// The throwing way to the audio module. It returns a reference, so callers need no null check, but
// it suits only code that may end in an exception; predicates and SoundSetVolume fetch the raw
// pointer instead.
Audio& SoundModule(const Ctx& c) { return Require(Vehicle(c).Audio(), "VEXA_Audio"); }
bool SoundHasAudio(const Ctx& c) { return Vehicle(c).Audio().get() != nullptr; }
// A non-empty list is enough here even if its slots are empty optionals, because the blend readout
// has its own answer for a vehicle whose slots are all unfilled.
bool SoundHasLayers(const Ctx& c) {
  const Audio* audio = Vehicle(c).Audio().get();
  return audio != nullptr && !audio->engineSounds.empty();
}
// The order of the operands matters: front() on an empty vector is undefined, and SoundModule
// throws without audio, so SoundHasLayers must be asked first and short-circuit the rest.
bool SoundHasFirstLayer(const Ctx& c) { return SoundHasLayers(c) && SoundModule(c).engineSounds.front().has_value(); }

float SoundGetVolume(const Ctx& c) {
  const Audio& audio = SoundModule(c);
  // The empty test must come before front(), and the optional must be tested before it is
  // dereferenced on the return line. The first layer stands for the whole engine, which is why its
  // absence is an error even when later layers exist.
  if (audio.engineSounds.empty() || !audio.engineSounds.front())
    throw std::runtime_error("the first engine sound layer is missing");
  return audio.engineSounds.front()->maxVolume;
}
// Every layer follows the first, keeping its proportion to it; nothing
// without a first layer.
void SoundSetVolume(const Ctx& c, float volume) {
  Audio* audio = Vehicle(c).Audio().get();
  // Unlike the getter, the setter returns quietly when there is no first layer, since there is
  // nothing to take the proportion from.
  if (audio == nullptr || audio->engineSounds.empty() || !audio->engineSounds.front()) return;
  // Copied before the loop, because the loop's first pass overwrites this same field. Reading it
  // again inside the loop would make the ratio 1 for the later layers and leave them unscaled.
  const float first = audio->engineSounds.front()->maxVolume;
  for (std::optional<Audio::EngineSound>& layer : audio->engineSounds) {
    if (!layer) continue;
    // With layers at 0.8 and 0.4, a new volume of 0.4 gives the ratio 0.5 and the layers become
    // 0.4 and 0.2. Going up, layers at 0.5 and 0.8 set to 1.0 give the ratio 2; the second would
    // be 1.6 and is cut to 1.0, so from then on the two are equal and their old proportion is
    // gone. The silent branch also avoids a division by zero.
    layer->maxVolume = first < kSoundSilentLayer ? volume : std::clamp(layer->maxVolume * (volume / first), 0.0f, 1.0f);
  }
}
// Side state of the volume: each layer's own volume (NaN for a missing layer),
// since a write of 0 loses the proportions the restore would rescale from.
void SoundSaveVolumes(const Ctx& c, VEXA_FeatureLabSideState& out) {
  // One value is pushed per slot, missing layers included, so that position i in the saved list
  // always means layer i.
  for (const std::optional<Audio::EngineSound>& layer : SoundModule(c).engineSounds)
    out.push_back(layer ? layer->maxVolume : std::numeric_limits<float>::quiet_NaN());
}
void SoundRestoreVolumes(const Ctx& c, const VEXA_FeatureLabSideState& in) {
  std::vector<std::optional<Audio::EngineSound>>& layers = SoundModule(c).engineSounds;
  // Both sizes bound the loop, so a layer list that grew or shrank since the save is restored as
  // far as the two overlap. A slot is written only if it holds a layer now and held one then; NaN
  // needs isnan, as it compares unequal even to itself.
  for (std::size_t i = 0; i < layers.size() && i < in.size(); ++i)
    if (layers[i] && !std::isnan(in[i])) layers[i]->maxVolume = in[i];
}

int SoundGetBlendMode(const Ctx& c) { return static_cast<int>(SoundModule(c).engineBlendMode); }
// The mode is stored before ReloadBlendMode is called, so the reload already finds the new value.
// Writing the field alone would skip that step.
void SoundSetBlendMode(const Ctx& c, int mode) {
  Audio& audio = SoundModule(c);
  audio.engineBlendMode = static_cast<Audio::EngineBlendMode>(mode);
  audio.ReloadBlendMode();
}
// Passes the work to the public function, which takes the module directly and can therefore be
// used without a context.
std::string SoundBlendRegime(const Ctx& c) { return VEXA_FeatureLabCatalog::DescribeBlendRegime(SoundModule(c)); }

int SoundGetLoadSource(const Ctx& c) { return static_cast<int>(SoundModule(c).engineLoadSource); }
// A plain field write; in contrast to the blend mode, no reload call follows it.
void SoundSetLoadSource(const Ctx& c, int source) {
  SoundModule(c).engineLoadSource = static_cast<Audio::EngineLoadSource>(source);
}

std::string SoundEngineLoad(const Ctx& c) {
  Audio& audio = SoundModule(c);
  // Both values are fractions scaled to percent and shown without decimals, so a load of 0.42
  // reads as 42%.
  return "Load " + platform::Format(audio.CurrentEngineLoad() * 100.0f, "0") + "%  \u00b7  Overrun " +
         platform::Format(audio.EngineOverrun01() * 100.0f, "0") + "%";
}

bool SoundGetEnabled(const Ctx& c) { return SoundModule(c).enabled(); }
void SoundSetEnabled(const Ctx& c, bool on) { SoundModule(c).SetEnabled(on); }

// The exhaust tips of the add-on, the array itself (throws when a link of
// the chain is missing).
const std::vector<platform::Ref<VEXA_Exhaust>>& SoundExhausts(const Ctx& c) {
  VEXA_OtherAddons& addOns = Require(Vehicle(c).OtherAddonsManager(), "VEXA_OtherAddons");
  VEXA_Exhausts& exhausts = Require(addOns.Exhausts(), "VEXA_Exhausts");
  // An empty array counts as a missing link, so a caller may use front() on the result without
  // testing the size. The entries themselves may still be null references and need their own
  // check.
  if (exhausts.Exhaust().empty()) throw std::runtime_error("VEXA_Exhausts holds no exhaust");
  return exhausts.Exhaust();
}
// Walks the same chain as SoundExhausts but answers false where that one throws. It looks at the
// size of the array and not at the tips in it.
bool SoundHasExhausts(const Ctx& c) {
  VEXA_OtherAddons* addOns = Vehicle(c).OtherAddonsManager().get();
  if (addOns == nullptr) return false;
  const VEXA_Exhausts* exhausts = addOns->Exhausts().get();
  return exhausts != nullptr && !exhausts->Exhaust().empty();
}
// The first tip speaks for all of them when a value is read, so a null first entry is an error
// here even though writes simply pass over null tips.
VEXA_Exhaust& SoundFirstTip(const Ctx& c) {
  VEXA_Exhaust* first = SoundExhausts(c).front().get();
  if (first == nullptr) throw std::runtime_error("the first VEXA_Exhaust is missing");
  return *first;
}
// The member pointer is a template argument, so each exhaust field yields a separate ordinary
// function whose address can be handed to an entry without capturing anything.
template <auto Field>
auto SoundTipGet(const Ctx& c) {
  return SoundFirstTip(c).*Field;
}
// The value type is derived from the member pointer, which lets the same template serve the bool
// flame switch and the RPM limits. The vector is const, but the references in it still lead to
// tips that can be written.
template <auto Field>
void SoundTipSet(const Ctx& c, typename featurelab_detail::FieldTraits<decltype(Field)>::type value) {
  for (const platform::Ref<VEXA_Exhaust>& tip : SoundExhausts(c))
    if (VEXA_Exhaust* present = tip.get()) present->*Field = value;
}
// Side state of the tip entries: each tip's own value (NaN for a missing
// tip), since a write reaches every tip and its restore gives them the first's.
template <auto Field>
void SoundSaveTips(const Ctx& c, VEXA_FeatureLabSideState& out) {
  // A bool field is stored as 1 or 0, because the side state is a list of floats. Null tips still
  // take a place, which keeps positions and tips in step.
  for (const platform::Ref<VEXA_Exhaust>& tip : SoundExhausts(c))
    out.push_back(tip ? static_cast<float>(tip.get()->*Field) : std::numeric_limits<float>::quiet_NaN());
}
template <auto Field>
void SoundRestoreTips(const Ctx& c, const VEXA_FeatureLabSideState& in) {
  using Value = typename featurelab_detail::FieldTraits<decltype(Field)>::type;
  const std::vector<platform::Ref<VEXA_Exhaust>>& tips = SoundExhausts(c);
  // Restores by position, up to the shorter of the two lists. Bool fields come back through a 0.5
  // threshold, so a saved 1 gives true and 0 gives false; other types are cast back directly. A
  // tip that was missing at save time is left as it is.
  for (std::size_t i = 0; i < tips.size() && i < in.size(); ++i)
    if (VEXA_Exhaust* tip = tips[i].get(); tip != nullptr && !std::isnan(in[i]))
      tip->*Field = std::is_same_v<Value, bool> ? static_cast<Value>(in[i] > 0.5f) : static_cast<Value>(in[i]);
}

// Takes no vehicle from the context, since the wipe is a global call. That is why its entry needs
// no availability test.
void SoundCleanSkidmarks(const Ctx&) { VEXA::CleanSkidmarks(); }

VEXA_WheelBlur& SoundBlur(const Ctx& c) {
  VEXA_OtherAddons& addOns = Require(Vehicle(c).OtherAddonsManager(), "VEXA_OtherAddons");
  return Require(addOns.WheelBlur(), "VEXA_WheelBlur");
}
bool SoundHasBlur(const Ctx& c) {
  VEXA_OtherAddons* addOns = Vehicle(c).OtherAddonsManager().get();
  return addOns != nullptr && addOns->WheelBlur().get() != nullptr;
}
bool SoundGetBlur(const Ctx& c) { return SoundBlur(c).enabled(); }
// Off also puts the wheel visuals back to their unblurred pose.
void SoundSetBlur(const Ctx& c, bool on) {
  // One reference serves both steps: the component is switched first and then, only when going
  // off, reloaded. Switching on leaves the pose alone.
  VEXA_WheelBlur& blur = SoundBlur(c);
  blur.SetEnabled(on);
  if (!on) blur.Reload();
}

bool SoundHasSurfaces(const Ctx& c) {
  // Checks the wheels first and then the table, the two things the readout needs before it can
  // index anything. A null first wheel is left for the readout to report.
  if (Vehicle(c).AllWheelColliders().empty()) return false;
  const VEXA_GroundMaterials* materials = VEXA_RuntimeSettings::VEXAGroundMaterialsInstance();
  return materials != nullptr && !materials->frictions.empty();
}
// The surface under the first wheel; an index beyond the table reads its last
// surface, a surface without a material its raw index.
std::string SoundGroundSurface(const Ctx& c) {
  const auto& wheels = Vehicle(c).AllWheelColliders();
  // Emptiness is tested before front(), then the reference itself, since a list can hold a null
  // wheel.
  if (wheels.empty() || wheels.front().get() == nullptr) throw std::runtime_error("the first VEXA_WheelCollider is missing");
  const VEXA_GroundMaterials* materials = VEXA_RuntimeSettings::VEXAGroundMaterialsInstance();
  if (materials == nullptr || materials->frictions.empty()) throw std::runtime_error("there is no ground-materials table");
  const int index = wheels.front()->groundIndex;
  // The table is known to be non-empty here, so last is at least 0 and the bounds given to clamp
  // are in order; with an empty table they would be 0 and -1, which clamp does not allow.
  const int last = static_cast<int>(materials->frictions.size()) - 1;
  const platform::PhysicMaterial* material =
      materials->frictions[static_cast<std::size_t>(std::clamp(index, 0, last))].groundMaterial;
  if (material != nullptr) return material->name();
  // Shows the index as the wheel holds it, before clamping: index 7 in a table of four gives
  // "Surface 7" when slot 3 has no material.
  return "Surface " + std::to_string(index);
}

std::unique_ptr<VEXA_FeatureLabSlider> SoundSlider(const char* id, const char* name, const char* description,
                                                   VEXA_FeatureLabFloatGet get, VEXA_FeatureLabFloatSet set,
                                                   const char* unit, const char* format, float min, float max,
                                                   VEXA_FeatureLabPredicate availability, const char* reason,
                                                   const char* hint = "") {
  // Fills in the page's category, so the sliders below differ only in what they bind and say.
  return VEXA_FeatureLabCatalog::S(id, kSoundCategory, name, description, get, set, unit, format, min, max,
                                   availability, reason, hint);
}

template <auto Field>
std::unique_ptr<VEXA_FeatureLabSlider> SoundTipSlider(const char* id, const char* name, const char* description,
                                                      float max) {
  // Fixes what the RPM sliders share: whole numbers, a lower end of 1000 and the exhaust chain as
  // precondition. Getter, setter, save and restore are all made from the same member pointer, so
  // they cannot drift onto different fields.
  return WithSideState(SoundSlider(id, name, description, &SoundTipGet<Field>, &SoundTipSet<Field>, "RPM", "0",
                                   1000.0f, max, &SoundHasExhausts, kSoundExhaustReason),
                       &SoundSaveTips<Field>, &SoundRestoreTips<Field>);
}

// Reference RPMs in the sound module's own order (total, a value that is not
// a number last); the stable sort keeps equal values in layer order.
bool SoundRefBefore(const std::pair<float, int>& a, const std::pair<float, int>& b) {
  return VEXA_Audio::ReferenceRPMBefore(a.first, b.first);
}

}  // namespace

std::string VEXA_FeatureLabCatalog::DescribeBlendRegime(const VEXA_Audio& audio) {
  // Each RPM is kept with its layer's slot number, because sorting moves the values while the
  // messages must still name the layer as it stands in engineSounds. Missing layers are skipped
  // but still count in the numbering.
  std::vector<std::pair<float, int>> refs;
  for (std::size_t i = 0; i < audio.engineSounds.size(); ++i)
    if (audio.engineSounds[i]) refs.emplace_back(audio.engineSounds[i]->referenceRPM, static_cast<int>(i));
  // Reached when the list is empty and also when no slot in it is filled. It must precede the
  // other answers, which describe how real layers are mixed.
  if (refs.empty()) return "Legacy \u2014 this vehicle has no engine layers";
  std::stable_sort(refs.begin(), refs.end(), &SoundRefBefore);
  // The verdict is the module's own answer, not one worked out here. Everything after this line
  // only looks for the reason why equal power is not running.
  if (audio.ProportionalBlendActive()) return "Equal Power ACTIVE";
  if (audio.engineBlendMode == VEXA_Audio::EngineBlendMode::Legacy) return "Legacy (selected)";
  std::string list;
  // Lists the values in sorted order, for example "1000 / 3000 / 6000", and is built before the
  // search because each fallback message quotes it.
  for (std::size_t i = 0; i < refs.size(); ++i) list += (i == 0 ? "" : " / ") + platform::Format(refs[i].first, "0");
  // Sorting puts equal values side by side, so comparing neighbours finds any duplicate. With
  // layers 0, 1 and 2 at 3000, 1000 and 3000 the sorted layers are 1, 0, 2, and the third step
  // reports that layers 0 and 2 share 3000. Values of 1 or less are tested first, so two layers at
  // 0 are reported as lacking a reference and not as sharing one.
  for (std::size_t i = 0; i < refs.size(); ++i) {
    // The quiet comparison: a reference that is not a number passes it.
    if (std::islessequal(refs[i].first, 1.0f))
      return "Legacy FALLBACK \u2014 layer " + std::to_string(refs[i].second) + " has no reference RPM (refs " + list +
             ")";
    if (i > 0 && refs[i].first == refs[i - 1].first)
      return "Legacy FALLBACK \u2014 layers " + std::to_string(refs[i - 1].second) + " and " +
             std::to_string(refs[i].second) + " share reference RPM " + platform::Format(refs[i].first, "0") +
             " (refs " + list + ")";
  }
  // Last resort when no single layer or pair explains the fallback. NaN ends up here, as it is
  // neither less than or equal to 1 nor equal to its neighbour.
  return "Legacy FALLBACK \u2014 refs " + list;
}

void VEXA_FeatureLabCatalog::BuildAudioVfx(VEXA_FeatureLabEntries& entries) {
  // Needs the first layer and not just any layer, because both getter and setter measure from it.
  entries.push_back(WithSideState(
      SoundSlider("audio-engine-volume", "Engine Volume",
                  "How loud the engine sounds. Slide to zero to silence the motor while keeping every other vehicle "
                  "sound playing. Other engine sound layers scale proportionally.",
                  &SoundGetVolume, &SoundSetVolume, "", "0.00", 0.0f, 1.0f, &SoundHasFirstLayer,
                  "VEXA_Audio is an optional child component (lazy TryGetComponentInChildren, null when absent) and "
                  "engineSounds can be empty on custom vehicles."),
      &SoundSaveVolumes, &SoundRestoreVolumes));
  entries.push_back(T("audio-vehicle-sound", kSoundCategory, "Vehicle Sound",
                      "Master switch for this vehicle's sounds. Off silences engine, wind, brake and crash audio; on "
                      "restores everything exactly as it was.",
                      &SoundGetEnabled, &SoundSetEnabled, &SoundHasAudio, kSoundAudioReason, ""));
  // Each label's position is the integer cast to EngineBlendMode, so the labels must stay in the
  // order of the enumerators.
  entries.push_back(E(
      "audio-engine-blend-mode", kSoundCategory, "Engine Blend Law",
      "How the engine sound layers mix together. Legacy fades each layer on its own curve \u2014 the classic VEXA "
      "sound. Equal Power crossfades neighbouring layers in step, so they stay in tune with each other and the "
      "overall loudness stops dipping between them. Equal Power only engages on a vehicle whose layers carry "
      "recorded reference RPMs \u2014 check the Blend Regime row underneath.",
      {"Legacy", "Equal Power"}, &SoundGetBlendMode, &SoundSetBlendMode, &SoundHasLayers,
      "VEXA_Audio is an optional child component (lazy TryGetComponentInChildren) and engineSounds can be empty on "
      "custom vehicles.",
      "Hold a steady mid-range rev and switch \u2014 the layer detune is easiest to hear there."));
  // Asks for a non-empty layer list like the selector above, so both rows are offered under the
  // same condition.
  entries.push_back(R("audio-blend-regime", kSoundCategory, "Blend Regime",
                      "Which blending law the engine is REALLY using, and why. Equal Power falls back to Legacy "
                      "without warning unless every layer carries its own recorded reference RPM and those values "
                      "strictly increase. This row is how you tell 'switched on' apart from 'actually running'.",
                      &SoundBlendRegime, &SoundHasLayers,
                      "Same optional VEXA_Audio / engineSounds chain as the blend law selector.", ""));
  entries.push_back(E("audio-load-source", kSoundCategory, "Engine Load Source",
                      "What the engine's on-load / off-load sound blend listens to. Throttle Pedal is the classic "
                      "behaviour \u2014 simply how far the pedal is down. Engine Torque uses what the engine is "
                      "actually producing, so labouring up a hill sounds loaded even at part throttle, and coasting "
                      "sounds properly off-power.",
                      {"Throttle Pedal", "Engine Torque"}, &SoundGetLoadSource, &SoundSetLoadSource, &SoundHasAudio,
                      kSoundAudioReason, "Lug a high gear up a slope, then coast back down the same slope."));
  // A plain field with no follow-up work, so the generic accessors are enough; they are given
  // SoundModule and the member to reach.
  entries.push_back(SoundSlider("audio-load-blend", "Load Blend",
                                "How much of the Engine Torque load source is mixed in. 0 falls all the way back to "
                                "the raw pedal, 1 is pure torque. Does nothing while Engine Load Source is set to "
                                "Throttle Pedal.",
                                &FieldGet<&SoundModule, &Audio::engineLoadBlend>,
                                &FieldSet<&SoundModule, &Audio::engineLoadBlend>, "", "0.00", 0.0f, 1.0f,
                                &SoundHasAudio, kSoundAudioReason));
  entries.push_back(R("audio-engine-load", kSoundCategory, "Engine Load",
                      "Live readout of the load the engine layers are blending on right now, and how hard the engine "
                      "is braking on a closed throttle. Switch the load source above and watch how differently the "
                      "two react to lugging and coasting.",
                      &SoundEngineLoad, &SoundHasAudio, kSoundAudioReason, ""));
  entries.push_back(SoundSlider("audio-pitch-randomness", "One-Shot Pitch Spread",
                                "Nudges the pitch of crash and gear-change sounds a little each time they play, so "
                                "repeated bumps and shifts stop sounding like the same recording on loop. 0 is the "
                                "classic fixed pitch.",
                                &FieldGet<&SoundModule, &Audio::pitchRandomness>,
                                &FieldSet<&SoundModule, &Audio::pitchRandomness>, "", "0.00", 0.0f, 0.3f,
                                &SoundHasAudio, kSoundAudioReason, "Shift up and down repeatedly, or scrape along a wall."));
  // The number is a rate, so the fade time is about its inverse: 1/25 s is 40 ms, and the top
  // value of 80 gives about 12.5 ms. Zero does not fit that rule and stands for an instant change.
  entries.push_back(SoundSlider("audio-effect-smoothing", "Effect Volume Smoothing",
                                "How the looping effect sounds \u2014 turbo, reverse whine, brake squeal, flat tire, "
                                "nitro, wind \u2014 change volume. 0 snaps instantly, the classic behaviour. Above 0 "
                                "they fade instead, and the number is the fade RATE: small values are slow and "
                                "gentle, 25 is roughly a 40 ms fade.",
                                &FieldGet<&SoundModule, &Audio::effectVolumeSmoothing>,
                                &FieldSet<&SoundModule, &Audio::effectVolumeSmoothing>, "", "0", 0.0f, 80.0f,
                                &SoundHasAudio, kSoundAudioReason,
                                "Stab the throttle on a turbocharged vehicle, or lift off at speed for the wind loop."));
  // The switch shows the first tip's value but writes all tips, so its side state is what brings
  // back a vehicle whose tips were set differently.
  entries.push_back(WithSideState(
      T("fx-exhaust-flames", kSoundCategory, "Exhaust Flames",
        "Pops flames from the exhaust when you lift off the throttle at high revs. Flames are red normally and blend "
        "to blue while nitro is boosting.",
        &SoundTipGet<&VEXA_Exhaust::flameOnCutOff>, &SoundTipSet<&VEXA_Exhaust::flameOnCutOff>, &SoundHasExhausts,
        "Exhausts live under the optional OtherAddonsManager; VEXA_Exhausts collects its VEXA_Exhaust array once when "
        "it wakes (GetAllExhausts), so a vehicle without exhausts has no exhausts add-on or an empty array.",
        ""),
      &SoundSaveTips<&VEXA_Exhaust::flameOnCutOff>, &SoundRestoreTips<&VEXA_Exhaust::flameOnCutOff>));
  entries.push_back(SoundTipSlider<&VEXA_Exhaust::backfireMinRPM>(
      "fx-backfire-min-rpm", "Backfire Min RPM",
      "The engine speed where lift-off flames start appearing. Lower it to get pops from gentler revs; raise it so "
      "only hard redline lifts spit fire.",
      8000.0f));
  entries.push_back(SoundTipSlider<&VEXA_Exhaust::backfireMaxRPM>(
      "fx-backfire-max-rpm", "Backfire Max RPM",
      "The engine speed where lift-off flames stop. Raise it toward redline so flames keep popping all the way to "
      "the limiter.",
      9000.0f));
  // The two null pointers stand where other commands give a status function and an availability
  // predicate; this one has neither.
  entries.push_back(A("fx-clean-skidmarks", kSoundCategory, "Clean Skidmarks",
                      "Instantly erases every tire mark drawn on the road. Handy after a burnout session to start "
                      "over with clean asphalt.",
                      "Clean Skidmarks", &SoundCleanSkidmarks, nullptr, nullptr, "", ""));
  entries.push_back(T("fx-wheel-blur", kSoundCategory, "Wheel Blur",
                      "Shows a soft motion-blur disc over the wheels once they spin fast. Turn off for crisp wheel "
                      "rims at any speed.",
                      &SoundGetBlur, &SoundSetBlur, &SoundHasBlur,
                      "VEXA_WheelBlur is an optional addon resolved lazily via OtherAddonsManager; null when the "
                      "vehicle has none.",
                      ""));
  // Uses SoundBlur as its accessor, so it fails and is offered under the same conditions as the
  // toggle above, yet a change of speed does not trigger the reload.
  entries.push_back(SoundSlider("fx-wheel-blur-speed", "Wheel Blur Spin Speed",
                                "How fast the blur texture spins compared to the real wheel. Higher looks more "
                                "frantic; zero keeps the blur disc static.",
                                &FieldGet<&SoundBlur, &VEXA_WheelBlur::rotationSpeed>,
                                &FieldSet<&SoundBlur, &VEXA_WheelBlur::rotationSpeed>, "", "0.00", 0.0f, 5.0f,
                                &SoundHasBlur, "Same optional VEXA_WheelBlur addon as the blur toggle."));
  entries.push_back(R("fx-ground-surface", kSoundCategory, "Ground Surface",
                      "Live readout of what the tires are rolling on right now \u2014 asphalt, grass, sand and so on. "
                      "Drive across different terrain to watch it change.",
                      &SoundGroundSurface, &SoundHasSurfaces,
                      "Needs at least one VEXA_WheelCollider and the ground-materials runtime clone with a non-empty "
                      "frictions array; either can be absent on malformed setups.",
                      ""));
}

}  // namespace QuorvaneGames
