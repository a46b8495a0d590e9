// The replay probe's drive fidelity: the eight checks on hand-made tracks
// against a hand-filled recording (coverage, speed floor, quiet engine
// layers, no skid, frames the ring overwrote, fuel-cut attribution) and on a
// short real drive and its replay, the event counting, sampling the test car
// (its sound sources, no allocation per step) and the memory metrics.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/VEXA_ReplayFrames.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"
#include "tests/probes/replay_probe_test_support.h"
#include "tests/support/vehicle/test_vehicle.h"

namespace {

using platform::Vector3;
using QuorvaneGames::VEXA_ReplayBuffer;
using QuorvaneGames::VEXA_ReplayProbe;
using QuorvaneGames::VEXA_ReplayVehicleFlags;
using Track = VEXA_ReplayProbe::Track;

// The tests fill two Tracks, one for the live run and one for the replay, step by step.
// EvaluateDriveGates then judges the pair against the frames in the director's ring buffer and
// leaves named results and metrics on the probe, which the tests look up by these names. A drive
// needs its sources and wheels on the probe before sampling, and its first recorded frame kept,
// because step indices are counted from that frame.
constexpr const char* kDriveTestChecks[] = {"replay-pose-drift",   "replay-wheel-rpm", "replay-suspension",
                                            "replay-grounded",     "replay-v-inputs",  "replay-engine-pitch",
                                            "replay-skid-audio",   "replay-events"};

// A drive both runs agree on: 30 km/h along x, four wheels at 500 rpm on the
// ground, one engine layer audible throughout, a skid over steps 10..39.
Track DriveTestTrack(int steps) {
  // The per-step arrays are flat with a fixed stride: 8 wheel slots, 7 inputs and 12 engine layers
  // a step. Wheel 2 of step 3 is therefore at 3 * 8 + 2 = 26. Only four of the eight wheel slots
  // are filled here.
  Track t(steps);
  for (int i = 0; i < steps; ++i) {
    const auto s = static_cast<std::size_t>(i);
    t.valid[s] = true;
    // Neighbouring steps lie 0.1 m apart, so comparing a step with the frame of the step beside it
    // would show as 10 cm of drift.
    t.position[s] = Vector3(0.1f * static_cast<float>(i), 0.5f, 0.0f);
    // 30 km/h is above the 20 km/h floor quoted in the wheel check's detail, so all steps count
    // there until a case lowers the speed.
    t.speedKmh[s] = 30.0f;
    for (int w = 0; w < 4; ++w) {
      t.wheelRpm[s * 8 + static_cast<std::size_t>(w)] = 500.0f;
      t.grounded[s * 8 + static_cast<std::size_t>(w)] = true;
    }
    t.vInputs[s * 7] = 1.0f;
    t.enginePitch[s * 12] = 1.2f;
    t.engineVolume[s * 12] = 0.5f;
    t.skidAudible[s] = i >= 10 && i < 40;
    // One gear change halfway, at step 50 of 100, gives both runs an event to agree on. Cases that
    // need another count overwrite the whole gear track.
    t.gear[s] = i < steps / 2 ? 0 : 1;
  }
  return t;
}

class ReplayProbeDriveTest : public replay_probe_test::ReplayProbeTest {
 protected:
  // The director is created here so that its ring buffer exists before any test records into it.
  // The probe is set up by hand, without starting a run.
  ReplayProbeDriveTest() {
    probe = AddProbe();
    probe->probeWheels.resize(4);  // four wheel slots; the tracks carry their values
    engine = platform::GameObject::Create("Engine_Test")->AddComponent<platform::AudioSource>();
    // A source's place in this list is its layer slot in the tracks, so this one goes with index s
    // * 12 + 0. Its object name is the one that appears in the pitch check's detail.
    probe->engineSources = {platform::Ref<platform::AudioSource>(engine)};
    probe->director = platform::GameObject::Create("Drive Director")->AddComponent<QuorvaneGames::VEXA_ReplayDirector>();
    // A plain pointer into the fixture's director. A test that gives the probe another director
    // must not use it for that director's frames.
    buffer = probe->director->Buffer();
  }
  // Records slot 0 at the replay track's positions, one step ahead (frame
  // probeStart + j + 1 holds step j), for `frames` frames after `skip` empty ones.
  std::int64_t Record(const Track& replay, int frames, int skip = 0) {
    for (int k = 0; k < skip; ++k) buffer->BeginFrame();
    // Must be read before the first BeginFrame below, as it is the number that frame will get.
    const std::int64_t probeStart = buffer->NextFrame();
    for (int k = 0; k < frames; ++k) {
      const std::int64_t frame = buffer->BeginFrame();
      auto& recorded = buffer->Vehicle(frame, 0);
      // The first frame has j = -1 and holds the zero position; step 0 follows in the second. To
      // get the last of 100 steps recorded, a caller has to ask for 101 frames.
      const int j = k - 1;
      recorded.position = j >= 0 && j < replay.steps ? replay.position[static_cast<std::size_t>(j)] : Vector3::zero();
      // Assigned, not or-ed, so no flag from an earlier use of the same ring slot stays set.
      recorded.flags = static_cast<std::uint16_t>(VEXA_ReplayVehicleFlags::Present);
    }
    return probeStart;
  }
  // Returns the first result of that name as a reference into probe->results, so it is good only
  // until the list is cleared or grows.
  const VEXA_ReplayProbe::CheckResult& Result(const std::string& name) {
    for (const auto& r : probe->results)
      if (r.name == name) return r;
    static const VEXA_ReplayProbe::CheckResult missing{"missing", false, "", "", false};
    ADD_FAILURE() << name << " not recorded";
    return missing;
  }

