// The stability bench: its static wheel measures, its verdicts from tables of
// sample lists, the bench frame's rules (picker, spawning, a vehicle without
// stability module, clearing mid-test, disabling mid-test) and the run-ups of
// a vehicle that cannot reach its entry speed.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_DemoVehicles.h"
#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/imgui/panel.h"
#include "vexa/probes/benches/VEXA_StabilityTest.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/vehicle/test_vehicle.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace {

using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_StabilityTest;
using Sample = VEXA_StabilityTest::TestSample;
using TestType = VEXA_StabilityTest::TestType;

// ---------------------------------------------------------------------------
// Static measures

TEST(StabilityMeasures, WheelSurfaceSpeedAndLocking) {
  // The arguments are rpm, radius and a factor of which only the size counts: 60 rpm is one turn,
  // or 2π rad, a second, times 0.5 m gives 3.14 m/s, times |-2| gives 6.28. The direction comes
  // from the rpm alone, as the -60 case shows.
  EXPECT_FLOAT_EQ(VEXA_StabilityTest::WheelSurfaceSpeed(60.0f, 0.5f, -2.0f), 6.2831855f);
  EXPECT_FLOAT_EQ(VEXA_StabilityTest::WheelSurfaceSpeed(-60.0f, 0.5f, 1.0f), -3.1415927f);
  struct Case {
    float wheel, vehicle;
    bool locked;
  };
  // The vehicle must move faster than 3 m/s in either direction before a slow wheel counts as
  // locked: 3.0 is still free, 3.01 is locked. At 10 m/s a wheel surface at 0.1 m/s is locked and
  // one at 0.5 m/s is not.
  const Case cases[] = {{0.1f, 10.0f, true}, {0.1f, -10.0f, true}, {0.0f, 3.0f, false},
                        {0.0f, 2.9f, false}, {0.5f, 10.0f, false}, {0.0f, 3.01f, true}};
  for (const Case& c : cases)
    EXPECT_EQ(VEXA_StabilityTest::IsWheelLocked(c.wheel, c.vehicle), c.locked) << c.wheel << " at " << c.vehicle;
}

TEST(StabilityMeasures, TcsPeakValidityFilterAndBar) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Zero, negative, infinite and NaN peaks are refused because the slip is divided by the peak to
  // get peak units.
  for (float bad : {0.0f, -0.1f, inf, nan}) EXPECT_FALSE(VEXA_StabilityTest::IsValidTcsPeak(bad)) << bad;
  EXPECT_TRUE(VEXA_StabilityTest::IsValidTcsPeak(0.1f));

  float filtered = 1.0f;
  float raw = 5.0f;
  // Without a measurement the raw value drops to 0 and the filter decays towards it by 15 % a
  // call: 1.0 + (0 - 1.0) * 0.15 = 0.85. The stale raw value of 5 must not survive.
  EXPECT_FALSE(VEXA_StabilityTest::TryFilterTcsPeakUnits(false, 0.5f, 0.1f, filtered, raw));
  EXPECT_FLOAT_EQ(filtered, 0.85f);
  EXPECT_FLOAT_EQ(raw, 0.0f);
  filtered = 0.0f;
  // Slip 0.2 over a peak of 0.1 is 2 raw units, and the filter takes 15 % of the way from 0 to 2,
  // which is 0.3.
  EXPECT_TRUE(VEXA_StabilityTest::TryFilterTcsPeakUnits(true, 0.2f, 0.1f, filtered, raw));
  EXPECT_FLOAT_EQ(raw, 2.0f);
  EXPECT_FLOAT_EQ(filtered, 0.3f);
  filtered = 1.0f;
  // A zero peak is treated like a missing measurement, so the filter decays exactly as in the
  // first call instead of dividing by zero.
  EXPECT_FALSE(VEXA_StabilityTest::TryFilterTcsPeakUnits(true, 0.2f, 0.0f, filtered, raw));  // no valid peak
  EXPECT_FLOAT_EQ(filtered, 0.85f);

  struct Case {
    bool solver;
    float value, peak;
    bool within;
  };
  // Both bars are inclusive: 1.5 peak units for a solver wheel, 1.2 slip for the others. An
  // invalid peak fails a solver wheel even at a low 0.5 units, while the other wheels ignore the
  // peak altogether.
  const Case cases[] = {{true, 1.5f, 0.1f, true},  {true, 1.51f, 0.1f, false}, {true, 0.5f, 0.0f, false},
                        {false, 1.2f, 0.0f, true}, {false, 1.21f, 0.0f, false}, {false, 1.2f, 0.1f, true}};
  for (const Case& c : cases)
    EXPECT_EQ(VEXA_StabilityTest::TcsPeakWithinBar(c.solver, c.value, c.peak), c.within)
        << c.solver << " " << c.value << " " << c.peak;
}

