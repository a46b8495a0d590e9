#pragma once
// The clip suites' fixture: the replay probe fixture with a director that
// has recorded a short scripted drive of the test car, and the physics step
// given back after each test.

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "tests/probes/replay_probe_test_support.h"

namespace replay_probe_test {

class ReplayProbeClipTest : public ReplayProbeTest {
 protected:
  ~ReplayProbeClipTest() override { platform::Time::SetFixedDeltaTime(0.02f); }

  // A probe on `car` whose director has recorded `seconds` of the scripted drive.
  QuorvaneGames::VEXA_ReplayProbe* DrivenProbe(QuorvaneGames::VEXA_CarController* car, double seconds = 2.0) {
    QuorvaneGames::VEXA_ReplayProbe* probe = AddProbe();
    probe->car = car;
    probe->EnsureDirector();
    rt().RunFrames(5);
    probe->AcquireDriveControl();
    const double start = platform::Time::timeAsDouble();
    for (int frame = 0; frame < 2000 && platform::Time::timeAsDouble() - start < seconds; ++frame) {
      probe->SetDrive(static_cast<float>(platform::Time::timeAsDouble() - start));
      rt().Frame();
    }
    probe->ReleaseControl();
    return probe;
  }
};

}  // namespace replay_probe_test
