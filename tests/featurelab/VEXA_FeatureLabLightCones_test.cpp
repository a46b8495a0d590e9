// The light-cone page on the shared test vehicle without its beam component:
// the switch making one below the lamp set, availability before and after the
// build, a component on an inactive object, the status line and its budget
// word, and switching the real headlights off and on again.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/effects/VEXA_LightConeBudget.h"
#include "vexa/effects/VEXA_LightCones.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/runtime/runtime.h"
#include "tests/featurelab/featurelab_test_support.h"

namespace featurelab_test {
namespace {

// Follows the light-cone entries through the life of the beam component: absent, created by the
// switch, built once a camera is present, and trimming the real lamps. The fixture can strip the
// component from the spawned car and add a camera, and the tests then step the scene until the
// beams are built. The catalog's Cones lookup ties the entries to the component, so the tests
// compare what an entry shows with the state of the component it finds.
const char* const kBeamIds[] = {"lightcones-enabled",        "lightcones-cone-intensity", "lightcones-ground-pool",
                                "lightcones-pool-intensity", "lightcones-front-fade",     "lightcones-trim-real-lights",
                                "lightcones-status"};

class LightConesEntriesTest : public FeatureLabTest {
 protected:
  // The budget is static state shared between tests. Resetting it before each one keeps an earlier
  // test from changing the budget word in the status line.
  LightConesEntriesTest() { VEXA_LightConeBudget::Reset(); }
  // The test vehicle without the beam component its template carries.
  VEXA_CarController* SpawnWithoutBeams() {
    return SpawnPlayer("NoBeams", {}, [](platform::GameObject& root) {
      // The loop ends when the search finds nothing more, so the destruction has to be immediate.
      // A deferred one would keep returning the same component and the loop would not end.
      while (VEXA_LightCones* cones = root.GetComponentInChildren<VEXA_LightCones>(true))
        platform::DestroyImmediate(&cones->gameObject());
    });
  }
  // The beams build on the first frame a camera looks at the car.
  void AddViewer() {
    platform::GameObject* go = platform::GameObject::Create("Viewer");
    go->SetTag("MainCamera");
    go->transform().SetPosition({6.0f, 1.5f, 8.0f});
    go->AddComponent<platform::Camera>();
  }
  // Counts inactive objects as well, and goes by object name, so a beam component placed on an
  // object with another name is left out.
  int BeamObjects() const {
    int count = 0;
    for (const VEXA_LightCones* cones : platform::FindObjectsOfType<VEXA_LightCones>(true))
      if (cones->gameObject().name() == "VEXA_LightCones") ++count;
    return count;
  }
  // The index is a position in kBeamIds: 0 is the switch, 5 the trimming and 6 the status line.
  // Reordering that array changes what the tests check.
  bool available(int index) { return Entry(entries, kBeamIds[index]).IsAvailable(&context); }
  const VEXA_FeatureLabToggle& toggle(const char* id) { return EntryAs<VEXA_FeatureLabToggle>(entries, id); }

