// The demo city in the test process: its layout record keeps the areas the
// later demo-world components place by number; the player camera clears
// to the city's sky and draws 1,500 m; every merged tile of road
// and sidewalk is within reach of no more lamps than a lit draw takes, and
// the road tile below each lamp is within its reach, so each lamp lights
// its patch; each area's first level arrival slot is
// ground a car comes to rest on; a car driven off the cliff road is put
// back on the road by the fall recovery; a car driven into the damage
// yard's hammer bay is damaged by the hammer; the map lists every area and
// travels to the clearance yard's flat bay; the registry's three cars differ in mass and top
// speed and each gets to 50 km/h on the avenue from area 01; and a car driven at about
// 30 km/h along area 05 breaks a bench, scatters a litter pile and sets a hydrant spraying.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "apps/vexa-demo/city_scene.h"
#include "apps/vexa-demo/demo_content.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/demo/VEXA_Demo.h"
#include "vexa/demo/city/LindmoorCity.h"
#include "vexa/demo/city/LindmoorNavigation.h"
#include "vexa/demo/world/LindmoorBreakableProp.h"
#include "vexa/demo/world/LindmoorHydrantSpray.h"
#include "vexa/demo/world/LindmoorLooseLitter.h"
#include "vexa/demo/world/LindmoorPropEffects.h"
#include "vexa/demo/world/LindmoorVehicleRecovery.h"
#include "vexa/platform/particles/particle_system.h"
#include "vexa/platform/input/devices.h"
#include "vexa/platform/input/input_system.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/quality_settings.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/render/texture.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/scene.h"
#include "tests/support/runtime_fixture.h"

