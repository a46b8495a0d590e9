// Every read, write, invoke and status binding of the assists, engine,
// drivetrain, physics, wheels, camera, lamp, audio and effects, and damage
// pages called directly on a vehicle without the module it needs:
// each throws an error naming the module and changes nothing, but for the
// writes and commands that test for their module and do nothing without it; a wheels
// write that meets a missing wheel stops after the wheels before it.

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/platform/runtime/runtime.h"
#include "tests/featurelab/featurelab_test_support.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace featurelab_test {
namespace {

using BindingsTest = FeatureLabTest;

// One binding call; `command` for a write or an action's invoke.
struct BindingCall {
  std::function<void()> call;
  bool command = false;
};

// Every binding call the entry offers besides availability (an action's
// status only when it has one).
std::vector<BindingCall> BindingCalls(const VEXA_FeatureLabEntry& e, const VEXA_FeatureLabContext& c) {
  std::vector<BindingCall> calls;
  if (const auto* t = dynamic_cast<const VEXA_FeatureLabToggle*>(&e))
    calls = {{[t, &c] { t->get(c); }}, {[t, &c] { t->set(c, false); }, true}, {[t, &c] { t->set(c, true); }, true}};
  if (const auto* s = dynamic_cast<const VEXA_FeatureLabSlider*>(&e))
    calls = {{[s, &c] { s->get(c); }}, {[s, &c] { s->set(c, s->max); }, true}};
  if (const auto* n = dynamic_cast<const VEXA_FeatureLabEnum*>(&e))
    calls = {{[n, &c] { n->get(c); }}, {[n, &c] { n->set(c, 0); }, true}};
  if (const auto* a = dynamic_cast<const VEXA_FeatureLabAction*>(&e)) {
    calls = {{[a, &c] { a->invoke(c); }, true}};
    if (a->status != nullptr) calls.push_back({[a, &c] { a->status(c); }});
  }
  if (const auto* r = dynamic_cast<const VEXA_FeatureLabReadout*>(&e)) calls = {{[r, &c] { r->read(c); }}};
  return calls;
}

// Writes and commands that test for their module and do nothing without it:
// the engine volume, the damage page's made-on-demand modules, the stiffness,
// repair (the facade warns) and the dent tests.
bool CommandNeedsNoModule(const VEXA_FeatureLabEntry& e) {
  for (const char* id : {"audio-engine-volume", "damage-mechanics-enabled", "damage-deformation-solver",
                         "damage-deformation-stiffness", "damage-repair"})
    if (e.id == id) return true;
  return e.id.rfind("damage-deformation-impact-", 0) == 0;
}

// Entries that need only the vehicle's body or the settings copy, the
// applied downforce (0 off the ground, module or not), the light-cone
// entries, which tolerate a missing component, the skid-mark wipe, the
// fixed notes, and the damage page's readers of modules made on demand.
bool NeedsNoModule(const VEXA_FeatureLabEntry& e) {
  for (const char* id : {"phys-downforce-applied", "phys-air-drag", "phys-max-angular-velocity", "phys-behavior-preset",
                         "phys-lock-manual-tuning", "phys-mass", "fx-clean-skidmarks", "world-stations",
                         "world-spike-strip", "damage-mechanics-enabled", "damage-deformation-solver",
                         "damage-fire-status"})
    if (e.id == id) return true;
  return e.id.rfind("lightcones-", 0) == 0;
}

// The module a page's entry needs first.
std::string NeededModule(const VEXA_FeatureLabEntry& e, int indexInCatalog) {
  if (e.category == VEXA_FeatureLabCategory::PhysicsAero)
    return e.id == "phys-force-app-point" ? "VEXA_WheelCollider" : "VEXA_AeroDynamics";
  if (e.category == VEXA_FeatureLabCategory::Lights) return "VEXA_Lights";
  if (e.category == VEXA_FeatureLabCategory::Engine) return "VEXA_Engine";
  if (e.category == VEXA_FeatureLabCategory::Wheels) return "VEXA_WheelCollider";
  if (e.category == VEXA_FeatureLabCategory::Camera) return "VEXA_Camera";
  if (e.category == VEXA_FeatureLabCategory::Drivetrain) {
    if (e.id == "drivetrain-clutch-inertia") return "VEXA_Clutch";
    if (e.id == "drivetrain-differential-type" || e.id == "drivetrain-final-drive-ratio") return "VEXA_Differential";
    if (e.id == "drivetrain-drive-type") return "VEXA_Axles";
    if (e.id == "drivetrain-nos-amount") return "VEXA_OtherAddons";
    return "VEXA_Gearbox";
  }
  if (e.category == VEXA_FeatureLabCategory::AudioVfx) {
    if (e.id == "fx-ground-surface") return "VEXA_WheelCollider";
    return e.id.rfind("fx-", 0) == 0 ? "VEXA_OtherAddons" : "VEXA_Audio";
  }
  if (e.category == VEXA_FeatureLabCategory::Damage) {
    if (e.id.rfind("fuel-", 0) == 0) return "VEXA_OtherAddons";
    const bool solver = e.id == "damage-deformation-stiffness" || e.id == "damage-deformation-state" ||
                        e.id.rfind("damage-deformation-impact-", 0) == 0;
    return solver ? "VEXA_DeformationSolver" : "VEXA_Damage";
  }
  if (e.id == "speed-limiter-status") return "VEXA_OtherAddons";
  return indexInCatalog < 14 || e.id == "assist-authority" ? "VEXA_Stability" : "VEXA_Input";
}

TEST_F(BindingsTest, OnACarWithoutItsModuleEveryBindingThrowsNamingIt) {
  VEXA_CarController* car = SpawnBareCar();
  car->Rigid()->SetAngularDrag(2.0f);
  const VEXA_FeatureLabEntries entries = VEXA_FeatureLabCatalog::Build();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const VEXA_FeatureLabEntry& entry = *entries[i];
    // The systems page acts on scene-wide services whose own operations
    // warn and do nothing when their target is missing.
    if (entry.category == VEXA_FeatureLabCategory::Systems || NeedsNoModule(entry)) continue;
    const std::string module = NeededModule(entry, static_cast<int>(i));
    for (const BindingCall& binding : BindingCalls(entry, context)) {
      if (binding.command && CommandNeedsNoModule(entry)) {
        EXPECT_NO_THROW(binding.call()) << entry.id;
        continue;
      }
      try {
        binding.call();
        ADD_FAILURE() << entry.id << " did not throw";
      } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(module), std::string::npos) << entry.id << ": " << e.what();
      }
    }
  }
  EXPECT_FLOAT_EQ(car->Rigid()->angularDrag(), 2.0f);
}