// ---------------------------------------------------------------------------
// Verdicts

class StabilityVerdictTest : public platform_test::RuntimeTest {
 protected:
  // A bench in an empty scene: no registry entries resolve, so it spawns nothing.
  StabilityVerdictTest() {
    // The solver-wheel test below runs a frame with this bench alive, and a bench spawns from the
    // registry in Start. Entries left here would put a second vehicle into that scene.
    QuorvaneGames::VEXA_DemoVehicles::Instance()->vehicles.clear();
    bench_ = platform::GameObject::Create("Bench")->AddComponent<VEXA_StabilityTest>();
  }
  // Tests write `samples`, and where needed `vehicle`, straight into the bench and then call one
  // Evaluate method, so no test drive is run for a verdict.
  VEXA_StabilityTest* bench_ = nullptr;
};

// One row of a verdict table.
struct VerdictCase {
  const char* name;
  std::vector<Sample> samples;
  bool passed;
  // Both texts are compared character for character, numbers and units included. A change of
  // wording in the bench has to be made in these tables as well.
  std::string summary, detail;
};

// Uses EXPECT rather than ASSERT, so one bad row shows all its differences and the later rows
// still run. The caller's SCOPED_TRACE tells which row it was.
void ExpectVerdict(const VerdictCase& c, TestType type, const VEXA_StabilityTest::TestResult& r) {
  EXPECT_EQ(r.testType, type);
  EXPECT_EQ(r.passed, c.passed);
  EXPECT_EQ(r.summary, c.summary);
  EXPECT_EQ(r.detail, c.detail);
}

// `count` samples at `kmh`; the first `engaged` of them with ESP on, of those
// the first `correct` braking the wheel `correctWheel` with 200 N·m (the
// others brake the compared wheel harder).
std::vector<Sample> EspSamples(int count, int engaged, int correct, std::size_t correctWheel,
                               std::size_t comparedWheel) {
  std::vector<Sample> samples(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Sample& s = samples[static_cast<std::size_t>(i)];
    // The speed is the same in each sample; the rows differ only in engagement and brake torque.
    s.speed = 100.0f;
    s.espEngaged = i < engaged;
    // Keep `correct` <= `engaged`: this branch comes first, so a larger value would give brake
    // torque to samples whose ESP flag is off.
    if (i < correct) {
      // The torque rises by 1 N·m a sample, which makes the reported peak traceable: 3 correct
      // samples end at 202 Nm, 10 end at 209 Nm.
      s.brakeTorque[correctWheel] = 200.0f + static_cast<float>(i);
    } else if (i < engaged) {
      // The right wheel is braked here too, but less than its counterpart, so the sample counts as
      // engaged and not as correct. The 300 on the other wheel must not show up in the reported
      // peak.
      s.brakeTorque[correctWheel] = 40.0f;
      s.brakeTorque[comparedWheel] = 300.0f;
    }
  }
  return samples;
}