  VEXA_CarController* car = nullptr;
  VEXA_FeatureLabEntries entries = VEXA_FeatureLabCatalog::Build();
};

TEST_F(LightConesEntriesTest, TheSwitchMakesOneComponentBelowTheLampSetAndFalseMakesNone) {
  car = SpawnWithoutBeams();
  ASSERT_EQ(VEXA_FeatureLabCatalog::Cones(context), nullptr);
  EXPECT_TRUE(available(0));
  for (int i = 1; i < 7; ++i) EXPECT_FALSE(available(i)) << kBeamIds[i];
  const auto& enabled = toggle("lightcones-enabled");
  EXPECT_FALSE(enabled.get(context));
  EXPECT_EQ(EntryAs<VEXA_FeatureLabReadout>(entries, "lightcones-status").read(context), "not present");

  // Writing false to a car without beams must not create a component merely to disable it.
  enabled.set(context, false);
  EXPECT_EQ(BeamObjects(), 0);

  enabled.set(context, true);
  ASSERT_EQ(BeamObjects(), 1);
  VEXA_LightCones* cones = VEXA_FeatureLabCatalog::Cones(context);
  ASSERT_NE(cones, nullptr);
  EXPECT_EQ(cones->transform().parent(), &car->Lights()->transform());
  EXPECT_TRUE(enabled.get(context));
  // Index 5 is missing from this list because trimming needs built beams. It is still refused here
  // and becomes available after the steps below.
  for (int i : {1, 2, 3, 4, 6}) EXPECT_TRUE(available(i)) << kBeamIds[i];
  EXPECT_FALSE(available(5));

  AddViewer();
  Steps(2);
  ASSERT_TRUE(cones->IsBuilt());
  EXPECT_TRUE(available(5));
  // With a component already present, ConesOrAdd hands back that same one instead of adding a
  // second.
  EXPECT_EQ(VEXA_FeatureLabCatalog::ConesOrAdd(context), cones);
}

TEST_F(LightConesEntriesTest, AComponentOnAnInactiveObjectBelowTheCarIsFound) {
  car = SpawnWithoutBeams();
  platform::GameObject* holder = platform::GameObject::Create("Stowed", &car->transform());
  // Deactivated before the component is added, so a lookup that skips inactive children would miss
  // it.
  holder->SetActive(false);
  auto* stowed = holder->AddComponent<VEXA_LightCones>();
  EXPECT_EQ(VEXA_FeatureLabCatalog::Cones(context), stowed);
  const auto& enabled = toggle("lightcones-enabled");
  // The switch shows the component's own enabled flag and not whether its object is active: true
  // here on an inactive object, false once the flag is cleared.
  EXPECT_TRUE(enabled.get(context));
  stowed->SetEnabled(false);
  EXPECT_FALSE(enabled.get(context));
}

TEST_F(LightConesEntriesTest, TheStatusNamesBeamsPoolAndAnInactiveBudget) {
  car = SpawnPlayer();
  car->Lights()->lowBeamHeadlights = true;
  AddViewer();
  Steps(3);
  const VEXA_LightCones* cones = VEXA_FeatureLabCatalog::Cones(context);
  ASSERT_NE(cones, nullptr);
  ASSERT_TRUE(cones->IsBuilt());
  const std::string status = EntryAs<VEXA_FeatureLabReadout>(entries, "lightcones-status").read(context);
  const std::string pool = cones->GroundPoolVisible() ? "flat quad" : "hidden";
  // The counts come from the component, so the test holds for any number of lamps. Two active
  // cones out of four with a hidden pool would read "Beams: 2/4   Pool: hidden   Budget:
  // inactive".
  EXPECT_EQ(status, "Beams: " + std::to_string(cones->ActiveConeCount()) + "/" +
                        std::to_string(cones->ConeCount()) + "   Pool: " + pool + "   Budget: inactive");
}

TEST_F(LightConesEntriesTest, TrimmingAndRestoringBringsBackOnlyTheHeadlightsThatWereOn) {
  car = SpawnPlayer();
  car->Lights()->lowBeamHeadlights = true;
  AddViewer();
  Steps(3);
  VEXA_LightCones* cones = VEXA_FeatureLabCatalog::Cones(context);
  ASSERT_NE(cones, nullptr);
  ASSERT_TRUE(cones->IsBuilt());
  ASSERT_GE(cones->ConeCount(), 2);
  // One source off as if it had been off at the build.
  VEXA_LightCones::Cone& dark = const_cast<VEXA_LightCones::Cone&>(cones->Cones()[0]);
  dark.realLight->SetEnabled(false);
  // Restoring goes by this flag, so it has to be changed together with the lamp itself. With the
  // flag left as it was, the lamp could be switched on again later.
  dark.realLightWasEnabled = false;

  const auto& trim = toggle("lightcones-trim-real-lights");
  trim.set(context, true);
  EXPECT_TRUE(trim.get(context));
  for (const auto& cone : cones->Cones()) EXPECT_FALSE(cone.realLight->enabled());
  trim.set(context, false);
  EXPECT_FALSE(trim.get(context));
  for (const auto& cone : cones->Cones()) EXPECT_EQ(cone.realLight->enabled(), cone.realLightWasEnabled);
  // Checked on its own because the loop above compares the lamp with its flag, and would also pass
  // if trimming had overwritten both with true.
  EXPECT_FALSE(cones->Cones()[0].realLight->enabled());
}

}  // namespace
}  // namespace featurelab_test
