// The traffic package's registry, data assets, bounds and late layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexa/demo/traffic/MVT_Assets.h"
#include "vexa/demo/traffic/MVT_CarController.h"
#include "vexa/demo/traffic/MVT_GetBounds.h"
#include "vexa/demo/traffic/MVT_Lane.h"
#include "vexa/demo/traffic/MVT_SceneManager.h"
#include "vexa/demo/traffic/MVT_TrafficSpawner.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/layers.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/storage/resources.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Vector3;

// Checks the traffic registry from its first lookup, through the scan at its wake, to the static
// events that keep its lists current, then the data assets, the bounds helpers and the late layer.
// The fixture adds nothing to RuntimeTest, so a test that needs a second world replaces runtime_
// itself. Scene objects reach the manager either by existing before its first lookup or by
// announcing themselves afterwards, so the order of creation decides which path a test covers.
class MvtRegistryTest : public platform_test::RuntimeTest {};

// Unwraps the references so that a whole list compares with an expected vector in one step. Order
// and repeats count, so an entry listed twice fails the comparison.
template <class T>
std::vector<T*> Items(const std::vector<platform::Ref<T>>& list) {
  std::vector<T*> out;
  for (const auto& r : list) out.push_back(r.get());
  return out;
}

TEST_F(MvtRegistryTest, TheFirstLookupMakesTheManagerAndLaterOnesReturnItUntilItIsDestroyed) {
  MVT_SceneManager* first = MVT_SceneManager::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->gameObject().name(), "MVT_SceneManager");
  EXPECT_EQ(MVT_SceneManager::Instance(), first);
  // The destruction takes effect within this call, so the next lookup has to make a new manager.
  // The pointer `first` must not be used from here on.
  platform::DestroyImmediate(&first->gameObject());
  MVT_SceneManager* second = MVT_SceneManager::Instance();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->gameObject().name(), "MVT_SceneManager");
  EXPECT_EQ(MVT_SceneManager::Instance(), second);
}

TEST_F(MvtRegistryTest, AtWakeItListsLanesWaypointsAndZonesAndFollowsTheEvents) {
  GameObject* laneObject = GameObject::Create("Lane");
  auto* lane = laneObject->AddComponent<MVT_Lane>();
  auto* w0 = GameObject::Create("a", &laneObject->transform())->AddComponent<MVT_Waypoint>();
  auto* w1 = GameObject::Create("b", &laneObject->transform())->AddComponent<MVT_Waypoint>();
  auto* zone = GameObject::Create("Zone")->AddComponent<MVT_DontSpawnAround>();
  // The lane, its waypoints and the zone are all created above this lookup, so that the scan at
  // wake has something to find.
  MVT_SceneManager* manager = MVT_SceneManager::Instance();
  EXPECT_EQ(Items(manager->allLanes), std::vector<MVT_Lane*>{lane});
  EXPECT_EQ(manager->allWaypoints.size(), 2u);
  EXPECT_EQ(laneObject->name(), "Lane_0");  // every lane refreshed
  EXPECT_EQ(w1->gameObject().name(), "Waypoint1");
  EXPECT_EQ(w0->connectedLane.get(), lane);
  // A zone found at wake and announced afterwards is listed once; disabled, it is gone.
  zone->SetEnabled(false);
  zone->SetEnabled(true);
  EXPECT_EQ(Items(manager->dontSpawnArounds), std::vector<MVT_DontSpawnAround*>{zone});
  const auto before = manager->dontSpawnArounds;
  zone->SetEnabled(false);
  EXPECT_TRUE(manager->dontSpawnArounds.empty());
  EXPECT_EQ(Items(before), std::vector<MVT_DontSpawnAround*>{zone});  // replaced, not edited

  // A car enabled twice in a row is listed once; disabling it removes it.
  GameObject* carObject = GameObject::Create("Car");
  // The car is built inactive so that its wake and enabling see the Rigidbody and the
  // centre-of-mass transform already in place.
  carObject->SetActive(false);
  carObject->AddComponent<platform::Rigidbody>();
  auto* car = carObject->AddComponent<MVT_CarController>();
  car->COM = platform::Ref<platform::Transform>(&GameObject::Create("COM", &carObject->transform())->transform());
  carObject->SetActive(true);  // enabling announces it
  // Announces by hand a car that enabling has already announced; the list must still hold one
  // entry.
  MVT_CarController::OnTrafficSpawned.Invoke(car);
  EXPECT_EQ(Items(manager->allVehicles), std::vector<MVT_CarController*>{car});
  const auto listed = manager->allVehicles;
  car->SetEnabled(false);
  EXPECT_TRUE(manager->allVehicles.empty());
  EXPECT_EQ(Items(listed), std::vector<MVT_CarController*>{car});

  // A second spawner destroys the first spawner's object.
  auto* spawnerA = GameObject::Create("SpawnerA")->AddComponent<MVT_TrafficSpawner>();
  auto* spawnerB = GameObject::Create("SpawnerB")->AddComponent<MVT_TrafficSpawner>();
  // The reference turns false once its object is destroyed, so the outcome can be read without
  // touching a dead pointer.
  const platform::Ref<GameObject> objectA(&spawnerA->gameObject());
  MVT_TrafficSpawner::OnSpawnerSpawned.Invoke(spawnerA);
  EXPECT_EQ(manager->spawner.get(), spawnerA);
  MVT_TrafficSpawner::OnSpawnerSpawned.Invoke(spawnerB);
  EXPECT_EQ(manager->spawner.get(), spawnerB);
  // A destruction may be queued until the end of a frame, so one frame runs before the reference
  // is read.
  rt().RunFrames(1);
  EXPECT_FALSE(objectA);
}