TEST_F(StabilityVerdictTest, EspVerdictsFromSampleLists) {
  // Wheel indices run FL 0, FR 1, RL 2, RR 3, so these rows compare FR with FL. Engagement is
  // judged before the choice of wheel: four engaged samples fail although all four are correct. Of
  // ten engaged samples three correct ones are enough and two are not.
  const VerdictCase oversteer[] = {
      {"four engaged, all correct", EspSamples(12, 4, 4, 1, 0), false, "ESP never engaged",
       "ESP engaged in only 4 of 12 samples. Rear slip may not have exceeded threshold."},
      {"ten engaged, three correct", EspSamples(10, 10, 3, 1, 0), true, "ESP braked front-right (outside), peak 202 Nm",
       "ESP engaged 10/10 samples, correct wheel 3x."},
      {"ten engaged, two correct", EspSamples(10, 10, 2, 1, 0), false, "ESP braked wrong wheel",
       "ESP engaged 10x but front-right (outside) braked correctly only 2x."},
  };
  // Understeer looks at the rear pair, RR (3) against RL (2). The last row shows that the detail
  // counts engagement over all samples (10/20), while the correct wheel is counted as a plain
  // number.
  const VerdictCase understeer[] = {
      {"never engaged", EspSamples(7, 0, 0, 3, 2), false, "ESP never engaged", "ESP engaged in only 0 of 7 samples."},
      {"wrong wheel", EspSamples(10, 10, 0, 3, 2), false, "ESP braked wrong wheel",
       "ESP engaged 10x but inside rear braked correctly only 0x."},
      {"passes", EspSamples(20, 10, 10, 3, 2), true, "ESP braked rear-right (inside), peak 209 Nm",
       "ESP engaged 10/20 samples, correct wheel 10x."},
  };
  for (const VerdictCase& c : oversteer) {
    SCOPED_TRACE(c.name);
    // One bench serves all rows, so each row replaces the whole list; nothing of the row before
    // may count.
    bench_->samples = c.samples;
    ExpectVerdict(c, TestType::Oversteer, bench_->EvaluateOversteer());
  }
  for (const VerdictCase& c : understeer) {
    SCOPED_TRACE(c.name);
    bench_->samples = c.samples;
    ExpectVerdict(c, TestType::Understeer, bench_->EvaluateUndersteer());
  }
}

// `count` braking samples at `kmh` with ABS engaged in the first `engaged`;
// wheel FR stands still (locked above 3 m/s) in samples [lockFrom, lockTo).
std::vector<Sample> AbsSamples(int count, float kmh, int engaged, int lockFrom, int lockTo) {
  std::vector<Sample> samples(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Sample& s = samples[static_cast<std::size_t>(i)];
    s.speed = kmh;
    s.absEngaged = i < engaged;
    // The recorded speed is in km/h and the wheel surface speed in m/s. Dividing by 3.6 makes each
    // wheel roll without slip, so only the window below can lock one.
    s.wheelSurfaceSpeed = {kmh / 3.6f, kmh / 3.6f, kmh / 3.6f, kmh / 3.6f};
    // Equal bounds make an empty window, which is how the "never engaged" row gets samples without
    // any lock.
    if (i >= lockFrom && i < lockTo) s.wheelSurfaceSpeed[1] = 0.0f;
  }
  return samples;
}

TEST_F(StabilityVerdictTest, AbsVerdictsFromSampleLists) {
  // The verdict turns a run of locked samples into seconds with the physics step: 11 * 0.02 = 0.22
  // s. The step is set here so that the expected texts do not hang on a default.
  platform::Time::SetFixedDeltaTime(0.02f);
  // The limits lie between neighbouring rows: 10 locked samples in a row pass and 11 fail, 5
  // engaged samples are enough and 4 are not. The last two rows keep FR still for the whole list,
  // yet 10 km/h is 2.78 m/s and 10.79 km/h is 2.997 m/s, both under the 3 m/s from which a wheel
  // can be locked.
  const VerdictCase cases[] = {
      {"eleven locked samples fail though engaged throughout", AbsSamples(40, 60.0f, 40, 5, 16), false,
       "FR locked for 0.22s", "ABS engaged 40x but FR sustained lock for 11 consecutive samples."},
      {"ten locked samples pass", AbsSamples(40, 60.0f, 5, 5, 15), true, "ABS modulated brakes, max lock 0.20s",
       "ABS engaged 5/40 samples. Longest lock: 10 samples on FR."},
      {"never engaged", AbsSamples(30, 60.0f, 4, 0, 0), false, "ABS never engaged",
       "ABS engaged in only 4 of 30 samples."},
      {"below 3 m/s nothing counts as locked", AbsSamples(30, 10.0f, 30, 0, 30), true,
       "ABS modulated brakes, max lock 0.00s", "ABS engaged 30/30 samples. Longest lock: 0 samples on none."},
      {"just below 3 m/s neither", AbsSamples(30, 10.79f, 30, 0, 30), true, "ABS modulated brakes, max lock 0.00s",
       "ABS engaged 30/30 samples. Longest lock: 0 samples on none."},
  };
  for (const VerdictCase& c : cases) {
    SCOPED_TRACE(c.name);
    bench_->samples = c.samples;
    ExpectVerdict(c, TestType::ABS, bench_->EvaluateABS());
  }
}