namespace apps_test {
namespace {

using QuorvaneGames::LindmoorCity;

TEST(LindmoorCityLayout, HoldsTheEightReservedAreasOnTheIslandTheBuiltOnesAvailable) {
  const LindmoorCity& city = LindmoorCity::Default();
  const char* titles[] = {"Service stations", "Damage yard", "Freight railway", "Tunnel",
                          "Street furniture", "Airfield", "Clearance test", "Cliff edge"};
  ASSERT_EQ(city.areas.size(), 8u);
  for (int number = 1; number <= 8; ++number) {
    const QuorvaneGames::LindmoorCityArea* area = city.Area(number);
    ASSERT_NE(area, nullptr) << number;
    EXPECT_EQ(area->title, titles[number - 1]);
    EXPECT_TRUE(area->available) << area->title;
    EXPECT_LT(area->levelArrival, area->arrivals.size()) << area->title;
    EXPECT_FALSE(area->description.empty() || area->tip.empty()) << area->title;
    ASSERT_FALSE(area->arrivals.empty()) << area->title;
    for (const platform::Vector3& slot : area->arrivals) EXPECT_TRUE(LindmoorCity::OnIsland(slot)) << area->title;
    EXPECT_TRUE(LindmoorCity::OnIsland(area->entrance)) << area->title;
  }
  EXPECT_EQ(city.Area(0), nullptr);
  EXPECT_EQ(city.Area(9), nullptr);
  EXPECT_EQ(city.junctions.size(), 9u);
  // The runway of the airfield, and the railway loop that the avenue crosses twice.
  EXPECT_EQ(city.runwayStart, platform::Vector3(-80.0f, 0.0f, -300.0f));
  EXPECT_EQ(city.runwayHeading, 90.0f);
  EXPECT_EQ(city.runwaySize, platform::Vector2(30.0f, 400.0f));
  EXPECT_LE(city.railCenter.x - city.railRadius, 230.0f);
  EXPECT_GE(city.railCenter.x + city.railRadius, 410.0f);
  EXPECT_LE(city.railHalfStraight, city.railRadius);
}

class CitySceneTest : public platform_test::RuntimeTest {
 protected:
  void Load(bool night) {
    platform::Screen::SetSize(640, 360);
    platform::SceneManager::RegisterScene("City", "Scenes/City",
                                          [this, night](platform::Scene&) { demo_app::BuildCityScene(content_, night); });
    platform::SceneManager::LoadScene("City");
    rt().RunFrames(2);
  }
  QuorvaneGames::VEXA_CarController* Player() {
    return QuorvaneGames::VEXA_SceneManager::Instance()->activePlayerVehicle.get();
  }
  // Puts the player's car at rest on the slot, facing the heading.
  void Place(platform::Vector3 slot, float heading) {
    QuorvaneGames::VEXA_CarController* car = Player();
    auto* body = car->GetComponent<platform::Rigidbody>();
    const platform::Quaternion rotation = platform::Quaternion::Euler(0.0f, heading, 0.0f);
    body->SetVelocity(platform::Vector3::zero());
    body->SetAngularVelocity(platform::Vector3::zero());
    body->SetPosition(slot);
    body->SetRotation(rotation);
    car->transform().SetPositionAndRotation(slot, rotation);
  }
  demo_app::DemoContent content_;
};

// Both city scenes as loaded: the player camera clears to the scene's sky
// and draws as far as the island reaches, not the Drive area's 600 m.
TEST_F(CitySceneTest, ThePlayerCameraClearsToTheCitySkyAndDrawsFifteenHundredMetres) {
  const struct {
    bool night;
    platform::Color sky;
  } scenes[] = {{false, demo_app::kCitySky}, {true, demo_app::kCityNightSky}};
  for (const auto& scene : scenes) {
    SCOPED_TRACE(scene.night ? "CityNight" : "City");
    Load(scene.night);
    platform::Camera* camera = platform::Camera::main();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->farClipPlane(), demo_app::kCityDrawDistance);
    EXPECT_EQ(camera->backgroundColor(), scene.sky);
  }
}

TEST_F(CitySceneTest, EveryLampReachesTheRoadTileBelowItWithinTheLightsOfOneDraw) {
  Load(true);
  std::vector<platform::Light*> lamps;
  for (platform::Light* light : platform::FindObjectsOfType<platform::Light>())
    if (light->gameObject().name() == "Street lamp" && light->type() == platform::LightType::Spot && light->enabled())
      lamps.push_back(light);
  ASSERT_EQ(lamps.size(), LindmoorCity::Default().lamps.size()) << "every lamp lit at night";
  const int cap = std::min(platform::QualitySettings::pixelLightCount(), 8);
  // A lit draw takes the lamps whose range reaches the renderer's bounds, so
  // the tiles' bounds must be where their road is.
  std::vector<platform::Bounds> roadTiles;
  int renderers = 0;
  for (platform::MeshRenderer* renderer : platform::FindObjectsOfType<platform::MeshRenderer>()) {
    ++renderers;
    const platform::Material* material = renderer->sharedMaterial();
    const platform::Texture2D* texture = material != nullptr ? material->mainTexture() : nullptr;
    if (texture == nullptr || (texture->name() != "Lindmoor_Asphalt" && texture->name() != "Lindmoor_Paving" &&
                               texture->name() != "Lindmoor_Marking"))
      continue;
    const platform::Bounds box = renderer->bounds();
    if (texture->name() == "Lindmoor_Asphalt") roadTiles.push_back(box);
    int reaching = 0;
    for (const platform::Light* lamp : lamps)
      if (box.SqrDistance(lamp->transform().position()) <= lamp->range() * lamp->range()) ++reaching;
    EXPECT_LE(reaching, cap) << "a tile around " << box.center().x << ", " << box.center().z;
  }
  EXPECT_GT(roadTiles.size(), 50u);
  EXPECT_LT(renderers, 1200) << "static geometry is merged into tiles (about a thousand over the whole island)";
  for (const platform::Light* lamp : lamps) {
    const platform::Vector3 ground(lamp->transform().position().x, 0.02f, lamp->transform().position().z);
    const bool lit = std::any_of(roadTiles.begin(), roadTiles.end(), [&](const platform::Bounds& box) {
      const platform::Vector3 lo = box.min(), hi = box.max();
      return ground.x >= lo.x && ground.x <= hi.x && ground.z >= lo.z && ground.z <= hi.z && hi.y - lo.y < 0.5f &&
             box.SqrDistance(lamp->transform().position()) <= lamp->range() * lamp->range();
    });
    EXPECT_TRUE(lit) << "the road below the lamp at " << ground.x << ", " << ground.z;
  }
}

TEST_F(CitySceneTest, ACarDroppedOnEachAreasFirstArrivalSlotStandsStillWithinTwoSeconds) {
  Load(false);
  ASSERT_NE(Player(), nullptr);
  for (const QuorvaneGames::LindmoorCityArea& area : LindmoorCity::Default().areas) {
    const platform::Vector3 slot = area.arrivals[area.levelArrival];
    Place(slot, area.heading);
    rt().RunFrames(100);  // 2 s
    auto* body = Player()->GetComponent<platform::Rigidbody>();
    EXPECT_LT(body->velocity().magnitude(), 0.2f) << area.title;
    EXPECT_LT(body->angularVelocity().magnitude(), 0.2f) << area.title;
    const platform::Vector3 p = Player()->transform().position();
    EXPECT_NEAR(p.x, slot.x, 0.3f) << area.title;
    EXPECT_NEAR(p.z, slot.z, 0.3f) << area.title;
    EXPECT_NEAR(p.y, slot.y, 0.6f) << area.title << ": level ground under the slot";
  }
}

// The night city's map object: every area a destination with its sign lit,
// and a travel to the clearance yard passing over the ramp and the crate to
// the flat bay.
TEST_F(CitySceneTest, TheMapListsEveryAreaAndATravelToTheClearanceYardLandsOnItsFlatBay) {
  Load(true);
  auto* nav = platform::FindObjectOfType<QuorvaneGames::Lindmoor::LindmoorNavigation>();
  ASSERT_NE(nav, nullptr);
  const LindmoorCity& city = LindmoorCity::Default();
  ASSERT_EQ(nav->destinations.size(), city.areas.size());
  ASSERT_NE(nav->mapTexture.get(), nullptr);
  int litSigns = 0;
  for (const platform::Light* light : platform::FindObjectsOfType<platform::Light>())
    if (light->gameObject().name().rfind("Entrance Lamp ", 0) == 0 && light->enabled()) ++litSigns;
  EXPECT_EQ(litSigns, static_cast<int>(city.areas.size()));
  ASSERT_NE(platform::GameObject::Find("Entrance Sign 07"), nullptr);

  const QuorvaneGames::LindmoorCityArea& yard = *city.Area(7);
  std::string reason;
  ASSERT_TRUE(nav->TryTravel(6, reason)) << reason;
  rt().RunFrames(50);  // 1 s
  const platform::Vector3 p = Player()->transform().position();
  const platform::Vector3 flat = yard.arrivals[yard.levelArrival];
  EXPECT_NEAR(p.x, flat.x, 0.3f);
  EXPECT_NEAR(p.z, flat.z, 0.3f);
  EXPECT_NEAR(p.y, flat.y, 0.6f);
  EXPECT_EQ(nav->TravelCount(), 1);
}

TEST_F(CitySceneTest, ACarDrivenOffTheCliffRoadIsPutBackOnTheRoadAtRestInTheStepAfterItFallsBelowSixty) {
  Load(false);
  platform::Time::SetCaptureDeltaTime(platform::Time::fixedDeltaTime());  // one physics step per frame
  auto* recovery = platform::FindObjectOfType<QuorvaneGames::Lindmoor::LindmoorVehicleRecovery>();
  ASSERT_NE(recovery, nullptr);
  EXPECT_EQ(recovery->fallHeight, -60.0f);
  const QuorvaneGames::LindmoorCityArea* cliff = LindmoorCity::Default().Area(8);
  Place(cliff->arrivals.front(), cliff->heading);
  platform::InputSystem& input = platform::InputSystem::Current();
  platform::Keyboard* keys = platform::Keyboard::current();
  if (keys == nullptr) keys = &input.AddDevice<platform::Keyboard>();
  input.Press((*keys)[platform::Key::W]);
  platform::Vector3 before;
  for (int frame = 0; frame < 1500 && recovery->RecoveryCount() == 0; ++frame) {
    before = Player()->transform().position();
    rt().Frame();
  }
  ASSERT_EQ(recovery->RecoveryCount(), 1);
  EXPECT_LT(before.y, -60.0f) << "below the fall height after the step before";
  EXPECT_LT(before.x, LindmoorCity::kMinX) << "off the island's west edge";
  const platform::Vector3 p = Player()->transform().position();
  EXPECT_GT(p.y, 0.0f);
  EXPECT_GT(p.x, LindmoorCity::kMinX);
  EXPECT_NEAR(p.z, cliff->arrivals.front().z, 3.0f) << "on the road";
  EXPECT_LT(Player()->Rigid()->velocity().magnitude(), 0.5f) << "at rest after the step that recovered it";
  input.Release((*keys)[platform::Key::W]);
}

TEST_F(CitySceneTest, ACarDrivenIntoTheHammersBayIsDamagedByTheSwingingHammer) {
  Load(false);
  platform::Time::SetCaptureDeltaTime(platform::Time::fixedDeltaTime());  // one physics step per frame
  ASSERT_NE(platform::GameObject::Find("Hammer"), nullptr);
  // The hammer hangs over its bay at the yard's west side, swinging along x across a car parked along z.
  const platform::Vector3 bay = LindmoorCity::Default().Area(2)->plotCenter + platform::Vector3(-20.0f, 0.0f, 8.0f);
  Place({bay.x, 0.5f, bay.z + 9.0f}, 180.0f);
  rt().RunFrames(60);  // settled, past the spawn protection
  auto* damage = Player()->gameObject().GetComponentInChildren<QuorvaneGames::VEXA_Damage>(true);
  ASSERT_NE(damage, nullptr);
  const float before = damage->GetOverallDamageRatio();
  platform::InputSystem& input = platform::InputSystem::Current();
  platform::Keyboard* keys = platform::Keyboard::current();
  if (keys == nullptr) keys = &input.AddDevice<platform::Keyboard>();
  input.Press((*keys)[platform::Key::W]);
  for (int frame = 0; frame < 300 && Player()->transform().position().z > bay.z + 5.0f; ++frame) rt().Frame();
  input.Release((*keys)[platform::Key::W]);
  input.Press((*keys)[platform::Key::Space]);  // the handbrake stops it in the bay
  for (int frame = 0; frame < 500 && damage->GetOverallDamageRatio() <= before; ++frame) rt().Frame();
  input.Release((*keys)[platform::Key::Space]);
  EXPECT_GT(damage->GetOverallDamageRatio(), before);
  EXPECT_LT(std::abs(Player()->transform().position().z - bay.z), 5.0f) << "hit in the bay";
}

TEST_F(CitySceneTest, TheThreeRegistryCarsDifferAndEachReachesFiftyFromAreaOne) {
  Load(false);
  auto* spawner = platform::FindObjectOfType<QuorvaneGames::VEXA_Demo>();
  ASSERT_NE(spawner, nullptr);
  for (int frame = 0; frame < 20 && spawner->IsWarmingUp(); ++frame) rt().Frame();
  ASSERT_FALSE(spawner->IsWarmingUp());
  const QuorvaneGames::LindmoorCityArea* start = LindmoorCity::Default().Area(1);
  platform::InputSystem& input = platform::InputSystem::Current();
  platform::Keyboard* keys = platform::Keyboard::current();
  if (keys == nullptr) keys = &input.AddDevice<platform::Keyboard>();
  std::vector<float> masses, topSpeeds;
  for (int index = 0; index < 3; ++index) {
    input.Release((*keys)[platform::Key::W]);
    spawner->SelectVehicle(index);
    QuorvaneGames::VEXA_CarController* car = spawner->SpawnNow();
    ASSERT_NE(car, nullptr) << index;
    ASSERT_EQ(Player(), car);
    Place(start->arrivals.front(), start->heading);
    rt().RunFrames(25);  // settle on the slot
    masses.push_back(car->Rigid()->mass());
    topSpeeds.push_back(car->gameObject().GetComponentInChildren<QuorvaneGames::VEXA_Engine>(true)->maximumSpeed);
    input.Press((*keys)[platform::Key::W]);
    float fastest = 0.0f;
    for (int frame = 0; frame < 600 && fastest < 50.0f; ++frame) {
      rt().Frame();
      fastest = std::max(fastest, car->Rigid()->velocity().magnitude() * 3.6f);
    }
    EXPECT_GE(fastest, 50.0f) << car->gameObject().name();
    EXPECT_NEAR(car->transform().position().z, start->arrivals.front().z, 2.5f) << "on the avenue";
  }
  input.Release((*keys)[platform::Key::W]);
  for (int a = 0; a < 3; ++a)
    for (int b = a + 1; b < 3; ++b) {
      EXPECT_NE(masses[a], masses[b]);
      EXPECT_NE(topSpeeds[a], topSpeeds[b]);
    }
}

// The first street furniture component of type T within 2 m of `at` on the ground.
template <class T>
T* FurnitureAt(platform::Vector3 at) {
  for (T* item : platform::FindObjectsOfType<T>()) {
    platform::Vector3 p = item->transform().position();
    p.y = at.y;
    if ((p - at).magnitude() < 2.0f) return item;
  }
  return nullptr;
}

TEST_F(CitySceneTest, ACarDrivenAlongAreaFiveAtThirtyBreaksABenchScattersAPileAndSetsAHydrantSpraying) {
  Load(false);
  auto* spawner = platform::FindObjectOfType<QuorvaneGames::VEXA_Demo>();
  ASSERT_NE(spawner, nullptr);
  for (int frame = 0; frame < 20 && spawner->IsWarmingUp(); ++frame) rt().Frame();
  const QuorvaneGames::LindmoorCityArea* area = LindmoorCity::Default().Area(5);
  ASSERT_TRUE(area->available);
  const float lane = area->arrivals.front().z;
  auto* bench = FurnitureAt<QuorvaneGames::LindmoorBreakableProp>({486.0f, 0.0f, lane});
  auto* pile = FurnitureAt<QuorvaneGames::LindmoorLooseLitter>({496.0f, 0.0f, lane});
  auto* hydrant = FurnitureAt<QuorvaneGames::LindmoorBreakableProp>({500.0f, 0.0f, lane});
  ASSERT_NE(pile, nullptr);
  ASSERT_NE(bench, nullptr);
  ASSERT_NE(hydrant, nullptr);
  EXPECT_EQ(bench->gameObject().name(), "Bench");
  EXPECT_EQ(hydrant->gameObject().name(), "Hydrant");
  QuorvaneGames::VEXA_CarController* car = Player();
  Place(area->arrivals.front(), area->heading);
  rt().RunFrames(25);
  platform::InputSystem& input = platform::InputSystem::Current();
  platform::Keyboard* keys = platform::Keyboard::current();
  if (keys == nullptr) keys = &input.AddDevice<platform::Keyboard>();
  // Throttle on below 29 km/h and off above 31, until the car is past the hydrant.
  QuorvaneGames::LindmoorHydrantSpray* spray = nullptr;
  for (int frame = 0; frame < 1200 && car->transform().position().x < 505.0f; ++frame) {
    const float kph = car->Rigid()->velocity().magnitude() * 3.6f;
    if (kph < 29.0f) input.Press((*keys)[platform::Key::W]);
    if (kph > 31.0f) input.Release((*keys)[platform::Key::W]);
    rt().Frame();
    if (spray == nullptr && hydrant->IsBroken()) spray = hydrant->GetComponent<QuorvaneGames::LindmoorPropEffects>()->LastSpray();
  }
  input.Release((*keys)[platform::Key::W]);
  EXPECT_GT(car->transform().position().x, 505.0f) << "drove along the area";
  EXPECT_TRUE(pile->HasScattered());
  EXPECT_NEAR(pile->TriggerSpeedKph(), 30.0f, 4.0f);
  EXPECT_EQ(pile->scatterParticles.get()->particleCount(), pile->EmittedCount());
  ASSERT_TRUE(bench->IsBroken());
  EXPECT_NEAR(bench->ImpactSpeed() * 3.6f, 30.0f, 5.0f);
  EXPECT_EQ(bench->ReleasedPieceCount(), 6);
  ASSERT_TRUE(hydrant->IsBroken());
  ASSERT_NE(spray, nullptr) << "the hydrant sprays";
  rt().RunFrames(10);
  EXPECT_GT(spray->System(0)->particleCount(), 0) << "the jet is up";
}

}  // namespace
}  // namespace apps_test