TEST_F(BindingsTest, TheLimiterReadoutNamesTheMissingLimiterInsideTheContainer) {
  SpawnPlayer();
  const VEXA_FeatureLabEntries entries = VEXA_FeatureLabCatalog::Build();
  const auto& status = EntryAs<VEXA_FeatureLabReadout>(entries, "speed-limiter-status");
  EXPECT_FALSE(status.IsAvailable(&context));
  try {
    status.read(context);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("VEXA_Limiter"), std::string::npos) << e.what();
  }
}

TEST_F(BindingsTest, AWheelsWriteStopsAtAMissingWheelAfterWritingTheOnesBefore) {
  VEXA_CarController* car = SpawnPlayer();
  auto wheel = [&](int i) {
    return car->transform().Find(vehicle_test::kWheelNames[i])->gameObject().GetComponent<VEXA_WheelCollider>();
  };
  const VEXA_FeatureLabEntries entries = VEXA_FeatureLabCatalog::Build();
  const auto& grip = EntryAs<VEXA_FeatureLabSlider>(entries, "wheels-grip");
  ASSERT_EQ(car->AllWheelColliders().size(), 4u);
  VEXA_WheelCollider* last = wheel(3);
  last->grip = 1.0f;
  platform::DestroyImmediate(wheel(2));
  EXPECT_THROW(grip.set(context, 1.7f), std::runtime_error);
  EXPECT_FLOAT_EQ(wheel(0)->grip, 1.7f);
  EXPECT_FLOAT_EQ(wheel(1)->grip, 1.7f);
  EXPECT_FLOAT_EQ(last->grip, 1.0f);
  EXPECT_THROW(EntryAs<VEXA_FeatureLabAction>(entries, "wheels-deflate").status(context), std::runtime_error);
}

}  // namespace
}  // namespace featurelab_test