// Powered samples (100 N·m on the rear wheels) with the given rear forward
// slip, TCS engaged in the first `engaged`.
std::vector<Sample> TcsSamples(int count, int engaged, float rearSlip) {
  std::vector<Sample> samples(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Sample& s = samples[static_cast<std::size_t>(i)];
    s.tcsEngaged = i < engaged;
    s.motorTorque = {0.0f, 0.0f, 100.0f, 100.0f};
    // RL slips twice as much as RR, so there is one clear worst wheel and the texts can name RL.
    s.forwardSlip = {0.0f, 0.0f, rearSlip, rearSlip * 0.5f};
  }
  return samples;
}

TEST_F(StabilityVerdictTest, TcsVerdictsWithoutSolverWheels) {
  // The rows follow the order of the checks. Slip 0.3 is no wheelspin even with TCS engaged
  // throughout, then 4 engaged samples are too few, then the peak is held against 1.2. No vehicle
  // is set on the bench, so the plain forward slip is judged and not peak units.
  const VerdictCase cases[] = {
      {"no wheelspin", TcsSamples(20, 20, 0.3f), false, "No wheelspin detected",
       "Powered wheels never exceeded TCS threshold. Vehicle may be too heavy or underpowered for this test."},
      {"spin without engagement", TcsSamples(20, 4, 0.5f), false, "TCS never engaged",
       "Wheelspin detected but TCS engaged only 4 times."},
      {"spin held under the bar", TcsSamples(20, 20, 0.8f), true, "TCS limited slip, peak 0.80 on RL",
       "TCS engaged 20/20 samples. Peak slip controlled."},
      {"spin over the bar", TcsSamples(20, 20, 1.3f), false, "Excessive wheelspin on RL (peak 1.30)",
       "TCS engaged 20x but failed to limit slip below 1.2."},
  };
  for (const VerdictCase& c : cases) {
    SCOPED_TRACE(c.name);
    bench_->samples = c.samples;
    ExpectVerdict(c, TestType::TCS, bench_->EvaluateTCS());
  }
}