TEST_F(MvtRegistryTest, ANewRuntimeStartsWithThePackagesEventsEmpty) {
  MVT_SceneManager::Instance();
  // The events are static and do not belong to a runtime object. A count above zero here proves
  // that the zeros below come from the change of runtime and not from events nobody had subscribed
  // to.
  EXPECT_GT(MVT_CarController::OnTrafficSpawned.Count(), 0);
  // The old runtime goes before the new one is made. A plain assignment would construct the second
  // while the first still existed.
  runtime_.reset();
  runtime_ = std::make_unique<platform::Runtime>();
  EXPECT_EQ(MVT_CarController::OnTrafficSpawned.Count(), 0);
  EXPECT_EQ(MVT_CarController::OnTrafficDeSpawned.Count(), 0);
  EXPECT_EQ(MVT_TrafficSpawner::OnSpawnerSpawned.Count(), 0);
  EXPECT_EQ(MVT_DontSpawnAround::OnDontSpawnAroundSpawned.Count(), 0);
  EXPECT_EQ(MVT_DontSpawnAround::OnDontSpawnAroundDisabled.Count(), 0);
}

TEST_F(MvtRegistryTest, TheSettingsLoadByNameAndAMissingFileReadsNone) {
  MVT_Settings* settings = MVT_Settings::Instance();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->trafficLightsLayer, "MVT_TrafficLight");
  EXPECT_EQ(settings->trafficVehiclesLayer, "MVT_TrafficVehicle");
  EXPECT_FLOAT_EQ(settings->textDistance, 100.0f);
  EXPECT_NE(MVT_AssetPaths::Instance(), nullptr);
  EXPECT_NE(MVT_VehicleTypes::Instance(), nullptr);
  EXPECT_STREQ(MVT_Version::version, "V2.0");

  // A fresh runtime is needed because the settings were loaded above; the lookup has to go to the
  // store again, which now points at an empty folder.
  runtime_.reset();
  runtime_ = std::make_unique<platform::Runtime>();
  platform_test::TempFolder empty;
  platform::ResourceStore::Current()->SetRoot(empty.path());
  EXPECT_EQ(MVT_Settings::Instance(), nullptr);
  // Asks again so that a repeated miss is covered as well as the first one.
  EXPECT_EQ(MVT_Settings::Instance(), nullptr);
}

// A cube renderer of the given size at `position` below `parent`.
platform::MeshRenderer* Cube(const char* name, Vector3 position, Vector3 size, GameObject* parent = nullptr) {
  GameObject* g = GameObject::CreatePrimitive(platform::PrimitiveType::Cube);
  g->SetName(name);
  // Passing false keeps the local values instead of the world ones; the world position is then set
  // explicitly on the next line.
  if (parent != nullptr) g->transform().SetParent(&parent->transform(), false);
  g->transform().SetPosition(position);
  // The primitive cube has unit size, so the scale is the size in metres: {2, 4, 2} gives
  // half-extents of 1, 2 and 1.
  g->transform().SetLocalScale(size);
  return g->GetComponent<platform::MeshRenderer>();
}

