// What the replay probe's clip playback gates take from the probe, on the
// shared test vehicle: the clip copies and what they keep of their source,
// the log counter of the director's clip warnings, the damage measures at
// their edges, the sampling of played clips (half the clip's step, a next
// frame absent, a paused replay, the floor frame's gear) and the restore
// sample.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_PrototypeContent.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayClip.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/VEXA_ReplayStartResult.h"
#include "tests/probes/replay_probe_clip_test_support.h"
#include "tests/support/vehicle/test_vehicle.h"

namespace {

using platform::Vector3;
using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_ReplayClip;
using QuorvaneGames::VEXA_ReplayProbe;
using replay_probe_test::ReplayProbeClipTest;

class ReplayProbeClipPlayTest : public ReplayProbeClipTest {};

TEST(ReplayProbeClipCopies, DoctoredStepAndWeakImpactCopiesLeaveTheirSourceUnchanged) {
  using P = VEXA_ReplayProbe;
  const auto source = P::SyntheticClip();
  const Vector3 right{6.0f, 0.0f, 0.0f};
  // The names become three slots that each replay source vehicle 0. The offset list runs parallel
  // to the names, so only slot 1 is moved, by 6 on x. Three source frames times three slots give 9
  // vehicle frames, and 8 wheel records per vehicle frame give 72.
  const auto doctored = P::DoctorClip(*source, 0, {"Car", "Template", P::CLIP_SKIPPED_NAME}, {{}, right, {}});
  ASSERT_NE(doctored, nullptr);
  EXPECT_EQ(doctored->vehicleNames, (std::vector<std::string>{"Car", "Template", P::CLIP_SKIPPED_NAME}));
  EXPECT_EQ(doctored->name, source->name + " (probe spawn-skip)");
  EXPECT_EQ(doctored->vehicleFrames.size(), 9u);
  EXPECT_EQ(doctored->wheelFrames.size(), 72u);
  EXPECT_EQ(doctored->vehicleFirstFrame, (std::vector<std::int32_t>{0, 0, 0}));
  for (int k = 0; k < 3; ++k)
    for (int h = 0; h < 3; ++h) {
      // The source holds two vehicles per frame, so its vehicle 0 sits at k * 2, while the copy
      // holds three. For k=2, h=1 the copy's entry 7 is compared with source entry 4, and wheel
      // record 59 (7 * 8 + 3) with source record 35 (4 * 8 + 3).
      const auto& frame = doctored->vehicleFrames[static_cast<std::size_t>(k * 3 + h)];
      auto expected = source->vehicleFrames[static_cast<std::size_t>(k * 2)];
      if (h == 1) expected.position = expected.position + right;
      EXPECT_EQ(P::VehicleFrameDiff(frame, expected), "") << k << "," << h;
      EXPECT_EQ(P::WheelFrameDiff(doctored->wheelFrames[static_cast<std::size_t>((k * 3 + h) * 8 + 3)],
                                  source->wheelFrames[static_cast<std::size_t>(k * 2 * 8 + 3)]),
                "");
    }
  ASSERT_EQ(doctored->events.size(), 1u);  // only vehicle 0's impact, still on slot 0
  auto expectedEvent = source->events[1];
  expectedEvent.slot = 0;
  EXPECT_EQ(P::EventDiff(doctored->events[0], expectedEvent), "");
  EXPECT_EQ(P::DoctorClip(*source, 0, {"Car"}, {}), nullptr);

  const auto stepped = P::CopyClipWithStep(*source, 0.01f);
  // ClipDiff names the field that differs and returns an empty string for equal clips. Putting the
  // one step back and getting an empty result shows that the copy carried over the rest unchanged.
  EXPECT_EQ(P::ClipDiff(stepped.get(), source.get()), "fixedDeltaTime");
  stepped->fixedDeltaTime = source->fixedDeltaTime;
  EXPECT_EQ(P::ClipDiff(stepped.get(), source.get()), "");

  const auto weak = P::WithSingleWeakImpact(*source, 0, 5, false);
  ASSERT_EQ(weak->events.size(), 1u);
  EXPECT_EQ(weak->events[0].frame, 5);
  EXPECT_TRUE(P::Same(weak->events[0].localImpulse, Vector3{0.0f, 0.0f, -100.0f}));
  EXPECT_EQ(weak->events[0].relativeVelocity, 1.0f);
  EXPECT_EQ(weak->events[0].filterFlags, 0);
  EXPECT_EQ(P::WithSingleWeakImpact(*source, 0, 5, true)->events[0].filterFlags, VEXA_ReplayClip::ImpactFlagDamaging);

  // Compared with a newly built clip, because the checks above take their expectations from the
  // source itself and would miss a copy that wrote through to it.
  EXPECT_EQ(P::ClipDiff(source.get(), P::SyntheticClip().get()), "");
}

TEST_F(ReplayProbeClipPlayTest, ClipLogCountsWarningsAndTheDamageMeasuresTheirEdges) {
  VEXA_CarController* car = Player();
  VEXA_ReplayProbe* probe = AddProbe();
  probe->car = car;
  // The text carries both the skip phrase and the scene phrase, so one warning must raise two
  // counters. The same text sent as an error and as a plain log must raise neither, which is why
  // both still read 1 below.
  const std::string both = std::string("clip vehicle '") + VEXA_ReplayProbe::CLIP_SKIPPED_NAME +
                           "' skipped; the clip was recorded in scene '" + VEXA_ReplayProbe::CLIP_OTHER_SCENE + "'";
  probe->OnClipLog(both, "", platform::LogKind::Warning);
  probe->OnClipLog(both, "", platform::LogKind::Error);
  probe->OnClipLog(both, "", platform::LogKind::Log);
  probe->OnClipLog("stored damage doesn't match the current rig", "", platform::LogKind::Warning);
  EXPECT_EQ(probe->clipSkipWarnings, 1);
  EXPECT_EQ(probe->clipSceneWarnings, 1);
  EXPECT_EQ(probe->clipRigWarnings, 1);

  const std::vector<float> four{1, 2, 3, 4}, three{1, 2, 3}, none, shifted{1, 2, 3.5f, 4};
  // Lists of different length and a missing list give infinity, so data that can't be compared
  // fails an upper limit. Two empty lists count as equal with 0, and 3 against 3.5 gives the 0.5
  // expected below.
  EXPECT_EQ(VEXA_ReplayProbe::MaxZoneDifference(&four, &three), std::numeric_limits<float>::infinity());
  EXPECT_EQ(VEXA_ReplayProbe::MaxZoneDifference(&none, &none), 0.0f);
  EXPECT_EQ(VEXA_ReplayProbe::MaxZoneDifference(&four, &shifted), 0.5f);
  EXPECT_EQ(VEXA_ReplayProbe::MaxZoneDifference(nullptr, &none), std::numeric_limits<float>::infinity());
  EXPECT_EQ(VEXA_ReplayProbe::DentSum(nullptr), -1.0);
  EXPECT_GE(VEXA_ReplayProbe::DentSum(car), 0.0);

  // Without a prototype registry the template is the car itself: no snapshot.
  EXPECT_EQ(probe->PreStartSnapshot(), nullptr);
  auto* prototypes = QuorvaneGames::VEXA_PrototypeContent::Instance();
  ASSERT_NE(prototypes, nullptr);
  vehicle_test::RegisterTestVehicle("ClipProto");
  const auto saved = prototypes->vehicles;
  // The registry is shared, so its list is swapped and later written back; the checks in between
  // are EXPECTs, which let a failure still reach that line. Cars are counted after a frame has
  // run: the snapshot may use a temporary car but must not leave it in the scene.
  prototypes->vehicles = {platform::TemplateRef("ClipProto")};
  const auto cars = platform::FindObjectsOfType<VEXA_CarController>(true).size();
  const auto snapshot = probe->PreStartSnapshot();
  rt().Frame();
  EXPECT_NE(snapshot, nullptr);
  EXPECT_EQ(platform::FindObjectsOfType<VEXA_CarController>(true).size(), cars);
  prototypes->vehicles = saved;
}

// A clip of the car captured after a short drive, and its vehicle index.
struct ClipGatesCaptured {
  std::shared_ptr<VEXA_ReplayClip> clip;
  int vehicle = -1;
};

// A function that returns a value can't use ASSERT, so a failed capture is recorded with EXPECT.
// The vehicle then stays -1, and the caller's check on the index stops the test before the null
// clip is read.
ClipGatesCaptured ClipGatesCapture(VEXA_ReplayProbe& probe) {
  ClipGatesCaptured out;
  std::string error;
  out.clip = probe.director->CaptureClip("probe sampling", error);
  EXPECT_NE(out.clip, nullptr) << error;
  if (out.clip == nullptr) return out;
  for (std::size_t i = 0; i < out.clip->vehicleNames.size(); ++i)
    if (out.clip->vehicleNames[i] == probe.car->gameObject().name()) out.vehicle = static_cast<int>(i);
  return out;
}

TEST_F(ReplayProbeClipPlayTest, SamplingAtHalfTheClipStepInterpolatesOnlyBetweenPresentFrames) {
  VEXA_CarController* car = Player();
  VEXA_ReplayProbe* probe = DrivenProbe(car);
  const ClipGatesCaptured captured = ClipGatesCapture(*probe);
  ASSERT_GE(captured.vehicle, 0);
  const std::int64_t V = captured.clip->VehicleCount();
  // The car leaves the clip after frame `last`: its later frames are absent.
  const std::int32_t last = captured.clip->vehicleFirstFrame[static_cast<std::size_t>(captured.vehicle)] + 12;
  auto played = std::make_shared<VEXA_ReplayClip>(*captured.clip);
  // The last frame and the flags are changed together, so the vehicle's range and its frame
  // records agree on the absence. Frames are stored in blocks of V vehicles, which makes k * V +
  // vehicle the car's entry in frame k.
  played->vehicleLastFrame[static_cast<std::size_t>(captured.vehicle)] = last;
  for (std::int64_t k = last + 1; k < played->frameCount; ++k)
    played->vehicleFrames[static_cast<std::size_t>(k * V + captured.vehicle)].flags = 0;
  // Gears that change every frame: the gear compared is the floor frame's.
  for (std::int64_t k = 0; k <= last; ++k)
    played->vehicleFrames[static_cast<std::size_t>(k * V + captured.vehicle)].gear = static_cast<std::int8_t>(k % 2);

  // Half the clip's step makes a physics step advance playback by half a frame, so samples also
  // fall between recorded frames, as the 0.5 spacing check below expects.
  platform::Time::SetFixedDeltaTime(played->fixedDeltaTime * 0.5f);
  ASSERT_EQ(probe->director->PlayClip(*played), QuorvaneGames::VEXA_ReplayStartResult::Started)
      << probe->director->LastStartMessage();
  probe->BeginClipSampling(played, captured.vehicle);
  const double start = platform::Time::timeAsDouble();
  for (int frame = 0; frame < 1000 && platform::Time::timeAsDouble() - start < 1.0; ++frame) rt().Frame();
  probe->clipSampling = false;

  const std::vector<double>& positions = probe->clipSamplePositions;
  ASSERT_GE(positions.size(), 20u);
  int expectedInterpolated = 0;
  bool sawNextAbsent = false;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const double p = positions[i];
    if (i > 0 && positions[i - 1] < p) {
      EXPECT_NEAR(p - positions[i - 1], 0.5, 1e-6) << i;
    }
    EXPECT_LE(std::floor(p), last);
    const bool fractional = p != std::floor(p);
    // If last is 12, a sample at 11.5 has frames 11 and 12 to interpolate between and is counted,
    // while 12.5 has no frame 13 and only sets sawNextAbsent. The count rebuilt here from the
    // positions must equal the probe's own exactly.
    if (fractional && std::floor(p) + 1 <= last) ++expectedInterpolated;
    if (fractional && std::floor(p) == last) sawNextAbsent = true;
  }
  EXPECT_TRUE(sawNextAbsent);
  EXPECT_EQ(probe->clipSampleInterpolated, expectedInterpolated);
  EXPECT_GT(probe->clipSampleInterpolated, 0);
  EXPECT_EQ(probe->clipSampleGearMismatches, 0);