TEST_F(StabilityVerdictTest, ASolverWheelWithAnInvalidTirePeakFailsAndEndsTheDetailWithARemark) {
  vehicle_test::TestVehicleOptions options;
  options.audio = false;
  vehicle_test::RegisterTestVehicle("StabilityPeakCar", options);
  VEXA_CarController* car = vehicle_test::SpawnTestVehicle("StabilityPeakCar", {0.0f, 0.5f, 0.0f});
  ASSERT_NE(car, nullptr);
  rt().Frame();  // the stability module takes its axles when it starts
  // Set by hand, because this fixture's bench spawns nothing. EvaluateTCS needs the vehicle to
  // learn which wheels are solver driven and what their tire peaks are.
  bench_->vehicle = car;
  const QuorvaneGames::VEXA_Stability* stability = car->Stability().get();
  ASSERT_NE(stability, nullptr);
  QuorvaneGames::VEXA_WheelCollider* fl = stability->frontAxle->leftWheelCollider.get();
  ASSERT_NE(fl, nullptr);
  QuorvaneGames::VEXA_WheelData data = fl->EffectiveWheelData();
  data.tire.peakSlipRatio = 0.0f;
  fl->SetWheelData(data);
  // Makes sure the zero peak really reached the wheel; if it had been replaced on the way, the
  // test would judge an ordinary tire.
  ASSERT_EQ(fl->EffectiveWheelData().tire.peakSlipRatio, 0.0f);
  for (QuorvaneGames::VEXA_WheelCollider* w :
       {fl, stability->frontAxle->rightWheelCollider.get(), stability->rearAxle->leftWheelCollider.get(),
        stability->rearAxle->rightWheelCollider.get()})
    w->solverDriven = w == fl;
  // FL powered with a huge slip ratio: its units stay 0 (no spin from it),
  // but its samples are never within the bar; RL spins over the threshold.
  std::vector<Sample> samples = TcsSamples(20, 20, 0.5f);
  for (Sample& s : samples) {
    s.motorTorque[0] = 100.0f;
    s.slipRatio[0] = 5.0f;
  }
  bench_->samples = samples;
  const VEXA_StabilityTest::TestResult r = bench_->EvaluateTCS();
  EXPECT_FALSE(r.passed);
  // The peak reads 0.00 because an invalid tire peak yields no units, and the wheel is still named
  // as the one outside its bar.
  EXPECT_EQ(r.summary, "Excessive wheelspin on FL (peak 0.00)");
  EXPECT_EQ(r.detail,
            "TCS engaged 20x but failed to limit longitudinal peak units below 1.5. Peak measured in longitudinal "
            "peak units (bar 1.5). FL tire peak is invalid; a powered sample fails the TCS measurement.");
  // Alone, that wheel never counts as spinning.
  for (Sample& s : samples) s.motorTorque[2] = s.motorTorque[3] = 0.0f;
  bench_->samples = samples;
  EXPECT_EQ(bench_->EvaluateTCS().summary, "No wheelspin detected");
}

// ---------------------------------------------------------------------------
// The bench in a scene

class StabilityBenchTest : public platform_test::RuntimeTest {
 protected:
  StabilityBenchTest() : host_(rt().AddService<platform::PanelHost>()) {
    // At 50 physics steps a second the sample counts can be foretold; the clearing test relies on
    // it.
    platform::Time::SetFixedDeltaTime(0.02f);
    platform::GameObject* ground = platform::GameObject::Create("Ground");
    // The box is 1 m high and centred at -0.5, so its top lies at y = 0, level with the spawn
    // point. It reaches 1000 m each way, which leaves room for the run-ups.
    ground->transform().SetPosition({0.0f, -0.5f, 0.0f});
    ground->AddComponent<platform::BoxCollider>()->SetSize({2000.0f, 1.0f, 2000.0f});
    platform::GameObject::Create("VEXA_SpawnPoint")->transform().SetPosition({0.0f, 0.0f, 0.0f});
    platform::GameObject::Create("VEXA_SceneManager")->AddComponent<QuorvaneGames::VEXA_SceneManager>();
  }
  // Registers the templates and puts them in the registry, in order.
  void Registry(const std::vector<std::string>& names, vehicle_test::TestVehicleOptions options = {},
                std::function<void(platform::GameObject&)> extra = {}) {
    // Audio and particles are switched off whatever the caller passes in `options`.
    options.audio = false;
    options.particles = false;
    auto* registry = QuorvaneGames::VEXA_DemoVehicles::Instance();
    // Starting from an empty registry makes the position in `names` equal to the bench's
    // `selectedVehicleIndex`.
    registry->vehicles.clear();
    for (const std::string& name : names) {
      vehicle_test::RegisterTestVehicle(name, options, extra);
      registry->vehicles.emplace_back(name);
    }
  }
  VEXA_StabilityTest* AddBench(int selected = 0) {
    platform::GameObject* holder = platform::GameObject::Create("Bench");
    // The holder stays inactive until the index is written, so the bench wakes with the wanted
    // selection and its Start spawns that vehicle.
    holder->SetActive(false);
    auto* bench = holder->AddComponent<VEXA_StabilityTest>();
    bench->selectedVehicleIndex = selected;
    holder->SetActive(true);
    rt().Frame();  // Start spawns
    return bench;
  }
  void Press(const char* label) {
    // The press is queued and takes effect when the panel is drawn in the next frame. A press that
    // meets no enabled control of that label ends up in missedPresses().
    host_.PressNext(label);
    rt().Frame();
  }
  static bool Overridden(const VEXA_CarController* car) {
    // Inactive children are searched too. A vehicle without an input component counts as not
    // overridden.
    const QuorvaneGames::VEXA_Input* input = car->GetComponentInChildren<QuorvaneGames::VEXA_Input>(true);
    return input != nullptr && input->overridePlayerInputs;
  }
  platform::PanelHost& host_;
};

