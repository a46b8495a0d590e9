// The audio and effects page on the shared test vehicle with its sound
// module: the engine volume over layers with gaps, the master switch and the
// sound objects it brings back, the blend law and the regime text (also with
// a reference RPM that is not a number), the load readout, the exhaust tips
// with a missing first tip, the wheel blur, the ground surface text and the
// skid-mark wipe on a car without wheels.

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/core/assets/VEXA_GroundMaterials.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/effects/VEXA_Audio.h"
#include "vexa/effects/VEXA_Exhaust.h"
#include "vexa/effects/VEXA_Exhausts.h"
#include "vexa/effects/VEXA_WheelBlur.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/physics/physic_material.h"
#include "vexa/platform/runtime/runtime.h"
#include "tests/featurelab/featurelab_test_support.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace featurelab_test {
namespace {

using EngineSound = VEXA_Audio::EngineSound;
using Layers = std::vector<std::optional<float>>;  // each layer's maxVolume, none for a missing layer

// The entries are built once per test and act on `context`, while the checks look at `car`
// directly, so the two must be the same vehicle. `car` is null until SpawnWithSound runs. audio(),
// SetLayers, Volumes, SetReferences and Tips all dereference it, so a test has to spawn first.
class AudioVfxEntriesTest : public FeatureLabTest {
 protected:
  // The test vehicle with its sound module and a wheel blur among its add-ons.
  VEXA_CarController* SpawnWithSound() {
    vehicle_test::TestVehicleOptions options;
    options.damage = false;
    options.particles = false;
    vehicle_test::RegisterTestVehicle("SoundCar", options, [](platform::GameObject& root) {
      if (auto* addOns = root.GetComponentInChildren<VEXA_OtherAddons>(true))
        platform::GameObject::Create("WheelBlur", &addOns->transform())->AddComponent<VEXA_WheelBlur>();
    });
    car = vehicle_test::SpawnTestVehicle("SoundCar", {0.0f, 0.6f, 0.0f});
    // The steps let the spawned car become the context's vehicle. The check after them guards the
    // whole fixture: if `context` held another vehicle, the entries would write to that one while
    // the test inspected `car`.
    Steps(4);
    EXPECT_EQ(context.V(), car);
    return car;
  }
  VEXA_Audio& audio() { return *car->Audio(); }
  // Replaces the engine layers. A nullopt becomes an empty slot rather than being dropped, so
  // later layers keep their index and a gap can be tested.
  void SetLayers(const Layers& volumes) {
    audio().engineSounds.clear();
    for (const std::optional<float>& volume : volumes) {
      if (!volume) {
        audio().engineSounds.emplace_back();
        continue;
      }
      EngineSound layer;
      layer.maxVolume = *volume;
      audio().engineSounds.emplace_back(layer);
    }
  }
  // The inverse of SetLayers: an empty slot comes back as nullopt at the same index, so the result
  // compares directly with the list that was set.
  Layers Volumes() {
    Layers out;
    for (const auto& layer : audio().engineSounds) out.push_back(layer ? std::optional<float>(layer->maxVolume) : std::nullopt);
    return out;
  }
  // Layers with their on-load clips at the given reference RPMs.
  void SetReferences(const std::vector<float>& refs) {
    audio().engineSounds.clear();
    for (float ref : refs) {
      EngineSound layer;
      // All layers share the fixture's one clip for both load states, so they differ in reference
      // RPM alone.
      layer.audioClipOn = layer.audioClipOff = &clip;
      layer.referenceRPM = ref;
      audio().engineSounds.emplace_back(layer);
    }
  }
  // Takes raw pointers at the moment of the call. A pointer dangles once its tip is destroyed, so
  // a test that destroys a tip must stop using that element.
  std::vector<VEXA_Exhaust*> Tips() {
    std::vector<VEXA_Exhaust*> tips;
    for (const auto& tip : car->OtherAddonsManager()->Exhausts()->Exhaust()) tips.push_back(tip.get());
    return tips;
  }
  const VEXA_FeatureLabEntry& entry(const char* id) { return Entry(entries, id); }
  const VEXA_FeatureLabSlider& slider(const char* id) { return EntryAs<VEXA_FeatureLabSlider>(entries, id); }
  const VEXA_FeatureLabToggle& toggle(const char* id) { return EntryAs<VEXA_FeatureLabToggle>(entries, id); }
  const VEXA_FeatureLabEnum& choice(const char* id) { return EntryAs<VEXA_FeatureLabEnum>(entries, id); }
  std::string read(const char* id) { return EntryAs<VEXA_FeatureLabReadout>(entries, id).read(context); }