TEST_F(MvtRegistryTest, BoundsOfRenderersAsATable) {
  GameObject* root = GameObject::Create("Root");
  platform::MeshRenderer* a = Cube("A", {0, 0, 0}, {2, 2, 2}, root);
  platform::MeshRenderer* b = Cube("B", {10, 0, 0}, {2, 4, 2}, root);
  // Enabled renderers of the active hierarchy only.
  platform::Bounds box = MVT_GetBounds::GetBounds(*root);
  // A spans -1 to 1 on every axis. B at x = 10 spans 9 to 11 in x, -2 to 2 in y and -1 to 1 in z,
  // so the union runs from (-1, -2, -1) to (11, 2, 1).
  EXPECT_EQ(box.min(), Vector3(-1, -2, -1));
  EXPECT_EQ(box.max(), Vector3(11, 2, 1));
  b->gameObject().SetActive(false);
  // With B inactive only A's box is left.
  EXPECT_EQ(MVT_GetBounds::GetBounds(*root).max(), Vector3(1, 1, 1));
  a->SetEnabled(false);
  box = MVT_GetBounds::GetBounds(*root);
  EXPECT_EQ(box.center(), Vector3());
  EXPECT_EQ(box.size(), Vector3());
  // The centre counts disabled and inactive renderers alike, and the largest half-extent.
  EXPECT_EQ(MVT_GetBounds::GetBoundsCenter(root->transform()), Vector3(5, 0, 0));
  // The box of both cubes is 12 by 4 by 2, so its half-extents are 6, 2 and 1 and the largest is
  // 6, although neither cube counts for GetBounds at this point.
  EXPECT_FLOAT_EQ(MVT_GetBounds::MaxBoundsExtent(root->transform()), 6.0f);
  EXPECT_EQ(MVT_GetBounds::GetBoundsCenter(GameObject::Create("Bare")->transform()), Vector3());
  // Equal meshes: the first one.
  EXPECT_EQ(MVT_GetBounds::GetBiggestMesh(root->transform()), a->GetComponent<platform::MeshFilter>());

  GameObject* turned = GameObject::Create("Turned");
  turned->transform().SetPositionAndRotation({10, 0, 0}, platform::Quaternion::Euler(0, 90, 0));
  // A yaw of 90 degrees turns local +x to world -z and local +z to world +x. The local centre (1,
  // 0, 0) therefore lands at (10, 0, -1).
  const platform::Bounds world =
      MVT_GetBounds::TransformBounds(turned->transform(), platform::Bounds({1, 0, 0}, {2, 4, 6}));
  EXPECT_NEAR(world.center().x, 10.0f, 1e-5f);
  EXPECT_NEAR(world.center().z, -1.0f, 1e-5f);
  // The half-extents (1, 2, 3) swap x and z under the quarter turn, giving 3, 2 and 1. The
  // tolerance absorbs the rounding of the rotation.
  EXPECT_NEAR(world.extents().x, 3.0f, 1e-5f);
  EXPECT_NEAR(world.extents().y, 2.0f, 1e-5f);
  EXPECT_NEAR(world.extents().z, 1.0f, 1e-5f);
}

TEST_F(MvtRegistryTest, TheLateLayerIsSetOnItsOwnObjectAtTheEndOfTheFirstFrame) {
  const int layer = 20;
  // The layer needs its name before the setter resolves it, otherwise there would be no layer to
  // move the object to.
  ASSERT_TRUE(platform::LayerMask::SetLayerName(layer, "MVT_TrafficLight"));
  GameObject* light = GameObject::Create("Light");
  GameObject* child = GameObject::Create("Glass", &light->transform());
  auto* setter = light->AddComponent<MVT_SetLayer>();
  // The component already sits on an active object when it gets its name, which works because the
  // name is applied only at the end of the first frame.
  setter->layerName = "MVT_TrafficLight";
  EXPECT_EQ(light->layer(), 0);
  rt().RunFrames(1);
  EXPECT_EQ(light->layer(), layer);
  EXPECT_EQ(child->layer(), 0);
  // Clears the name given to layer 20 so that it does not carry over into a later test.
  platform::LayerMask::ResetLayerNames();
}

}  // namespace