TEST_F(StabilityBenchTest, ThePickerWrapsBothWaysAndIgnoresStepsWhileATestRuns) {
  Registry({"StabA", "StabB", "StabC"});
  VEXA_StabilityTest* bench = AddBench();
  ASSERT_NE(host_.FindLast("StabA"), nullptr);
  // Three entries: one step back from 0 gives 2, one step on from 2 gives 0.
  Press("<");
  EXPECT_EQ(bench->selectedVehicleIndex, 2);
  Press(">");
  EXPECT_EQ(bench->selectedVehicleIndex, 0);
  Press("<");
  Press(">");
  Press(">");
  EXPECT_EQ(bench->selectedVehicleIndex, 1);
  // One more frame, so that the panel searched below was drawn wholly after the last step.
  rt().Frame();
  EXPECT_NE(host_.FindLast("StabB"), nullptr);
  // Only the flag is set and no test is started, which is enough to hold the picker and to disable
  // the spawn button.
  bench->testRunning = true;
  Press("<");
  Press(">");
  EXPECT_EQ(bench->selectedVehicleIndex, 1);
  EXPECT_TRUE(host_.missedPresses().empty());  // the picker draws enabled and ignores the step
  Press("Spawn Vehicle");
  EXPECT_EQ(host_.missedPresses(), std::vector<std::string>{"Spawn Vehicle"});
}

TEST_F(StabilityBenchTest, AnIndexOutsideTheRegistrySpawnsTheNearestEntryAndSpawningReplacesThePlayer) {
  Registry({"StabA", "StabB", "StabC"});
  // The old player stands 30 m away from the spawn point, so the position checks below can tell
  // the new vehicle from it.
  VEXA_CarController* previous = vehicle_test::SpawnTestVehicle("StabA", {30.0f, 0.5f, 0.0f});
  QuorvaneGames::VEXA_SceneManager::Instance()->RegisterPlayer(previous);
  ASSERT_EQ(QuorvaneGames::VEXA_SceneManager::Instance()->activePlayerVehicle.get(), previous);
  // A Ref turns false once its object is destroyed; the raw pointer could not be asked after that.
  const platform::Ref<VEXA_CarController> old(previous);

  // Index 7 is clamped to the last entry, 2, and the clamped value is written back to the bench.
  // The -3 further down becomes 0 in the same way.
  VEXA_StabilityTest* bench = AddBench(7);
  EXPECT_EQ(bench->selectedVehicleIndex, 2);
  ASSERT_TRUE(bench->vehicle);
  EXPECT_EQ(bench->vehicle->gameObject().name(), "StabC(Clone)");
  rt().Frame();
  EXPECT_FALSE(old);  // deregistered and destroyed
  VEXA_CarController* spawned = bench->vehicle.get();
  EXPECT_EQ(QuorvaneGames::VEXA_SceneManager::Instance()->activePlayerVehicle.get(), spawned);
  EXPECT_TRUE(spawned->canControl);
  EXPECT_TRUE(spawned->engineRunning);
  EXPECT_NEAR(spawned->transform().position().x, 0.0f, 0.2f);  // at the spawn point
  EXPECT_NEAR(spawned->transform().position().z, 0.0f, 0.2f);

  const platform::Ref<VEXA_CarController> first(spawned);
  bench->selectedVehicleIndex = -3;
  Press("Spawn Vehicle");
  EXPECT_EQ(bench->selectedVehicleIndex, 0);
  rt().Frame();
  EXPECT_FALSE(first);
  EXPECT_EQ(bench->vehicle->gameObject().name(), "StabA(Clone)");
}