  VEXA_ReplayProbe* probe = nullptr;
  platform::AudioSource* engine = nullptr;
  VEXA_ReplayBuffer* buffer = nullptr;
};

// Each case takes two copies of the agreeing drive, spoils one aspect and names the checks that
// must fail for it. The cases share one ring buffer, each recording after the frames of the one
// before.
TEST_F(ReplayProbeDriveTest, HandMadeDrivesPassOrFailEachCheckForTheirOwnReason) {
  struct Case {
    const char* what;
    int steps;
    // A plain function pointer, so the spoiling lambdas capture nothing and repeat their step
    // counts as literals.
    void (*spoil)(Track& live, Track& replay);
    std::vector<const char*> failing;  // every other check passes
    const char* check;                 // whose detail holds...
    std::vector<const char*> details;  // ...these texts
  };
  const Case cases[] = {
      {"an agreeing drive", 100, [](Track&, Track&) {}, {}, "replay-wheel-rpm",
       {"relativeError=0.00% (limit <= 15.000001%", "over 100 steps above 20 km/h, 4 wheels) coverage=100/100"}},
      {"539 of 600 steps replayed", 600,
       [](Track&, Track& replay) {
         // 539 of 600 steps is 89.8 % coverage. The steps that were replayed still agree, yet all
         // eight checks are expected to fail, since too little of the drive was seen.
         for (int i = 539; i < 600; ++i) replay.valid[static_cast<std::size_t>(i)] = false;
       },
       {kDriveTestChecks, kDriveTestChecks + 8}, "replay-events", {"coverage=539/600"}},
      {"never above 20 km/h", 100,
       [](Track& live, Track& replay) {
         // Exactly 20 km/h does not count as above the floor. That leaves no step to compare, and
         // a check without samples has to fail rather than report a perfect match.
         for (int i = 0; i < 100; ++i) live.speedKmh[static_cast<std::size_t>(i)] = replay.speedKmh[static_cast<std::size_t>(i)] = 20.0f;
       },
       {"replay-wheel-rpm"}, "replay-wheel-rpm", {"over 0 steps above 20 km/h", "(limit <= 15.000001%"}},
      {"the engine layer audible in both runs for 7 steps", 100,
       [](Track& live, Track& replay) {
         // Steps 0..6 keep the layer audible in both runs. From 7 to 49 only the live run has it,
         // from 50 on only the replay, so 7 common steps remain. That is too few to judge the
         // layer, and with no judged layer the check fails.
         for (int i = 0; i < 100; ++i) {
           if (i < 7) continue;
           live.engineVolume[static_cast<std::size_t>(i) * 12] = i < 50 ? 0.5f : 0.0f;
           replay.engineVolume[static_cast<std::size_t>(i) * 12] = i >= 50 ? 0.5f : 0.0f;
         }
       },
       {"replay-engine-pitch"}, "replay-engine-pitch", {"Engine_Test=quiet(7) ", "audibleLayers=0 sources=1"}},
      {"the engine layer pitched 5 % high in the replay", 100,
       [](Track&, Track& replay) {
         // 1.26 against 1.2 is a ratio of 1.05, hence the 5.00 % over 100 steps in the expected
         // detail.
         for (int i = 0; i < 100; ++i) replay.enginePitch[static_cast<std::size_t>(i) * 12] = 1.26f;
       },
       {"replay-engine-pitch"}, "replay-engine-pitch", {"Engine_Test=5.00%/100 ", "audibleLayers=1"}},
      {"a drive without a skid", 100,
       [](Track& live, Track& replay) {
         // With no skid in the live run there is nothing for the replay to hit, and the check must
         // fail instead of passing on an empty comparison.
         for (int i = 0; i < 100; ++i) live.skidAudible[static_cast<std::size_t>(i)] = replay.skidAudible[static_cast<std::size_t>(i)] = false;
       },
       {"replay-skid-audio"}, "replay-skid-audio", {"recordedSkidSteps=0 hit=0"}},
      {"a replay that adds a gear change to none", 100,
       [](Track& live, Track& replay) {
         // The live gear stays at 2 while the replay goes from 2 to 3 at step 60, giving counts of
         // 0 and 1. A zero count leaves no room for a tolerance.
         for (int i = 0; i < 100; ++i) {
           live.gear[static_cast<std::size_t>(i)] = 2;
           replay.gear[static_cast<std::size_t>(i)] = i < 60 ? 2 : 3;
         }
       },
       {"replay-events"}, "replay-events", {"gearChanges live=0 replay=1; blowOffs live=0 replay=0"}},
      {"one wheel ungrounded in the replay", 100,
       [](Track&, Track& replay) {
         // Wheel 0 disagrees in all 100 steps, so 300 of 4 * 100 samples agree: 75 %, below the 95
         // % limit.
         for (int i = 0; i < 100; ++i) replay.grounded[static_cast<std::size_t>(i) * 8] = false;
       },
       {"replay-grounded"}, "replay-grounded", {"agreement=75.00% (limit >= 95%) samples=400"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Result takes the first entry of a name and the metric count below is exact, so leftovers of
    // the previous case would be judged in place of this one's.
    probe->results.clear();
    probe->metrics.clear();
    Track live = DriveTestTrack(c.steps), replay = DriveTestTrack(c.steps);
    // Spoiling comes before recording because Record copies the positions of the replay track as
    // it stands.
    c.spoil(live, replay);
    const std::int64_t probeStart = Record(replay, c.steps + 1);
    probe->EvaluateDriveGates(live, replay, probeStart, 0, c.steps, 0, nullptr);
    for (const char* name : kDriveTestChecks) {
      // The names are compared as strings, since equal literals need not share an address. A check
      // that a case does not list has to pass, so a fault spilling into another check is caught
      // too.
      const bool shouldFail = std::find_if(c.failing.begin(), c.failing.end(), [&](const char* f) {
                                return std::string(f) == name;
                              }) != c.failing.end();
      EXPECT_EQ(Result(name).pass, !shouldFail) << name << ": " << Result(name).detail;
    }
    for (const char* text : c.details)
      EXPECT_NE(Result(c.check).detail.find(text), std::string::npos) << Result(c.check).detail;
    // The impact metric is expected once per evaluation, also when checks fail.
    ASSERT_EQ(probe->metrics.size(), 1u);
    EXPECT_EQ(probe->metrics[0].name, "drive.impactProximity");
  }
}

TEST_F(ReplayProbeDriveTest, FramesTheRingOverwroteAreSkippedAndFuelCutsAreAttributed) {
  constexpr int steps = 100;
  Track live = DriveTestTrack(steps), replay = DriveTestTrack(steps);
  // The replay's first 40 samples sit a metre off: their recorded frames are gone.
  for (int j = 0; j < 40; ++j) replay.position[static_cast<std::size_t>(j)].y += 1.0f;
  const int capacity = buffer->CapacityFrames();
  const std::int64_t probeStart = Record(replay, steps + 1);
  // Record's last frame is probeStart + 100. After capacity - 60 more, the newest is probeStart +
  // 40 + capacity, so the oldest one still held is probeStart + 41. The two assertions pin that
  // edge.
  for (int k = 0; k < capacity - 60; ++k) buffer->BeginFrame();  // frames up to probeStart + 40 overwritten
  ASSERT_FALSE(buffer->Contains(probeStart + 40));
  ASSERT_TRUE(buffer->Contains(probeStart + 41));
  // Refill what stays in the ring with the replay's own positions; the fuel is cut in frames probeStart + 41..50.
  for (int j = 40; j < steps; ++j) {
    // Step j sits one frame later, so j = 40 is the first step whose frame survives. The fuel cut
    // in frames 41..50 therefore belongs to j = 40..49 in this loop.
    auto& recorded = buffer->Vehicle(probeStart + j + 1, 0);
    recorded.position = replay.position[static_cast<std::size_t>(j)];
    recorded.flags = static_cast<std::uint16_t>(VEXA_ReplayVehicleFlags::Present);
    if (j + 1 >= 41 && j + 1 <= 50) recorded.flags |= static_cast<std::uint16_t>(VEXA_ReplayVehicleFlags::CutFuel);
  }
  // Index 6 of the seven inputs is fuelV. Steps 41, 42 and 43 fall on cut frames and step 70 does
  // not, which gives 3 on the cut and 1.00 off it.
  for (const int i : {41, 42, 43, 70}) replay.vInputs[static_cast<std::size_t>(i) * 7 + 6] = 1.0f;  // fuelV off by 1
  // Adds 0.25 to the sum on the cut, making 3.25, but stays under 0.5 and so is not among the 4
  // large errors.
  replay.vInputs[44 * 7 + 6] = 0.25f;

  probe->EvaluateDriveGates(live, replay, probeStart, 0, steps, 0, nullptr);
  const auto& drift = Result("replay-pose-drift");
  EXPECT_TRUE(drift.pass) << drift.detail;
  EXPECT_NE(drift.detail.find("mean=0.000cm"), std::string::npos) << drift.detail;
  EXPECT_NE(drift.detail.find("steps=59 "), std::string::npos) << drift.detail;  // j = 40..98
  const auto& inputs = Result("replay-v-inputs");
  EXPECT_NE(inputs.detail.find("[fuelV attribution: recordedCutSteps=10 errorSumOnCut=3.25 errorSumOffCut=1.00 "
                               "stepsOver0.5=4 (onCut 3)]"),
            std::string::npos)
      << inputs.detail;
  EXPECT_TRUE(inputs.detail.starts_with("throttleV=0.0000 brakeV=0.0000 ")) << inputs.detail;
}

TEST_F(ReplayProbeDriveTest, EventsCountOnlyBetweenSampledStepsWithinTenPercent) {
  // The tolerance is a tenth of the live count, limit included: 10 against 11 or 9 passes, 12 does
  // not. From 1 to 2 is already 100 % off.
  const struct {
    int live, replay;
    bool within;
  } tolerances[] = {{0, 0, true}, {0, 1, false}, {10, 11, true}, {10, 9, true}, {10, 12, false}, {1, 2, false}};
  for (const auto& t : tolerances)
    EXPECT_EQ(VEXA_ReplayProbe::WithinTolerance(t.live, t.replay), t.within) << t.live << " vs " << t.replay;

  Track t(6);
  const int gears[] = {0, 1, 1, 2, 3, 3};
  const bool blow[] = {false, true, false, true, true, false};
  for (std::size_t i = 0; i < 6; ++i) {
    // Only neighbouring valid steps are compared. The gear change from 0 to 1 and the rise at step
    // 1 count; gears 1 to 2 to 3 and the second rise touch step 3 and are lost.
    t.valid[i] = i != 3;  // the changes into and out of step 3 are not seen
    t.gear[i] = gears[i];
    t.blowOut[i] = blow[i];
  }
  EXPECT_EQ(VEXA_ReplayProbe::CountGearChanges(t), 1);
  EXPECT_EQ(VEXA_ReplayProbe::CountRisingEdges(t), 1);
  EXPECT_EQ(VEXA_ReplayProbe::CountValid(t), 5);
  // A single step has no neighbour, so the count is zero.
  EXPECT_EQ(VEXA_ReplayProbe::CountGearChanges(Track(1)), 0);
}

TEST_F(ReplayProbeDriveTest, TheCarsSoundSourcesAreTakenByNameInHierarchyOrder) {
  vehicle_test::TestVehicleOptions options;
  // Without the test car's own sound, the sources added below are the ones the lists are checked
  // against.
  options.audio = false;
  vehicle_test::RegisterTestVehicle("DriveSoundCar", options, [](platform::GameObject& root) {
    platform::GameObject* sounds = platform::GameObject::Create("Sounds", &root.transform());
    // Thirteen layers are one more than the 12 slots a track has per step, so Engine_12 must be
    // left out. Engine_2 is inactive and must still be taken.
    for (int k = 0; k < 13; ++k) {
      platform::GameObject* layer = platform::GameObject::Create("Engine_" + std::to_string(k), &sounds->transform());
      layer->AddComponent<platform::AudioSource>();
      if (k == 2) layer->SetActive(false);
    }
    // Near misses for the name match: wrong case, no underscore, and a name of neither kind. Only
    // SkidFront belongs in a list.
    for (const char* name : {"engine_lowercase", "Engine", "SkidFront", "Tyres"})
      platform::GameObject::Create(name, &sounds->transform())->AddComponent<platform::AudioSource>();
    platform::GameObject* rear = platform::GameObject::Create("SkidRear", &root.transform());
    rear->AddComponent<platform::AudioSource>();
    rear->SetActive(false);
  });
  // The car has to be set first, because the sources are collected from its hierarchy.
  probe->car = vehicle_test::SpawnTestVehicle("DriveSoundCar", {0.0f, 0.6f, 0.0f});
  probe->CollectAudioSources();
  std::vector<std::string> engines, skids;
  for (const auto& s : probe->engineSources) engines.push_back(s->gameObject().name());
  for (const auto& s : probe->skidSources) skids.push_back(s->gameObject().name());
  std::vector<std::string> expected;
  for (int k = 0; k < 12; ++k) expected.push_back("Engine_" + std::to_string(k));
  EXPECT_EQ(engines, expected);
  EXPECT_EQ(skids, (std::vector<std::string>{"SkidFront", "SkidRear"}));
}

TEST_F(ReplayProbeDriveTest, ATwoSecondSampledDriveAllocatesNothingPerStep) {
  QuorvaneGames::VEXA_CarController* car = Player([](platform::GameObject& root) {
    platform::GameObject::Create("Engine_Idle", &root.transform())->AddComponent<platform::AudioSource>();
    platform::GameObject::Create("Skid", &root.transform())->AddComponent<platform::AudioSource>();
  });
  probe->car = car;
  probe->CollectAudioSources();
  probe->probeWheels = car->AllWheelColliders();
  // With no source to sample, a count of zero allocations would say little about the sound part of
  // the sampling.
  ASSERT_FALSE(probe->engineSources.empty());
  constexpr int steps = 100;  // 2 s at 0.02 s
  Track live(steps);
  probe->AcquireDriveControl();
  probe->SetDrive(0.0f);
  std::uint64_t bytes = 0, count = 0;
  for (int i = 0; i < steps; ++i) {
    rt().Frame();
    // Opened after the frame has run, so what the runtime itself allocates is not counted. The
    // track was sized before the loop for the same reason.
    const platform::AllocationScope scope;
    probe->SampleTrack(live, i);
    // SetDrive takes the drive time in seconds: 0.02 after the first sample, 2.0 after the
    // hundredth.
    probe->SetDrive(0.02f * static_cast<float>(i + 1));
    bytes += scope.bytes();
    count += scope.count();
  }
  EXPECT_EQ(bytes, 0u);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(VEXA_ReplayProbe::CountValid(live), steps);
  EXPECT_GT(live.speedKmh[steps - 1], 1.0f);  // it drove
  probe->ReleaseControl();
}

// A short real drive of the test car, recorded, then replayed from the start
// of the window: the replayed car follows the recording. (The test car's
// sound has no "Engine_" or "Skid" objects, so the sound checks are not
// judged here.)
platform::Coroutine DriveTestLive(VEXA_ReplayProbe& probe, Track& live, std::int64_t& first) {
  const float dt = platform::Time::fixedDeltaTime();
  for (;;) {
    co_await probe.waitFixed;
    const std::int64_t frame = probe.director->CurrentFrame();
    // A negative value means not yet known. The first fixed step sets it, and the replay later
    // needs the same frame to line its steps up with these.
    if (first < 0) first = frame;
    // The index comes from the recording's frame number and not from a loop counter, so sample i
    // belongs to frame first + i even if a frame were passed over.
    const auto i = static_cast<int>(frame - first);
    if (i >= live.steps) co_return;
    probe.SampleTrack(live, i);
    // Sets the input for the coming step, after the current one has been sampled.
    probe.SetDrive(dt * static_cast<float>(i + 1));
  }
}

platform::Coroutine DriveTestReplay(VEXA_ReplayProbe& probe, Track& replay, std::int64_t first, const bool& stop) {
  while (!stop) {
    co_await probe.waitFixed;
    const auto* playback = probe.director->Playback();
    // Before the playback is active, the loop waits for another fixed step instead of ending.
    if (playback == nullptr || !playback->IsActive()) continue;
    // The replay window can open before the drive, as the car was already being recorded while it
    // settled. Those frames give a negative index and are skipped.
    const std::int64_t i = playback->Frame() - first;
    if (i >= 0 && i < replay.steps) probe.SampleTrack(replay, static_cast<int>(i));
  }
}

TEST_F(ReplayProbeDriveTest, AShortRealDriveAndItsReplayAgree) {
  QuorvaneGames::VEXA_CarController* car = Player();
  probe->car = car;
  // Letting go of the fixture's director makes EnsureDirector supply one, as it does for a probe
  // without any.
  probe->director = nullptr;
  probe->EnsureDirector();
  ASSERT_NE(probe->director.get(), nullptr);
  probe->CollectAudioSources();
  probe->probeWheels = car->AllWheelColliders();
  // One second for the car to come to rest on its wheels before the drive is sampled.
  rt().RunFor(1.0);
  constexpr int steps = 150;  // 3 s at 0.02 s
  Track live(steps), replay(steps);
  std::int64_t first = -1;
  probe->AcquireDriveControl();
  probe->SetDrive(0.0f);
  ASSERT_GT(FramesUntilDone(*probe, DriveTestLive(*probe, live, first), 2000), 0);
  probe->ReleaseControl();
  ASSERT_EQ(probe->director->StartReplay(), QuorvaneGames::VEXA_ReplayStartResult::Started)
      << probe->director->LastStartMessage();
  bool stop = false;
  probe->StartCoroutine(DriveTestReplay(*probe, replay, first, stop));
  // Runs until all 150 steps have been seen or 3000 frames have passed. A shortfall shows up
  // afterwards as low coverage in the checks.
  for (int frames = 0; frames < 3000 && VEXA_ReplayProbe::CountValid(replay) < steps; ++frames) rt().Frame();
  stop = true;
  // The slot is asked from the capture, since a really recorded car need not sit in slot 0 like
  // the hand-filled one.
  const int slot = probe->director->Capture()->SlotOf(car);
  probe->EvaluateDriveGates(live, replay, first, slot, steps, 0, nullptr);
  for (const char* name : {"replay-pose-drift", "replay-wheel-rpm", "replay-suspension", "replay-grounded",
                           "replay-v-inputs", "replay-events"})
    EXPECT_TRUE(Result(name).pass) << name << ": " << Result(name).detail;
  probe->RestoreAll();
}

TEST_F(ReplayProbeDriveTest, MemoryMetricsAreNamedInOrderAndTheDirectorsOnlyWithADirector) {
  const std::vector<std::string> always = {
      "sizeof.vehicleFrame",          "sizeof.wheelFrame",          "sizeof.propFrame",
      "perCarSecond.fourWheelsUsed",  "perCarSecond.eightWheelSlotsReserved",
      "oneCar60s.monoHeapGrowth",     "oneCar60s.perCarSecond"};
  // The round with the director comes first because the other one drops it for good.
  for (const bool withDirector : {true, false}) {
    SCOPED_TRACE(withDirector ? "with a director" : "without a director");
    probe->metrics.clear();
    if (!withDirector) probe->director = nullptr;
    probe->RecordMemoryMetrics();
    std::vector<std::string> names;
    for (const auto& m : probe->metrics) names.push_back(m.name);
    std::vector<std::string> expected = always;
    if (withDirector) {
      expected.push_back("director.capacityFrames");
      expected.push_back("director.bufferBytes");
    }
    EXPECT_EQ(names, expected);
    ASSERT_GE(probe->metrics.size(), 6u);
    EXPECT_EQ(probe->metrics[0].value, std::to_string(sizeof(QuorvaneGames::VEXA_ReplayVehicleFrame)) + " B");
    // 60 s at 0.02 s a step are the 3000 frames the text must quote.
    EXPECT_TRUE(probe->metrics[5].value.find("(capacity 3000 frames, 8 wheel slots, 0 props; struct payload ") !=
                std::string::npos)
        << probe->metrics[5].value;
  }
}

TEST_F(ReplayProbeDriveTest, ZonesAndVectorsReadAsText) {
  // The values cover a whole number, a fraction, zero and one that rounds: 12.3456 has to read
  // 12.346 with three decimals.
  const std::vector<float> a{100.0f, 87.5f, 0.0f, 12.3456f}, b{100.0f, 87.5f, 0.0f, 12.3456f}, shorter{100.0f};
  EXPECT_TRUE(VEXA_ReplayProbe::ZonesEqual(&a, &b));
  EXPECT_FALSE(VEXA_ReplayProbe::ZonesEqual(&a, &shorter));
  // A missing list is not equal to a filled one, and below it prints as null and copies as an
  // empty list.
  EXPECT_FALSE(VEXA_ReplayProbe::ZonesEqual(&a, nullptr));
  EXPECT_EQ(VEXA_ReplayProbe::Zones(&a), "[100.000,87.500,0.000,12.346]");
  EXPECT_EQ(VEXA_ReplayProbe::Zones(nullptr), "null");
  EXPECT_EQ(VEXA_ReplayProbe::V3({0.1f, -2.0f, 3.5f}), "(0.1,-2,3.5)");
  EXPECT_TRUE(VEXA_ReplayProbe::CopyZones(nullptr).empty());
}

}  // namespace
