// The feature lab host on the shared test vehicle: one host per scene, the
// capture two physics steps after a vehicle change, deregistering and
// destroying the car, enabling again, capture and reset failures logged per
// entry, category resets, the real-time tick frozen by photo mode and
// replays, the rebound after a behaviour change, and the time scale put back
// when the host is disabled.

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "vexa/core/VEXA.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "tests/featurelab/featurelab_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/replay_director_access.h"

namespace featurelab_test {
namespace {

using HostTest = FeatureLabTest;

int EngineDefaults(const VEXA_FeatureLab& host) {
  int count = 0;
  for (const auto& entry : host.Entries())
    if (entry->category == VEXA_FeatureLabCategory::Engine && host.HasDefaultFor(entry->id)) ++count;
  return count;
}

TEST_F(HostTest, ASecondHostRemovesItsOwnObjectAndTheFirstStaysTheInstance) {
  VEXA_FeatureLab* first = AddHost("First");
  EXPECT_EQ(VEXA_FeatureLab::Instance(), first);
  EXPECT_FALSE(first->Entries().empty());
  ASSERT_NE(first->Context(), nullptr);
  const int handlers = VEXA_Events::OnVehicleChangedToVehicle.Count();
  platform::Ref<platform::GameObject> second(&AddHost("Second")->gameObject());
  EXPECT_EQ(VEXA_FeatureLab::Instance(), first);
  Steps(1);
  EXPECT_FALSE(second);
  EXPECT_EQ(VEXA_FeatureLab::Instance(), first);
  // The second host subscribed nothing: a vehicle change reaches only the first.
  EXPECT_EQ(VEXA_Events::OnVehicleChangedToVehicle.Count(), handlers);

  platform::DestroyImmediate(&first->gameObject());
  EXPECT_EQ(VEXA_FeatureLab::Instance(), nullptr);
}

TEST_F(HostTest, AVehicleChangeReboundsAtOnceAndAgainWhenItsDefaultsAreCaptured) {
  VEXA_FeatureLab* host = AddHost();
  EventCounter events;
  events.Watch(*host);
  VEXA_CarController* car = SpawnCar();
  Steps(1);  // the scene manager announces the new player car
  ASSERT_EQ(VEXA_SceneManager::Instance()->activePlayerVehicle.get(), car);
  EXPECT_EQ(events.rebounds, 1);
  EXPECT_FALSE(host->HasDefaultFor("abs"));
  Steps(1);
  EXPECT_EQ(events.rebounds, 1);
  Steps(1);  // two physics steps after the change
  EXPECT_EQ(events.rebounds, 2);
  for (const char* id : {"abs", "esp-mode", "engine-max-torque", "wheels-suspension-spring", "wheels-draw-skid"})
    EXPECT_TRUE(host->HasDefaultFor(id)) << id;
  for (const char* id : {"hill-hold-lamp", "wheels-deflate", "speed-limiter-status"})
    EXPECT_FALSE(host->HasDefaultFor(id)) << id;
  Steps(5);
  EXPECT_EQ(events.rebounds, 2);
}

TEST_F(HostTest, ASecondVehicleChangeWithinTheWaitCancelsTheFirstCapture) {
  VEXA_FeatureLab* host = AddHost();
  EventCounter events;
  events.Watch(*host);
  VEXA_CarController* first = SpawnCar("FirstCar");
  first->Engine()->maximumTorqueAsNM = 111.0f;
  Steps(1);  // the first car is announced
  VEXA_CarController* second = SpawnCar("SecondCar");
  second->Engine()->maximumTorqueAsNM = 222.0f;
  Steps(1);  // the second car is announced
  ASSERT_EQ(VEXA_SceneManager::Instance()->activePlayerVehicle.get(), second);
  EXPECT_EQ(events.rebounds, 2);
  Steps(1);  // the first capture would have ended here
  EXPECT_EQ(events.rebounds, 2);
  EXPECT_FALSE(host->HasDefaultFor("engine-max-torque"));
  Steps(1);
  EXPECT_EQ(events.rebounds, 3);
  second->Engine()->maximumTorqueAsNM = 5.0f;
  EXPECT_TRUE(host->ResetEntry(&Entry(host->Entries(), "engine-max-torque")));
  EXPECT_FLOAT_EQ(second->Engine()->maximumTorqueAsNM, 222.0f);
  EXPECT_FLOAT_EQ(first->Engine()->maximumTorqueAsNM, 111.0f);
}

TEST_F(HostTest, DeregisteringThePlayerEmptiesTheDefaultsAndRefusesEveryReset) {
  VEXA_FeatureLab* host = AddHost();
  SpawnPlayer();
  ASSERT_TRUE(host->HasDefaultFor("abs"));
  EventCounter events;
  events.Watch(*host);
  VEXA::DeRegisterPlayerVehicle();
  EXPECT_EQ(events.rebounds, 1);
  EXPECT_FALSE(host->HasDefaultFor("abs"));
  Steps(5);  // no capture was scheduled
  EXPECT_EQ(events.rebounds, 1);
  EXPECT_FALSE(host->HasDefaultFor("abs"));
  EXPECT_FALSE(host->HasVehicle());
  EXPECT_FALSE(host->ResetEntry(&Entry(host->Entries(), "abs")));
  EXPECT_FALSE(host->ResetEntry(nullptr));
  EXPECT_EQ(host->ResetCategory(VEXA_FeatureLabCategory::Assists), 0);
  EXPECT_EQ(host->ResetAll(), 0);
  EXPECT_EQ(events.rebounds, 1);
}

TEST_F(HostTest, ACarDestroyedBeforeItsCaptureLeavesTheDefaultsEmpty) {
  VEXA_FeatureLab* host = AddHost();
  EventCounter events;
  events.Watch(*host);
  VEXA_CarController* car = SpawnCar();
  Steps(1);
  ASSERT_EQ(events.rebounds, 1);
  platform::DestroyImmediate(&car->gameObject());
  const int afterDestroy = events.rebounds;  // a deregistration announces itself once at most
  EXPECT_LE(afterDestroy, 2);
  Steps(5);
  EXPECT_EQ(events.rebounds, afterDestroy);
  EXPECT_FALSE(host->HasDefaultFor("abs"));

  // The next car is captured as usual; stopping the finished capture did nothing.
  SpawnPlayer("Next");
  EXPECT_TRUE(host->HasDefaultFor("abs"));
  EXPECT_EQ(events.rebounds, afterDestroy + 2);
}

TEST_F(HostTest, EnablingAgainOverwritesTheDefaultsAndKeepsThoseOfUnavailableEntries) {
  VEXA_FeatureLab* host = AddHost();
  VEXA_CarController* car = SpawnCar();
  VEXA_Engine& engine = *car->Engine();
  engine.autoCalculateDifferentialRatio = true;
  engine.maximumSpeed = 200.0f;
  Steps(4);
  ASSERT_TRUE(host->HasDefaultFor("engine-max-speed"));
  const float torque = engine.maximumTorqueAsNM;

  host->SetEnabled(false);
  engine.maximumTorqueAsNM = torque + 100.0f;
  engine.autoCalculateDifferentialRatio = false;  // "engine-max-speed" unavailable now
  engine.maximumSpeed = 150.0f;
  host->SetEnabled(true);
  Steps(2);

  engine.maximumTorqueAsNM = 1.0f;
  engine.maximumSpeed = 1.0f;
  EXPECT_TRUE(host->ResetEntry(&Entry(host->Entries(), "engine-max-torque")));
  EXPECT_FLOAT_EQ(engine.maximumTorqueAsNM, torque + 100.0f);
  // Restored through the write binding although the entry is unavailable.
  EXPECT_FALSE(Entry(host->Entries(), "engine-max-speed").IsAvailable(host->Context()));
  EXPECT_TRUE(host->ResetEntry(&Entry(host->Entries(), "engine-max-speed")));
  EXPECT_FLOAT_EQ(engine.maximumSpeed, 200.0f);
}

TEST_F(HostTest, ABindingThatThrowsIsLoggedPerEntryAndTheOthersGoOn) {
  VEXA_FeatureLab* host = AddHost();
  // The host's own entries: one read and one write binding that fail.
  auto& abs = const_cast<VEXA_FeatureLabToggle&>(EntryAs<VEXA_FeatureLabToggle>(host->Entries(), "abs"));
  abs.get = [](const VEXA_FeatureLabContext&) -> bool { throw std::runtime_error("sensor lost"); };
  platform_test::LogCapture log;
  VEXA_CarController* car = SpawnPlayer();
  EXPECT_EQ(log.Count(platform::LogKind::Warning, "VEXA_FeatureLab: default capture failed for 'abs': sensor lost"), 1u);
  EXPECT_FALSE(host->HasDefaultFor("abs"));
  // Every other available entry with a value was captured.
  for (const auto& entry : host->Entries()) {
    const bool valued = entry->id != "abs" && dynamic_cast<const VEXA_FeatureLabAction*>(entry.get()) == nullptr &&
                        dynamic_cast<const VEXA_FeatureLabReadout*>(entry.get()) == nullptr;
    EXPECT_EQ(host->HasDefaultFor(entry->id), valued && entry->IsAvailable(host->Context())) << entry->id;
  }
  EXPECT_TRUE(host->HasDefaultFor("abs-intensity"));

  auto& torque = const_cast<VEXA_FeatureLabSlider&>(EntryAs<VEXA_FeatureLabSlider>(host->Entries(), "engine-max-torque"));
  torque.set = [](const VEXA_FeatureLabContext&, float) { throw std::runtime_error("bolt stuck"); };
  EventCounter events;
  events.Watch(*host);
  EXPECT_FALSE(host->ResetEntry(&torque));
  EXPECT_EQ(log.Count(platform::LogKind::Warning, "VEXA_FeatureLab: reset failed for 'engine-max-torque': bolt stuck"),
            1u);
  EXPECT_EQ(events.rebounds, 0);
  // The category goes on past the failed entry and counts what it wrote.
  car->Engine()->engineFriction = 0.9f;
  EXPECT_EQ(host->ResetCategory(VEXA_FeatureLabCategory::Engine), EngineDefaults(*host) - 1);
  EXPECT_NE(car->Engine()->engineFriction, 0.9f);
  EXPECT_EQ(log.Count(platform::LogKind::Warning, "reset failed for 'engine-max-torque'"), 2u);
  EXPECT_EQ(events.rebounds, 1);
}

TEST_F(HostTest, ACategoryResetRestoresOnlyThatCategory) {
  VEXA_FeatureLab* host = AddHost();
  VEXA_CarController* car = SpawnPlayer();
  VEXA_Stability& stability = *car->Stability();
  VEXA_Engine& engine = *car->Engine();
  const bool abs = stability.ABS;
  const float torque = engine.maximumTorqueAsNM;
  stability.ABS = !abs;
  engine.maximumTorqueAsNM = torque + 250.0f;
  EventCounter events;
  events.Watch(*host);

  EXPECT_EQ(host->ResetCategory(VEXA_FeatureLabCategory::Engine), EngineDefaults(*host));
  EXPECT_GT(EngineDefaults(*host), 0);
  EXPECT_FLOAT_EQ(engine.maximumTorqueAsNM, torque);
  EXPECT_EQ(stability.ABS, !abs);
  EXPECT_EQ(events.rebounds, 1);
  // A category without defaults writes nothing and raises nothing.
  EXPECT_EQ(host->ResetCategory(VEXA_FeatureLabCategory::Camera), 0);
  EXPECT_EQ(events.rebounds, 1);

  EXPECT_TRUE(host->ResetEntry(&Entry(host->Entries(), "abs")));
  EXPECT_EQ(stability.ABS, abs);
  EXPECT_EQ(events.rebounds, 2);
  EXPECT_GT(host->ResetAll(), EngineDefaults(*host));
  EXPECT_EQ(events.rebounds, 3);
}

TEST_F(HostTest, TicksComeEveryTenthOfARealSecondUnlessTheClockIsHeld) {
  platform::Time::SetTimeScale(0.0f);
  VEXA_FeatureLab* host = AddHost();
  EventCounter events;
  events.Watch(*host);
  Steps(5);  // 5/60 s
  EXPECT_EQ(events.ticks, 0);
  Steps(2);
  EXPECT_EQ(events.ticks, 1);
  Steps(24);  // 31/60 s in all
  EXPECT_EQ(events.ticks, 5);

  struct Case {
    const char* what;
    bool photo, replay;
  };
  for (const Case c : {Case{"photo mode", true, false}, Case{"a replay", false, true}}) {
    SCOPED_TRACE(c.what);
    VEXA_PhotoMode::IsActive = c.photo;
    ReplayDirectorTestAccess::SetActive(c.replay);
    const int before = events.ticks;
    Steps(30);
    EXPECT_EQ(events.ticks, before);
    VEXA_PhotoMode::IsActive = false;
    ReplayDirectorTestAccess::SetActive(false);
    Steps(7);
    EXPECT_EQ(events.ticks, before + 1);
  }
  // Disabled, the host ticks no more.
  host->SetEnabled(false);
  const int before = events.ticks;
  Steps(30);
  EXPECT_EQ(events.ticks, before);
}

TEST_F(HostTest, ABehaviourChangeReboundsAfterTheCarsAppliedThePresetAndCapturesNothing) {
  settings->behaviorTypes.resize(2);
  settings->behaviorTypes[0].angularDrag = 0.25f;
  settings->behaviorTypes[1].angularDrag = 0.5f;
  VEXA_FeatureLab* host = AddHost();
  VEXA_CarController* car = SpawnPlayer();
  VEXA_Engine& engine = *car->Engine();
  const float torque = engine.maximumTorqueAsNM;
  engine.maximumTorqueAsNM = torque + 100.0f;
  EventCounter events;
  events.Watch(*host);
  std::vector<float> dragAtRebound;
  events.onRebound = [&] { dragAtRebound.push_back(car->Rigid()->angularDrag()); };

  // Photo mode freezes the ticks, never the rebounds: one per change, each
  // after the car applied that change's preset.
  VEXA_PhotoMode::IsActive = true;
  VEXA::SetBehavior(0);
  Steps(5);
  ASSERT_EQ(events.rebounds, 1);
  EXPECT_FLOAT_EQ(dragAtRebound[0], 0.25f);
  VEXA::SetBehavior(1);
  Steps(5);
  VEXA_PhotoMode::IsActive = false;
  EXPECT_EQ(events.ticks, 0);
  ASSERT_EQ(events.rebounds, 2);
  EXPECT_FLOAT_EQ(dragAtRebound[1], 0.5f);

  // The defaults are those of the vehicle change.
  EXPECT_TRUE(host->ResetEntry(&Entry(host->Entries(), "engine-max-torque")));
  EXPECT_FLOAT_EQ(engine.maximumTorqueAsNM, torque);
}

TEST_F(HostTest, DisablingTheHostPutsASlowMotionBackUnlessTheClockIsHeld) {
  struct Case {
    const char* what;
    float scale;
    bool photo, replay;
    float after;
  };
  const Case cases[] = {
      {"slow motion", 0.3f, false, false, 1.0f},
      {"fast forward", 2.0f, false, false, 1.0f},
      {"photo mode", 0.3f, true, false, 0.3f},
      {"a replay", 0.3f, false, true, 0.3f},
  };
  VEXA_FeatureLab* host = AddHost();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host->SetEnabled(true);
    platform::Time::SetTimeScale(c.scale);
    VEXA_PhotoMode::IsActive = c.photo;
    ReplayDirectorTestAccess::SetActive(c.replay);
    host->SetEnabled(false);
    EXPECT_FLOAT_EQ(platform::Time::timeScale(), c.after);
    VEXA_PhotoMode::IsActive = false;
    ReplayDirectorTestAccess::SetActive(false);
  }
}

}  // namespace
}  // namespace featurelab_test