TEST_F(StabilityBenchTest, AVehicleWithoutStabilityModuleStartsNothing) {
  // The module is taken off the template before anything is spawned from it, and immediately, so
  // that no copy still carries it.
  Registry({"StabBare"}, {}, [](platform::GameObject& root) {
    if (auto* stability = root.GetComponentInChildren<QuorvaneGames::VEXA_Stability>(true))
      platform::DestroyImmediate(stability);
  });
  VEXA_StabilityTest* bench = AddBench();
  ASSERT_TRUE(bench->vehicle);
  ASSERT_EQ(bench->vehicle->Stability().get(), nullptr);
  Press("ABS");
  EXPECT_EQ(bench->testStatus, "Vehicle has no Stability component");
  EXPECT_FALSE(bench->testRunning);
  EXPECT_FALSE(Overridden(bench->vehicle.get()));
  rt().Frame();
  // The panel says "No vehicle" although `bench->vehicle` is set, because this vehicle has no
  // stability module.
  ASSERT_NE(host_.FindLast("No vehicle"), nullptr);
}

TEST_F(StabilityBenchTest, ClearingDuringATestEmptiesTheListAndTheTestAppendsAfterwards) {
  Registry({"StabA"});
  VEXA_StabilityTest* bench = AddBench();
  // An old result gives the clearing something to remove; its type differs from that of the test
  // being run.
  bench->results.push_back({TestType::ABS, true, "old", "old"});
  Press("TCS");
  ASSERT_TRUE(bench->testRunning);
  EXPECT_EQ(bench->testStatus, "TCS: Resetting...");
  rt().RunFor(1.0);
  EXPECT_EQ(bench->testStatus, "TCS: Holding brakes...");
  EXPECT_TRUE(Overridden(bench->vehicle.get()));
  ASSERT_NE(host_.FindLast("Clear Results"), nullptr);
  Press("Clear Results");
  EXPECT_TRUE(bench->results.empty());
  EXPECT_TRUE(bench->testRunning);
  // The test buttons are disabled while it runs.
  Press("ABS");
  EXPECT_EQ(host_.missedPresses(), std::vector<std::string>{"ABS"});
  // Together with the second above this covers the reset, the brake hold and about 4 s of driving,
  // so the test has ended by itself.
  rt().RunFor(5.5);
  EXPECT_FALSE(bench->testRunning);
  EXPECT_EQ(bench->testStatus, "TCS: Complete");
  // Exactly one entry: the old result stayed away and the running test appended its own to the
  // emptied list.
  ASSERT_EQ(bench->results.size(), 1u);
  EXPECT_EQ(bench->results[0].testType, TestType::TCS);
  EXPECT_FALSE(Overridden(bench->vehicle.get()));
  // About 4 s of samples, one per physics step.
  EXPECT_NEAR(static_cast<double>(bench->samples.size()), 200.0, 3.0);
}

TEST_F(StabilityBenchTest, DisablingOrDestroyingTheBenchMidTestReleasesTheOverride) {
  Registry({"StabA"});
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "disabled");
    VEXA_StabilityTest* bench = AddBench();
    Press("ABS");
    rt().RunFor(1.0);
    ASSERT_TRUE(bench->testRunning);
    // Taken from the bench beforehand, since in the destroyed case `bench` must not be touched
    // again.
    const platform::Ref<VEXA_CarController> car = bench->vehicle;
    ASSERT_TRUE(Overridden(car.get()));
    if (destroy) {
      platform::Destroy(&bench->gameObject());
      rt().Frame();
    } else {
      bench->SetEnabled(false);
      // Checked without a frame in between: disabling ends the test at once.
      EXPECT_FALSE(bench->testRunning);
    }
    ASSERT_TRUE(car);  // the spawned vehicle stays
    EXPECT_FALSE(Overridden(car.get()));
    // A further second shows that no leftover of the test takes the override back.
    rt().RunFor(1.0);
    EXPECT_FALSE(Overridden(car.get()));
    if (!destroy) {
      EXPECT_TRUE(bench->results.empty());
      // Removes the disabled bench, so the next pass has just its own bench to answer the "ABS"
      // press.
      platform::Destroy(&bench->gameObject());
      rt().Frame();
    }
  }
}