  platform::AudioClip clip;
  VEXA_CarController* car = nullptr;
  VEXA_FeatureLabEntries entries = VEXA_FeatureLabCatalog::Build();
};

TEST_F(AudioVfxEntriesTest, TheEngineVolumeRescalesEveryLayerFromTheFirst) {
  SpawnWithSound();
  struct Case {
    // `writes` are applied in order, and `after` is the state following the last of them. The
    // front of `after` is also the value the slider should read back, so it must hold a layer.
    const char* what;
    Layers before;
    std::vector<float> writes;
    Layers after;
  };
  // The scale is the written value over the first layer's volume. Writing 0.5 over 1.0 halves all
  // three: 0.5, 0.25, 0.4. Writing 1.0 over 0.5 doubles, so 0.9 would reach 1.8 and stops at 1.
  // After a zero there is no ratio left to scale by, so 0.6 goes to each layer alike.
  const Case cases[] = {
      {"in proportion", {1.0f, 0.5f, 0.8f}, {0.5f}, {0.5f, 0.25f, 0.4f}},
      {"to zero and back: the proportions are gone", {1.0f, 0.5f, 0.8f}, {0.0f, 0.6f}, {0.6f, 0.6f, 0.6f}},
      {"clamped at 1", {0.5f, 0.9f}, {1.0f}, {1.0f, 1.0f}},
      {"a missing layer between two is skipped", {0.8f, std::nullopt, 0.4f}, {0.4f}, {0.4f, std::nullopt, 0.2f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetLayers(c.before);
    ASSERT_TRUE(entry("audio-engine-volume").IsAvailable(&context));
    for (float value : c.writes) slider("audio-engine-volume").set(context, value);
    const Layers after = Volumes();
    // Fatal on purpose: the loop indexes `c.after` by the size of `after`, and the check on
    // has_value below likewise guards the dereference of both optionals.
    ASSERT_EQ(after.size(), c.after.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
      ASSERT_EQ(after[i].has_value(), c.after[i].has_value()) << i;
      if (after[i]) {
        EXPECT_FLOAT_EQ(*after[i], *c.after[i]) << i;
      }
    }
    EXPECT_FLOAT_EQ(slider("audio-engine-volume").get(context), *c.after.front());
  }
  // The first layer is the one the volume is read from and scaled against. Without it the slider
  // is unavailable even though a second layer at 0.5 exists, just as with no layers.
  for (const Layers& unavailable : {Layers{std::nullopt, 0.5f}, Layers{}}) {
    SetLayers(unavailable);
    EXPECT_FALSE(entry("audio-engine-volume").IsAvailable(&context)) << unavailable.size();
    slider("audio-engine-volume").set(context, 0.3f);  // does nothing
    // Exact equality suits here, since an untouched 0.5 must come back bit for bit and the gap
    // must still be a gap.
    EXPECT_EQ(Volumes(), unavailable);
  }
}

TEST_F(AudioVfxEntriesTest, TheSoundSwitchBringsBackExactlyTheSoundObjectsThatWereActive) {
  SpawnWithSound();
  // Both objects hang below the sound module's transform and carry an audio source. They differ
  // only in that `parked` is already inactive before the switch is used.
  platform::GameObject* playing = platform::GameObject::Create("Playing", &audio().transform());
  playing->AddComponent<platform::AudioSource>();
  platform::GameObject* parked = platform::GameObject::Create("Parked", &audio().transform());
  parked->AddComponent<platform::AudioSource>();
  parked->SetActive(false);

  toggle("audio-vehicle-sound").set(context, false);
  EXPECT_FALSE(toggle("audio-vehicle-sound").get(context));
  EXPECT_FALSE(playing->activeSelf());
  EXPECT_FALSE(parked->activeSelf());
  // Turning the sound on again must tell the two apart though both are inactive by now. Activating
  // all children would wake `parked` and fail the last check.
  toggle("audio-vehicle-sound").set(context, true);
  EXPECT_TRUE(toggle("audio-vehicle-sound").get(context));
  EXPECT_TRUE(playing->activeSelf());
  EXPECT_FALSE(parked->activeSelf());
}

TEST_F(AudioVfxEntriesTest, TheBlendLawTurnsTheEqualPowerBlendOnAndOffAndTheRegimeSaysWhy) {
  SpawnWithSound();
  SetReferences({2000.0f, 4000.0f, 6000.0f});
  choice("audio-engine-blend-mode").set(context, 1);
  EXPECT_TRUE(audio().ProportionalBlendActive());
  EXPECT_EQ(choice("audio-engine-blend-mode").get(context), 1);
  EXPECT_EQ(read("audio-blend-regime"), "Equal Power ACTIVE");
  choice("audio-engine-blend-mode").set(context, 0);
  EXPECT_FALSE(audio().ProportionalBlendActive());
  EXPECT_EQ(read("audio-blend-regime"), "Legacy (selected)");

  // Layers 0 and 1 now share 2500, which leaves the blend no span between them. The mode stays
  // Equal Power but the blend does not run, so the text says FALLBACK with the cause rather than
  // "selected".
  SetReferences({2500.0f, 2500.0f, 6000.0f});
  choice("audio-engine-blend-mode").set(context, 1);
  EXPECT_FALSE(audio().ProportionalBlendActive());
  EXPECT_EQ(read("audio-blend-regime"),
            "Legacy FALLBACK \u2014 layers 0 and 1 share reference RPM 2500 (refs 2500 / 2500 / 6000)");
}

TEST_F(AudioVfxEntriesTest, TheRegimeTextFollowsTheLayersAndTheMode) {
  struct Case {
    const char* what;
    // A 0 in this list is a layer that exists but has no reference RPM, which is a different case
    // from nullopt.
    std::vector<std::optional<float>> refs;  // none for a missing layer
    VEXA_Audio::EngineBlendMode mode;
    const char* text;
  };
  const auto kEqual = VEXA_Audio::EngineBlendMode::EqualPower;
  // The rows fix the order of the checks. Missing layers count as none; the legacy mode wins over
  // two bad references; a missing reference is reported before a shared one. Layer numbers are
  // positions in the list, but the refs are printed sorted: 3000, 0, 3000 names layer 1 and lists
  // 0 / 3000 / 3000. A gap is left out of the refs, so 4000, none, 2000 gives 2000 / 4000.
  const Case cases[] = {
      {"no layers", {}, kEqual, "Legacy \u2014 this vehicle has no engine layers"},
      {"only missing layers", {std::nullopt, std::nullopt}, kEqual, "Legacy \u2014 this vehicle has no engine layers"},
      {"the legacy mode", {0.0f, 0.0f}, VEXA_Audio::EngineBlendMode::Legacy, "Legacy (selected)"},
      {"a missing reference before a shared one", {3000.0f, 0.0f, 3000.0f}, kEqual,
       "Legacy FALLBACK \u2014 layer 1 has no reference RPM (refs 0 / 3000 / 3000)"},
      {"valid references, the blend not running", {4000.0f, std::nullopt, 2000.0f}, kEqual,
       "Legacy FALLBACK \u2014 refs 2000 / 4000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A bare module outside any vehicle. Nothing has started its blend, which is how the last row
    // gets valid references and still a fallback.
    VEXA_Audio audio;
    audio.engineSounds.clear();
    audio.engineBlendMode = c.mode;
    for (const std::optional<float>& ref : c.refs) {
      if (!ref) {
        audio.engineSounds.emplace_back();
        continue;
      }
      EngineSound layer;
      layer.referenceRPM = *ref;
      audio.engineSounds.emplace_back(layer);
    }
    EXPECT_EQ(VEXA_FeatureLabCatalog::DescribeBlendRegime(audio), c.text);
  }
}

TEST_F(AudioVfxEntriesTest, AReferenceThatIsNotANumberIsListedLastInEveryOrder) {
  // Any `<` comparison with NaN is false, so a sort by plain `<` has no valid ordering and its
  // result could depend on the input order.
  std::array<float, 3> refs = {3000.0f, 5000.0f, std::numeric_limits<float>::quiet_NaN()};
  // Indices are permuted instead of the floats, because next_permutation needs a proper ordering
  // itself. Starting from the sorted 0, 1, 2 it visits all six orders before it returns false.
  std::array<int, 3> order = {0, 1, 2};
  do {
    VEXA_Audio audio;
    audio.engineSounds.clear();
    audio.engineBlendMode = VEXA_Audio::EngineBlendMode::EqualPower;
    for (int i : order) {
      EngineSound layer;
      layer.referenceRPM = refs[static_cast<std::size_t>(i)];
      audio.engineSounds.emplace_back(layer);
    }
    // The second call shows that describing the module does not alter what the next description
    // says.
    for (int call = 0; call < 2; ++call)
      EXPECT_EQ(VEXA_FeatureLabCatalog::DescribeBlendRegime(audio), "Legacy FALLBACK \u2014 refs 3000 / 5000 / NaN")
          << order[0] << order[1] << order[2];
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(AudioVfxEntriesTest, TheLoadReadoutShowsLoadAndOverrunInPercent) {
  SpawnWithSound();
  audio().engineLoadSource = VEXA_Audio::EngineLoadSource::Throttle;
  // With Throttle as the load source, 0.5 here reads as 50%. No step runs between these writes and
  // the read, so the vehicle's own update cannot replace them.
  car->throttleInput_V = car->throttleInput_P = 0.5f;
  audio().SetEngineOverrun01(0.25f);
  EXPECT_EQ(read("audio-engine-load"), "Load 50%  \u00b7  Overrun 25%");
}

TEST_F(AudioVfxEntriesTest, TheExhaustEntriesShowTheFirstTipWriteEveryTipAndReportAMissingFirstTip) {
  SpawnWithSound();
  std::vector<VEXA_Exhaust*> tips = Tips();
  ASSERT_GE(tips.size(), 2u);
  // Different values on the two tips show which one the slider reads.
  tips[0]->backfireMinRPM = 3000.0f;
  tips[1]->backfireMinRPM = 4500.0f;
  EXPECT_FLOAT_EQ(slider("fx-backfire-min-rpm").get(context), 3000.0f);
  slider("fx-backfire-max-rpm").set(context, 7200.0f);
  toggle("fx-exhaust-flames").set(context, true);
  for (const VEXA_Exhaust* tip : tips) {
    EXPECT_FLOAT_EQ(tip->backfireMaxRPM, 7200.0f);
    EXPECT_TRUE(tip->flameOnCutOff);
  }

  // The first place in the list is now a missing tip. The entry stays available, but its getters
  // throw instead of falling back to the second tip's 4500. From here on only tips[1] may be used.
  platform::DestroyImmediate(&tips[0]->gameObject());
  EXPECT_TRUE(entry("fx-exhaust-flames").IsAvailable(&context));
  EXPECT_THROW(toggle("fx-exhaust-flames").get(context), std::runtime_error);
  EXPECT_THROW(slider("fx-backfire-min-rpm").get(context), std::runtime_error);
  slider("fx-backfire-min-rpm").set(context, 2500.0f);  // the tips that exist
  EXPECT_FLOAT_EQ(tips[1]->backfireMinRPM, 2500.0f);
}

TEST_F(AudioVfxEntriesTest, TheWheelBlurSwitchPutsTheWheelsBackUnblurred) {
  SpawnWithSound();
  VEXA_WheelBlur& blur = *car->OtherAddonsManager()->WheelBlur();
  ASSERT_TRUE(toggle("fx-wheel-blur").get(context));
  slider("fx-wheel-blur-speed").set(context, 3.0f);
  EXPECT_FLOAT_EQ(blur.rotationSpeed, 3.0f);
  // Fatal, because with no wheels the loop below would check nothing and still pass.
  ASSERT_FALSE(blur.wheelBlurRenderers().empty());
  toggle("fx-wheel-blur").set(context, false);
  EXPECT_FALSE(blur.enabled());
  for (const VEXA_WheelBlur::Wheel& wheel : blur.wheelBlurRenderers()) EXPECT_EQ(wheel.wheelRPM, 0.0f);
  toggle("fx-wheel-blur").set(context, true);
  EXPECT_TRUE(blur.enabled());
}

TEST_F(AudioVfxEntriesTest, TheGroundSurfaceNamesTheSurfaceUnderTheFirstWheel) {
  SpawnWithSound();
  VEXA_GroundMaterials& materials = *VEXA_RuntimeSettings::VEXAGroundMaterialsInstance();
  platform::PhysicMaterial asphalt("Asphalt");
  platform::PhysicMaterial grass("Grass");
  materials.frictions.resize(2);
  // The shared settings now point at two locals of this test. The clear() at the end drops those
  // pointers before the materials go out of scope.
  materials.frictions[0].groundMaterial = &asphalt;
  materials.frictions[1].groundMaterial = &grass;
  VEXA_WheelCollider& first = *car->AllWheelColliders().front();
  struct Case {
    int index;
    bool secondHasMaterial;
    const char* text;
  };
  // An index outside the table is clamped to it: 7 becomes 1 and gives Grass, -3 becomes 0 and
  // gives Asphalt. If the clamped row has no material, the text shows the wheel's own index, so 7
  // reads "Surface 7", not "Surface 1".
  const Case cases[] = {
      {0, true, "Asphalt"}, {1, true, "Grass"}, {7, true, "Grass"}, {-3, true, "Asphalt"}, {7, false, "Surface 7"},
  };
  for (const Case& c : cases) {
    materials.frictions[1].groundMaterial = c.secondHasMaterial ? &grass : nullptr;
    // Written straight into the wheel and read without a step, so a physics update cannot replace
    // the out-of-range values.
    first.groundIndex = c.index;
    EXPECT_EQ(read("fx-ground-surface"), c.text) << c.index;
  }
  materials.frictions.clear();
  EXPECT_FALSE(entry("fx-ground-surface").IsAvailable(&context));
}

TEST_F(AudioVfxEntriesTest, WithoutWheelsOrSoundOnlyTheSkidMarkWipeIsOffered) {
  SpawnBareCar();
  for (const auto& e : entries) {
    if (e->category != VEXA_FeatureLabCategory::AudioVfx) continue;
    // One comparison covers both directions: the wipe must be available, and each other entry on
    // the page must not be.
    EXPECT_EQ(e->IsAvailable(&context), e->id == "fx-clean-skidmarks") << e->id;
  }
  EXPECT_NO_THROW(EntryAs<VEXA_FeatureLabAction>(entries, "fx-clean-skidmarks").invoke(context));
}

}  // namespace
}  // namespace featurelab_test