  // A paused replay adds no samples.
  probe->director->StopReplay();
  ASSERT_EQ(probe->director->PlayClip(*played), QuorvaneGames::VEXA_ReplayStartResult::Started);
  // Paused before sampling begins, so no moving frame can slip in. The empty list also shows that
  // BeginClipSampling discards the positions of the first run, of which there were at least 20.
  probe->director->SetPaused(true);
  probe->BeginClipSampling(played, captured.vehicle);
  rt().RunFrames(30);
  EXPECT_TRUE(probe->clipSamplePositions.empty());
  probe->director->StopReplay();
}

TEST_F(ReplayProbeClipPlayTest, TheRestoreSampleIsTakenInTheNextPhysicsStepAndReadsBackThroughTheBody) {
  VEXA_CarController* car = Player();
  VEXA_ReplayProbe* probe = AddProbe();
  probe->car = car;
  rt().RunFrames(5);
  platform::Rigidbody* body = car->Rigid().get();
  const Vector3 before = body->position();
  // The reference lies about 3.01 units from the car and is turned, so the two results can't be
  // mixed up: the restored position must stay within 0.2 of the car's old place, while the round
  // trip must return the reference.
  probe->restoreReferencePosition = before + Vector3{0.0f, 0.25f, 3.0f};
  probe->restoreReferenceRotation = platform::Quaternion::Euler(0.0f, 30.0f, 0.0f);
  probe->restoreSampleRequested = true;
  probe->restoreSampled = false;
  int steps = 0;
  QuorvaneGames::VEXA_ReplayProbe* p = probe;
  while (!p->restoreSampled && steps < 10) {
    rt().Frame();
    ++steps;
  }
  ASSERT_TRUE(probe->restoreSampled);
  EXPECT_FALSE(probe->restoreSampleRequested);
  EXPECT_LT((probe->restoredPosition - before).magnitude(), 0.2f);
  EXPECT_TRUE(VEXA_ReplayProbe::Same(probe->apiRoundTripPosition, probe->restoreReferencePosition));
  EXPECT_LT(platform::Quaternion::Angle(probe->apiRoundTripRotation, probe->restoreReferenceRotation), 0.01f);
}

}  // namespace