TEST_F(StabilityBenchTest, RunUpsOfAVehicleThatCannotReachItsEntrySpeed) {
  vehicle_test::TestVehicleOptions slow;
  slow.wireTorqueChain = false;  // the engine drives nothing
  Registry({"StabSlow"}, slow);
  VEXA_StabilityTest* bench = AddBench();
  ASSERT_TRUE(bench->vehicle);

  // ABS: brakes once 12 s of game time have passed since the run-up began.
  Press("ABS");
  // -1 means not seen yet; game time is never negative.
  float runUpStart = -1.0f;
  float brakingAt = -1.0f;
  // At most 20 s of frames, so a status that never comes fails the ASSERTs below instead of
  // looping forever.
  for (int frame = 0; frame < 60 * 20 && brakingAt < 0.0f; ++frame) {
    rt().Frame();
    if (runUpStart < 0.0f && bench->testStatus == "ABS: Accelerating to 80 km/h...") runUpStart = platform::Time::time();
    if (bench->testStatus == "ABS: Full braking...") brakingAt = platform::Time::time();
  }
  ASSERT_GE(runUpStart, 0.0f);
  ASSERT_GE(brakingAt, 0.0f);
  // The status is read once a frame, so each of the two times can be a frame late; hence two
  // frames of slack.
  EXPECT_NEAR(brakingAt - runUpStart, 12.0f, 2.0f / 60.0f);
  rt().RunFor(3.5);
  ASSERT_FALSE(bench->testRunning);

  // Understeer: helped to 120 km/h along its forward axis only in the last
  // 5 s of its 20 s run-up, and only while it is below 80 km/h.
  Press("Understeer (ESP)");
  runUpStart = -1.0f;
  int helps = 0;
  float firstHelp = -1.0f;
  float previousSpeed = 0.0f;
  for (int frame = 0; frame < 60 * 22 && bench->testStatus != "Understeer: Provoking (throttle + steer)..."; ++frame) {
    rt().Frame();
    if (runUpStart < 0.0f && bench->testStatus == "Understeer: Accelerating to 120 km/h...")
      runUpStart = platform::Time::time();
    const platform::Rigidbody* body = bench->vehicle->Rigid().get();
    const platform::Vector3 v = body->velocity();
    const float speed = v.magnitude();
    // A gain of more than 5 m/s within one frame of 1/60 s would be 300 m/s², far beyond any
    // driving, so it marks a help.
    if (speed > previousSpeed + 5.0f) {
      ++helps;
      if (firstHelp < 0.0f) firstHelp = platform::Time::time();
      EXPECT_NEAR(platform::Vector3::Angle(v, bench->vehicle->transform().forward()), 0.0f, 2.0f);
      // The speed just before the help has to be under 80 km/h, or 22.2 m/s.
      EXPECT_LT(previousSpeed, 80.0f / 3.6f);
    }
    previousSpeed = speed;
  }
  ASSERT_GE(runUpStart, 0.0f);
  ASSERT_GE(firstHelp, 0.0f);
  // The help begins 20 - 5 = 15 s into the run-up. The slack is two frames early and four frames
  // late.
  EXPECT_GE(firstHelp - runUpStart, 15.0f - 1.0f / 30.0f);
  EXPECT_LE(firstHelp - runUpStart, 15.0f + 2.0f / 30.0f);
  EXPECT_GE(helps, 1);
  // The bench is stopped here, in the middle of its test; the verdict of this run is of no
  // interest.
  bench->SetEnabled(false);
}

}  // namespace
