/*
 * Checks how a vehicle's root component gets hold of its modules, by searching the tree below it
 * and by the modules registering themselves when they wake, and how modules behave with no vehicle
 * or container to belong to. Most tests describe a tree with Define, which must come first.
 * Template then gives the dormant original, where only the search can find anything, while Spawn
 * gives a woken copy on which registration has run too, so a difference between them shows which
 * route did the work. The closing tests need no vehicle and cover access to the scene manager
 * singleton and the direct-child lookup.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/drivetrain/VEXA_Axles.h"
#include "vexa/core/drivetrain/VEXA_Clutch.h"
#include "vexa/core/drivetrain/VEXA_Differential.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/modules/VEXA_AeroDynamics.h"
#include "vexa/core/modules/VEXA_Nos.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/modules/VEXA_TrailerAttacher.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_Modules.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/core/vehicle/VEXA_TryGetComponentInChildren.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/drivers/VEXA_AI.h"
#include "vexa/effects/VEXA_Light.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/scene/layers.h"
#include "tests/core/core_test_support.h"
#include "tests/support/log_capture.h"
#include "vexa/ui/VEXA_UpgradeComponent.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;

// The helpers share one template name, "Car", so a test that needs several vehicle shapes
// registers names of its own, as the axle position test does.
class ComponentBasesTest : public core_test::CoreTest {
 protected:
  // A vehicle template built by `build` below its root "Car"; Spawn wakes a copy.
  void Define(std::function<void(GameObject& root)> build) {
    // The lambda holds its own copy of `build`, so it stays valid when it runs after Define has
    // returned.
    rt().RegisterTemplate("Car", [build](GameObject& root) {
      root.AddComponent<VEXA_CarController>();
      build(root);
    });
  }
  GameObject& Template() { return *platform::Resources::LoadTemplate("Car"); }
  VEXA_CarController& Spawn() { return *platform::Instantiate(Template())->GetComponent<VEXA_CarController>(); }

  static GameObject& Child(GameObject& parent, const std::string& name) {
    return *GameObject::Create(name, &parent.transform());
  }
  // The object is parented before the component is added. A component that wakes as soon as it is
  // added therefore already finds its parents above it.
  template <class T>
  static T* Module(GameObject& parent, const std::string& name) {
    return Child(parent, name).AddComponent<T>();
  }
};

// Direct child, grandchild and the modules container two levels down, on the
// dormant template (where nothing registered) and on a woken copy.
TEST_F(ComponentBasesTest, ModulesAreFoundTwoLevelsDownAndUnderTheModulesContainer) {
  // The engine sits one level below the root and the gearbox two. The clutch is three levels below
  // the root, out of reach of the search from there, but only two below the modules container.
  Define([](GameObject& root) {
    root.AddComponent<platform::Rigidbody>();
    Module<VEXA_Engine>(root, "Engine");
    Module<VEXA_Gearbox>(Child(root, "Body"), "Gearbox");
    GameObject& modules = Child(root, std::string(VEXA_Modules::DefaultName));
    modules.AddComponent<VEXA_Modules>();
    Module<VEXA_Clutch>(Child(modules, "Drive"), "Clutch");
  });
  // Both vehicles are made before the first pass of the loop, so the copy is taken before any
  // getter has run on the template and cannot owe its results to something cached there.
  for (VEXA_CarController* car : {Template().GetComponent<VEXA_CarController>(), &Spawn()}) {
    SCOPED_TRACE(car->gameObject().name());
    ASSERT_TRUE(car->Engine());
    EXPECT_EQ(car->Engine()->gameObject().name(), "Engine");
    ASSERT_TRUE(car->Gearbox());
    EXPECT_EQ(car->Gearbox()->gameObject().name(), "Gearbox");
    ASSERT_TRUE(car->Clutch());
    EXPECT_EQ(car->Clutch()->gameObject().name(), "Clutch");
    EXPECT_FALSE(car->Stability());
    EXPECT_EQ(car->Rigid().get(), car->GetComponent<platform::Rigidbody>());
  }
}

// A getter that found nothing searches again only once something below the
// root changed: a module added, moved in under the modules container, or
// the cached one freed. While the cached one exists it is kept, wherever it is.
TEST_F(ComponentBasesTest, AnEmptySearchIsRepeatedOnceTheTreeBelowTheRootChanges) {
  // Everything here happens on the dormant template, so no registration can fill the cache and
  // each answer comes from the search or from what an earlier search kept.
  Define([](GameObject&) {});
  VEXA_CarController* car = Template().GetComponent<VEXA_CarController>();
  GameObject& root = car->gameObject();
  // This empty search matters: it leaves a "nothing found" result that adding the module below has
  // to overturn.
  EXPECT_FALSE(car->Stability());
  VEXA_Stability* first = Module<VEXA_Stability>(Child(root, "A"), "Stability");
  EXPECT_EQ(car->Stability().get(), first);

  // The module leaves the vehicle's tree but still exists, which is the one case where the getter
  // returns something a fresh search would not find.
  first->gameObject().transform().SetParent(nullptr, false);
  EXPECT_EQ(car->Stability().get(), first);  // cached while present
  platform::DestroyImmediate(&first->gameObject());
  EXPECT_FALSE(car->Stability());

  GameObject& modules = Child(root, std::string(VEXA_Modules::DefaultName));
  modules.AddComponent<VEXA_Modules>();
  GameObject* holder = GameObject::Create("Holder");
  VEXA_Stability* second = Module<VEXA_Stability>(*holder, "Stability");
  // Asked while the holder is still outside the vehicle, so that an empty result is on record
  // again. The move on the next line adds no component, yet it must count as a change of the tree.
  EXPECT_FALSE(car->Stability());
  holder->transform().SetParent(&modules.transform(), false);
  EXPECT_EQ(car->Stability().get(), second);
}

// With A and B in between, the module is three levels down and there is no modules container to
// search from. The template's getter stays empty, while the woken copy knows the module because it
// registered itself.
TEST_F(ComponentBasesTest, AModuleTooDeepIsOnlyKnownThroughRegistration) {
  Define([](GameObject& root) { Module<VEXA_Stability>(Child(Child(root, "A"), "B"), "Stability"); });
  EXPECT_FALSE(Template().GetComponent<VEXA_CarController>()->Stability());
  VEXA_CarController& car = Spawn();
  ASSERT_TRUE(car.Stability());
  EXPECT_EQ(car.Stability()->CarController(), &car);
  EXPECT_EQ(car.components.size(), 1u);
}

// Adding a component to an active object wakes it at once, so the engine has already looked for
// its vehicle and given up by the next line. The second count, over all errors, shows that the
// missing vehicle is reported once and nothing else goes wrong.
TEST_F(ComponentBasesTest, AModuleWithoutVehicleLogsAndDisablesItself) {
  platform_test::LogCapture log;
  auto* engine = GameObject::Create("Lonely")->AddComponent<VEXA_Engine>();
  EXPECT_FALSE(engine->enabled());
  EXPECT_EQ(log.Count(platform::LogKind::Error,
                      "Couldn't find VEXA_CarController in parent, this component named Lonely is disabled!"),
            1u);
  EXPECT_EQ(log.Count(platform::LogKind::Error), 1u);
}

// Unlike an engine, a lamp or a hitch may stand without a vehicle: it stays enabled and logs
// nothing.
TEST_F(ComponentBasesTest, FreeStandingLampsAndHitchesStaySilent) {
  platform_test::LogCapture log;
  auto* lamp = GameObject::Create("Lamp")->AddComponent<VEXA_Light>();
  auto* hitch = GameObject::Create("Hitch")->AddComponent<VEXA_TrailerAttacher>();
  EXPECT_TRUE(lamp->enabled());
  EXPECT_TRUE(hitch->enabled());
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(ComponentBasesTest, RegisteringWithNoVehicleNamesTheComponent) {
  auto* engine = GameObject::Create("Lonely")->AddComponent<VEXA_Engine>();
  // Capture starts only after the engine has woken, which keeps the error logged on waking out of
  // this log. The engine is then enabled again, so that being disabled at the end is not merely
  // left over from waking.
  platform_test::LogCapture log;
  engine->SetEnabled(true);
  engine->Initialize(nullptr);
  EXPECT_FALSE(engine->enabled());
  EXPECT_TRUE(log.Contains(platform::LogKind::Error,
                           "This component named Lonely (QuorvaneGames.VEXA_Engine) is missing VEXA_CarController on "
                           "parent. Be sure this component is a child object of the VEXA_CarController!"));
}

// Wheels placed by local z; which axles come out as front and rear.
TEST_F(ComponentBasesTest, FrontAndRearAxleByWheelPosition) {
  struct Case {
    std::vector<float> wheelZ;  // one axle per entry
    const char* front;          // nullptr: none
    const char* rear;
  };
  // The axle with the largest z is the front one and the one with the smallest z the rear. The
  // first two rows hold the same wheels in opposite order: 1.4 is the front whether it belongs to
  // Axle0 or Axle1, so the order of the axles does not decide.
  const Case cases[] = {
      {{1.4f, -1.3f}, "Axle0", "Axle1"},
      {{-1.3f, 1.4f}, "Axle1", "Axle0"},
      {{0.5f, 0.5f}, "Axle1", "Axle1"},  // equal: the later axle wins both
      {{1.0f}, nullptr, nullptr},        // one axle has neither
  };
  // Numbers the templates Car0, Car1 and so on, so that no case can load the tree of an earlier
  // one.
  int variant = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(variant);
    const std::string name = "Car" + std::to_string(variant++);
    rt().RegisterTemplate(name, [c](GameObject& root) {
      root.AddComponent<VEXA_CarController>();
      GameObject& axles = *GameObject::Create("Axles", &root.transform());
      axles.AddComponent<VEXA_Axles>();
      for (std::size_t i = 0; i < c.wheelZ.size(); ++i) {
        auto* axle = GameObject::Create("Axle" + std::to_string(i), &axles.transform())->AddComponent<VEXA_Axle>();
        // The wheel hangs from the root and not from its axle, so `wheelZ` is measured along the
        // vehicle. Only the collider field set below ties the two together.
        GameObject& wheel = *GameObject::Create("Wheel" + std::to_string(i), &root.transform());
        wheel.transform().SetLocalPosition({0.8f, 0.0f, c.wheelZ[i]});
        // Just the right wheel is assigned, so the position has to be worked out for an axle with
        // one side empty.
        axle->rightWheelCollider = wheel.AddComponent<VEXA_WheelCollider>();
      }
    });
    VEXA_CarController& car = *platform::Instantiate(*platform::Resources::LoadTemplate(name))
                                   ->GetComponent<VEXA_CarController>();
    ASSERT_TRUE(car.AxleManager());
    EXPECT_EQ(car.AxleManager()->Axles.size(), c.wheelZ.size());
    if (c.front == nullptr) {
      EXPECT_FALSE(car.FrontAxle());
      EXPECT_FALSE(car.RearAxle());
    } else {
      ASSERT_TRUE(car.FrontAxle());
      ASSERT_TRUE(car.RearAxle());
      EXPECT_EQ(car.FrontAxle()->gameObject().name(), c.front);
      EXPECT_EQ(car.RearAxle()->gameObject().name(), c.rear);
    }
  }
}

TEST_F(ComponentBasesTest, AxlesAndAddOnsNeedTheirContainer) {
  WriteSettings("");  // the vehicle reads its behaviour preset when enabled
  Define([](GameObject& root) {
    Module<VEXA_Axle>(root, "Axle");
    Module<VEXA_Nos>(root, "Nos");
  });
  // Capture starts before the vehicle wakes. The empty log therefore shows that an axle without
  // VEXA_Axles and an add-on without VEXA_OtherAddons switch themselves off silently, where an
  // engine without a vehicle logs an error.
  platform_test::LogCapture log;
  VEXA_CarController& car = Spawn();
  EXPECT_FALSE(car.gameObject().transform().Find("Axle")->gameObject().GetComponent<VEXA_Axle>()->enabled());
  EXPECT_FALSE(car.gameObject().transform().Find("Nos")->gameObject().GetComponent<VEXA_Nos>()->enabled());
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(ComponentBasesTest, RegistrationFilesEachModuleOnceWithItsContainer) {
  // The axles are siblings of the "Axles" object and the lamp lies under "Lamps", not under
  // "Lights". Their containers can thus only list them because registration files them there, not
  // because of where they sit.
  Define([](GameObject& root) {
    Module<VEXA_Axles>(root, "Axles");
    Module<VEXA_Axle>(root, "Front")->isPower = true;
    Module<VEXA_Axle>(root, "Rear")->isBrake = true;
    GameObject& addons = Child(root, "Addons");
    addons.AddComponent<VEXA_OtherAddons>();
    Module<VEXA_Nos>(addons, "Nos");
    Module<VEXA_AI>(addons, "AI");
    Module<VEXA_Lights>(root, "Lights");
    Module<VEXA_Light>(Child(root, "Lamps"), "HeadLight");
  });
  VEXA_CarController& car = Spawn();
  ASSERT_TRUE(car.AxleManager());
  EXPECT_EQ(car.AxleManager()->Axles.size(), 2u);  // registered at wake-up and again by its own wake: once
  // Equal addresses mean that both calls return the same list object and not a new one each time.
  EXPECT_EQ(&car.PoweredAxles(), &car.PoweredAxles());
  ASSERT_EQ(car.PoweredAxles().size(), 1u);
  EXPECT_EQ(car.PoweredAxles()[0]->gameObject().name(), "Front");
  ASSERT_EQ(car.BrakedAxles().size(), 1u);
  EXPECT_TRUE(car.SteeredAxles().empty());
  ASSERT_TRUE(car.OtherAddonsManager());
  EXPECT_TRUE(car.OtherAddonsManager()->Nos());
  ASSERT_TRUE(car.OtherAddonsManager()->AI());
  EXPECT_TRUE(car.OtherAddonsManager()->AI()->enabled());
  ASSERT_TRUE(car.Lights());
  ASSERT_EQ(car.Lights()->lights.size(), 1u);
  EXPECT_EQ(car.Lights()->lights[0]->gameObject().name(), "HeadLight");
}

TEST_F(ComponentBasesTest, ALaterModuleReplacesTheCachedOne) {
  Define([](GameObject& root) {
    Module<VEXA_Engine>(root, "First");
    GameObject& modules = Child(root, "VEXA_Modules");
    modules.AddComponent<VEXA_Modules>();
    Module<VEXA_Engine>(modules, "Second");
  });
  VEXA_CarController& car = Spawn();
  ASSERT_TRUE(car.Engine());
  EXPECT_EQ(car.Engine()->gameObject().name(), "Second");  // registered last
  // Setting an empty reference clears the cached engine and forces a search. Both engines still
  // exist, so the answer shows which place the search tries first.
  car.SetEngine(platform::Ref<VEXA_Engine>());
  EXPECT_EQ(car.Engine()->gameObject().name(), "First");  // resolution prefers the direct child
}

TEST_F(ComponentBasesTest, UpgradeManagersAreInitialisedAndForwardToTheCustomizer) {
  Define([](GameObject& root) { Module<VEXA_UpgradeComponent>(root, "Paint"); });
  platform_test::LogCapture log;
  VEXA_CarController& car = Spawn();
  EXPECT_EQ(car.components.size(), 1u);
  EXPECT_EQ(car.upgradeComponents.size(), 1u);
  auto* upgrade = car.GetComponentInChildren<VEXA_UpgradeComponent>();
  EXPECT_EQ(upgrade->CarController(), &car);
  EXPECT_EQ(upgrade->Loadout(), nullptr);
  upgrade->Save();
  // The log was opened before Spawn, so the two errors are the total for waking, Loadout and Save
  // together.
  EXPECT_EQ(log.Count(platform::LogKind::Error, "Customizer component couldn't found on the Car(Clone)!"), 2u);
}

// Of three differentials only "Driving" counts: "Unlinked" has no axle and "Off" is disabled,
// though both are still listed by Differentials. The shared axle has no VEXA_Axles container and
// so ends up disabled, which shows that the link to an axle matters here and not the axle's own
// state.
TEST_F(ComponentBasesTest, ActiveDifferentialsNeedAnAxleAndToBeLive) {
  Define([](GameObject& root) {
    auto* axle = Module<VEXA_Axle>(root, "Axle");
    Module<VEXA_Differential>(root, "Driving")->connectedAxle = axle;
    Module<VEXA_Differential>(root, "Unlinked");
    auto* off = Module<VEXA_Differential>(root, "Off");
    off->connectedAxle = axle;
    off->SetEnabled(false);
  });
  VEXA_CarController& car = Spawn();
  EXPECT_EQ(car.Differentials().size(), 3u);
  EXPECT_EQ(car.ActiveDifferentials(), 1);
}

TEST_F(ComponentBasesTest, CenterPositionSitsAtTheRenderersCentreAndMovesWithTheCar) {
  platform::LayerMask::SetLayerName(8, "VEXA_Vehicle");
  WriteSettings("");
  Define([](GameObject& root) {
    auto* body = Child(root, "Body").AddComponent<platform::SkinnedMeshRenderer>();
    body->localBounds = platform::Bounds({0, 0.5f, 0.25f}, {2, 1, 4});
  });
  VEXA_CarController& car = Spawn();
  // The car is moved before the first call, so the centre point is created on a displaced vehicle:
  // x is 10 + 0, while y and z are the renderer's own 0.5 and 0.25. After the later move to z = 5
  // the point must read 5 + 0.25 = 5.25 without being rebuilt.
  car.transform().SetPosition({10, 0, 0});
  const platform::Vector3 center = car.CenterPosition();
  EXPECT_NEAR(center.x, 10.0f, 1e-5f);
  EXPECT_NEAR(center.y, 0.5f, 1e-5f);
  EXPECT_NEAR(center.z, 0.25f, 1e-5f);
  platform::Transform* made = car.transform().Find("_CenterPosition");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->gameObject().layer(), 8);
  car.transform().SetPosition({0, 0, 5});
  EXPECT_NEAR(car.CenterPosition().z, 5.25f, 1e-5f);
  // The two children are "Body" and the one "_CenterPosition"; a second call that made another
  // point would give three.
  EXPECT_EQ(car.transform().childCount(), 2);  // made once
  platform::LayerMask::ResetLayerNames();
}

TEST_F(ComponentBasesTest, SingletonIsFoundOnceAndMadeAgainAfterDestroy) {
  VEXA_SceneManager* first = VEXA_Singleton<VEXA_SceneManager>::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(VEXA_SceneManager::Instance(), first);
  EXPECT_EQ(first->gameObject().name(), "QuorvaneGames.VEXA_SceneManager");
  // Destroy takes effect with the frame that follows, so the frame has to run before Instance is
  // asked again. The count at the end shows that the old manager is gone and only its replacement
  // is left.
  platform::Destroy(&first->gameObject());
  rt().Frame();
  VEXA_SceneManager* second = VEXA_SceneManager::Instance();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->gameObject().name(), "QuorvaneGames.VEXA_SceneManager");
  EXPECT_EQ(platform::FindObjectsOfType<VEXA_SceneManager>().size(), 1u);
}

// The manager exists before Instance is first called, so Instance must look through the scene
// before it makes one of its own.
TEST_F(ComponentBasesTest, ASingletonAlreadyInTheSceneIsAdopted) {
  auto* existing = GameObject::Create("Managers")->AddComponent<VEXA_SceneManager>();
  EXPECT_EQ(VEXA_SceneManager::Instance(), existing);
}

// Existing never makes a manager: it reads absent while none lives, finds one
// added or copied later, and reads absent again once every one is gone.
TEST_F(ComponentBasesTest, ExistingFollowsManagersAddedCopiedAndDestroyedLater) {
  EXPECT_EQ(VEXA_SceneManager::Existing(), nullptr);
  // Asked a second time because the first miss must not create a manager, nor stop one added later
  // from being found.
  EXPECT_EQ(VEXA_SceneManager::Existing(), nullptr);
  EXPECT_TRUE(platform::FindObjectsOfType<VEXA_SceneManager>().empty());
  GameObject* holder = GameObject::Create("Managers");
  auto* added = holder->AddComponent<VEXA_SceneManager>();
  EXPECT_EQ(VEXA_SceneManager::Existing(), added);
  // The copy is made while the original lives and the original is then freed at once. Existing has
  // to let go of the manager it returned before and find one that came from Instantiate, not from
  // AddComponent.
  GameObject* copy = platform::Instantiate(*holder);
  platform::DestroyImmediate(holder);
  VEXA_SceneManager* copied = VEXA_SceneManager::Existing();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(&copied->gameObject(), copy);
  platform::DestroyImmediate(copy);
  EXPECT_EQ(VEXA_SceneManager::Existing(), nullptr);
}

// The component on the root itself and the one two levels down are both decoys: neither may be
// returned, so the first lookup gives null until "B" gets one directly below the root.
TEST_F(ComponentBasesTest, ChildLookupSearchesDirectChildrenOnly) {
  GameObject& root = *GameObject::Create("Root");
  root.AddComponent<VEXA_TrailerAttacher>();
  Child(Child(root, "A"), "Deep").AddComponent<VEXA_TrailerAttacher>();
  EXPECT_EQ(VEXA_TryGetComponentInChildren::Get<VEXA_TrailerAttacher>(root.transform()), nullptr);
  auto* direct = Child(root, "B").AddComponent<VEXA_TrailerAttacher>();
  EXPECT_EQ(VEXA_TryGetComponentInChildren::Get<VEXA_TrailerAttacher>(root.transform()), direct);
}

}  // namespace
