// The drive-in stations on the demo car standing on flat ground: the gas
// station refuels once per step per car, the repair station and its jingle
// act on cars with a damage module only, the teleporter and the transport
// trigger move a car by its body collider, and the spike strip deflates the
// wheels whose centres lie inside it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vexa/core/VEXA.h"
#include "vexa/core/modules/VEXA_FuelTank.h"
#include "vexa/core/modules/VEXA_TrailerController.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/demo/VEXA_DemoCarBody.h"
#include "vexa/demo/VEXA_DemoTrailer.h"
#include "vexa/demo/VEXA_RepairStation.h"
#include "vexa/demo/VEXA_Teleporter.h"
#include "vexa/demo/world/LindmoorServiceAudio.h"
#include "vexa/demo/world/VEXA_GasStation.h"
#include "vexa/demo/world/VEXA_Prop.h"
#include "vexa/demo/VEXA_DemoLayers.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/platform/scene/layers.h"
#include "vexa/demo/world/VEXA_SpikeStrip.h"
#include "vexa/demo/world/VEXA_TransportOnTrigger.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "tests/support/runtime_fixture.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Quaternion;
using platform::Vector3;

constexpr float kStationStep = 0.02f;
constexpr const char* kStationCar = "StationCar";    // with a damage module, a fuel tank and three body colliders
constexpr const char* kStationBareCar = "BareCar";  // neither damage module nor fuel tank

// Reads the damage flags once a frame, after the frame's physics steps and
// their trigger callbacks, before the frame's updates consume them.
class StripFlagsWatch : public platform::RuntimeService {
 public:
  // The callback is kept for as long as the service is, so whatever it captures by reference must
  // outlive the last frame that runs.
  explicit StripFlagsWatch(std::function<void()> read) : read_(std::move(read)) {}
  void AfterFixedSteps() override { read_(); }

 private:
  std::function<void()> read_;
};

class StationTest : public platform_test::RuntimeTest {
 protected:
  StationTest() {
    platform::Time::SetFixedDeltaTime(kStationStep);
    platform::Time::SetCaptureDeltaTime(kStationStep);
    GameObject* ground = GameObject::Create("Ground");
    // The box is 1 m thick and centred at -0.5, which puts its top at y = 0. It reaches 150 m each
    // way, enough for every place the tests send a car to.
    ground->transform().SetPosition({0.0f, -0.5f, 0.0f});
    ground->AddComponent<platform::BoxCollider>()->SetSize({300.0f, 1.0f, 300.0f});
    VEXA_DemoCarOptions options;
    options.audio = options.lamps = options.tires = options.customization = false;
    // This callback fits out only the car with the damage module; the bare car is registered with
    // the same options and no additions.
    VEXA_DemoCar::Register(kStationCar, options, [](GameObject& root) {
      VEXA_DemoCarBody::AddDamage(root);
      auto* addOns = root.GetComponentInChildren<VEXA_OtherAddons>(true);
      auto* tank = GameObject::Create("FuelTank", &addOns->transform())->AddComponent<VEXA_FuelTank>();
      tank->baseLitersPerHour = tank->maxLitersPerHour = 0.0f;  // only the station changes the fuel
      // The panels cover z from -1.5 to -0.5 and from 0.5 to 1.5. They give the car several
      // colliders in one trigger, so a station that acted per collider would act more than once a
      // step.
      for (const float z : {-1.0f, 1.0f}) {
        GameObject* part = GameObject::Create("Panel", &root.transform());
        part->transform().SetLocalPosition({0.0f, 0.5f, z});
        part->AddComponent<platform::BoxCollider>()->SetSize({1.6f, 0.5f, 1.0f});
      }
    });
    VEXA_DemoCar::Register(kStationBareCar, options);
  }

  // The car is dropped from 0.5 m above the given point and gets 50 steps, 1 s, to settle. Those
  // steps run the whole world, so stations and cars made earlier go on working meanwhile.
  VEXA_CarController* Car(const char* name = kStationCar, Vector3 at = {}, Quaternion rotation = Quaternion::identity()) {
    VEXA_CarController* car = VEXA_DemoCar::Spawn(name, at + Vector3{0.0f, 0.5f, 0.0f}, rotation);
    Steps(50);  // settled on its wheels
    return car;
  }
  // The trigger collider is complete before the component is added. The object is already active,
  // so fields of T are set after it wakes, and callers set them before running the next frame.
  template <class T>
  static T* Station(const char* name, Vector3 center, Vector3 size) {
    GameObject* object = GameObject::Create(name);
    object->transform().SetPosition(center);
    auto* box = object->AddComponent<platform::BoxCollider>();
    box->SetSize(size);
    box->SetIsTrigger(true);
    return object->AddComponent<T>();
  }
  static platform::Transform* Point(Vector3 at, float heading = 0.0f) {
    GameObject* object = GameObject::Create("Point");
    object->transform().SetPositionAndRotation(at, Quaternion::Euler(0.0f, heading, 0.0f));
    return &object->transform();
  }
  // The car keeps its heading; only its place changes.
  static void Move(VEXA_CarController& car, Vector3 to) {
    VEXA::Transport(platform::Ref<VEXA_CarController>(&car), to, car.transform().rotation(), true);
  }
  // This is for cars with a fuel tank only, as the pointer is dereferenced unchecked and the bare
  // car has none.
  static VEXA_FuelTank& Tank(VEXA_CarController& car) { return *car.OtherAddonsManager()->FuelTank(); }
  void Steps(int n) { rt().RunFrames(n); }
};

TEST_F(StationTest, TheGasStationRefillsOncePerStepPerCarUpToTheCapacityAndForgetsACarThatLeft) {
  VEXA_CarController* car = Car();
  Car(kStationBareCar, {20.0f, 0.0f, 0.0f});
  VEXA_FuelTank& tank = Tank(*car);
  tank.fuelTankCapacity = 10.0f;  // litres left of 60
  auto* station = Station<VEXA_GasStation>("Gas", {0.0f, 0.5f, 0.0f}, {6.0f, 3.0f, 8.0f});
  auto* bareStation = Station<VEXA_GasStation>("Gas Bare", {20.0f, 0.5f, 0.0f}, {6.0f, 3.0f, 8.0f});
  Steps(2);
  // The station's record has one entry for the car, not one for each of its colliders.
  ASSERT_EQ(station->lastRefillTime.size(), 1u);
  // Three body colliders inside, one refill of 1 l/s × 0.02 s a step.
  for (int i = 0; i < 10; ++i) {
    const float before = tank.fuelTankCapacity;
    Steps(1);
    // Counting each of the three colliders would add 0.06 l a step instead of 0.02.
    EXPECT_NEAR(tank.fuelTankCapacity - before, 0.02f, 1e-5f);
  }
  EXPECT_TRUE(bareStation->lastRefillTime.empty());  // no fuel tank: ignored

  // The tank is filled by hand to the brim. The exact comparison after five more steps shows that
  // the refill stops at the capacity and does not creep past it.
  tank.fuelTankCapacity = tank.fuelTankCapacityDefault;
  Steps(5);
  EXPECT_EQ(tank.fuelTankCapacity, tank.fuelTankCapacityDefault);  // a full tank stays full

  // The station's box reaches 3 m to each side in x, so 60 m away the car is well outside and its
  // entry has to go.
  Move(*car, {60.0f, 0.5f, 0.0f});
  Steps(3);
  EXPECT_TRUE(station->lastRefillTime.empty());
}

TEST_F(StationTest, TheRepairStationAndItsJingleActOnCarsWithADamageModuleOnly) {
  auto* station = Station<VEXA_RepairStation>("Repair", {0.0f, 0.5f, 30.0f}, {6.0f, 3.0f, 8.0f});
  auto* source = station->gameObject().AddComponent<platform::AudioSource>();
  auto clip = std::make_unique<platform::AudioClip>();
  // Two seconds are 100 steps. From the jingle's start to the last check on it about 25 steps
  // pass, so it cannot end by itself in between.
  clip->samples.assign(44100 * 2, 0.1f);  // a 2 s jingle
  source->clip = static_cast<platform::AudioClip*>(rt().OwnRunTimeObject(std::move(clip)));
  // The source must be silent before the first car comes, or the check on the bare car would find
  // it playing.
  source->playOnAwake = false;
  source->Stop();
  auto* jingle = station->gameObject().AddComponent<LindmoorServiceAudio>();

  VEXA_CarController* bare = Car(kStationBareCar, {20.0f, 0.0f, 0.0f});
  Move(*bare, {0.0f, 0.4f, 30.0f});
  Steps(3);
  EXPECT_FALSE(source->isPlaying());  // no damage module: no jingle
  // The bare car leaves the station, so what follows is caused by the damaged car alone.
  Move(*bare, {20.0f, 0.4f, 0.0f});

  VEXA_CarController* car = Car();
  VEXA_Damage* damage = car->Damage().get();
  ASSERT_NE(damage, nullptr);
  damage->MarkDamaged();
  ASSERT_FALSE(VEXA::IsRepaired(platform::Ref<VEXA_CarController>(car)));
  Move(*car, {0.0f, 0.4f, 30.0f});
  Steps(1);
  // After one step the repair may be still pending or already done, depending on when in the frame
  // the request is taken up. Either shows that the station has asked for it.
  EXPECT_TRUE(damage->repairNow || VEXA::IsRepaired(platform::Ref<VEXA_CarController>(car)));
  EXPECT_TRUE(source->isPlaying());
  Steps(20);
  EXPECT_TRUE(VEXA::IsRepaired(platform::Ref<VEXA_CarController>(car)));

  // Out and in again while it plays: it goes on, not restarted.
  Move(*car, {0.0f, 0.4f, 0.0f});
  Steps(2);
  const float played = source->time();
  Move(*car, {0.0f, 0.4f, 30.0f});
  Steps(2);
  EXPECT_TRUE(source->isPlaying());
  // By now about 0.44 s have played. A restart on re-entry would leave the source at no more than
  // 0.04 s.
  EXPECT_GE(source->time(), played);

  // Disabling the jingle has to silence the source in the middle of the clip.
  jingle->SetEnabled(false);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(StationTest, TheTeleporterMovesACarByItsBodyColliderToTheSpawnPointAtRest) {
  VEXA_CarController* car = Car();
  // A sensor of the car reaching 12 m ahead, inside the teleporter's volume.
  GameObject* sensor = GameObject::Create("Sensor", &car->transform());
  // The sensor's sphere spans 11 to 13 m ahead of the car and the gate 10.5 to 13.5 m, so the two
  // overlap from the first step. A gate that accepted any collider of the car would move it at
  // once.
  sensor->transform().SetLocalPosition({0.0f, 0.5f, 12.0f});
  auto* sphere = sensor->AddComponent<platform::SphereCollider>();
  sphere->SetRadius(1.0f);
  sphere->SetIsTrigger(true);
  auto* gate = Station<VEXA_Teleporter>("Teleporter", {0.0f, 0.5f, 12.0f}, {3.0f, 3.0f, 3.0f});
  const Vector3 target{-40.0f, 0.5f, 40.0f};
  gate->spawnPoint = platform::Ref<platform::Transform>(Point(target, 90.0f));
  const Vector3 before = car->transform().position();
  Steps(5);
  EXPECT_LT(Vector3::Distance(car->transform().position(), before), 0.05f);  // the sensor changes nothing

  car->Rigid()->SetVelocity({0.0f, 0.0f, 3.0f});
  // The gate now spans 2 to 5 m ahead of the car's origin and the sensor lies beyond it, so only
  // the body can set it off. At 3 m/s the car closes in by 0.06 m a step.
  gate->transform().SetPosition(before + Vector3{0.0f, 0.0f, 3.5f});
  Steps(1);
  // The loop ends as soon as the car has arrived, so the speed is read before gravity can build it
  // up. One step of gravity gives 9.81 × 0.02, about 0.2 m/s, under the limit of 0.25.
  for (int i = 0; i < 5 && Vector3::Distance(car->transform().position(), target) > 1.0f; ++i) Steps(1);
  EXPECT_LT(Vector3::Distance(car->transform().position(), target), 0.1f);
  EXPECT_LT(car->Rigid()->velocity().magnitude(), 0.25f);  // one step of gravity at most
  EXPECT_LT(Quaternion::Angle(car->transform().rotation(), Quaternion::Euler(0.0f, 90.0f, 0.0f)), 1.0f);
}

TEST_F(StationTest, TheTransportTriggerKeepsHeadingOrSpeedWhenAskedAndTakesTheTrailerAlong) {
  struct Case {
    const char* name;
    bool resetRotation, resetVelocity;
  };
  const Case cases[] = {{"keep both", false, false}, {"reset both", true, true}};
  float x = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Quaternion heading = Quaternion::Euler(0.0f, 30.0f, 0.0f);
    VEXA_CarController* car = Car(kStationCar, {x, 0.0f, -60.0f}, heading);
    VEXA_DemoTrailer::Register("StationTrailer");
    // The trailer is placed 5.15 m behind the car along its heading. At 30 degrees that offset is
    // about (-2.58, 0, -4.46), so both stand in line when they are coupled.
    VEXA_TrailerController* trailer = VEXA_DemoTrailer::Spawn(
        "StationTrailer", car->transform().position() + heading * Vector3{0.0f, 0.0f, -5.15f}, heading);
    Steps(2);  // started
    trailer->timer = 0.0f;
    trailer->AttachTrailer(car);
    Steps(10);
    ASSERT_EQ(car->ConnectedTrailer(), trailer);
    // The gap is measured after ten coupled steps, once the hitch has settled, and serves as the
    // reference after the move.
    const float gap = Vector3::Distance(car->transform().position(), trailer->transform().position());

    // The trigger is created around the standing car. Its target and flags are set before the next
    // frame, so the first callback already sees them.
    auto* transport = Station<VEXA_TransportOnTrigger>("Transport", car->transform().position(), {2.0f, 3.0f, 2.0f});
    const Vector3 target{x, 0.45f, 80.0f};
    transport->transportToHere = platform::Ref<platform::Transform>(Point(target, -90.0f));
    transport->resetRotation = c.resetRotation;
    transport->resetVelocity = c.resetVelocity;
    const Vector3 velocity = car->transform().forward() * 5.0f;
    car->Rigid()->SetVelocity(velocity);
    // The trailer gets the same velocity as the car, so the hitch does not pull on either and
    // spoil the speed check.
    trailer->Rigid()->SetVelocity(velocity);
    Steps(2);
    // At 5 m/s the car may roll on by up to 0.2 m in the two steps, which the tolerance of 0.5 m
    // covers.
    EXPECT_LT(Vector3::Distance(car->transform().position(), target), 0.5f);
    const Quaternion expected = c.resetRotation ? Quaternion::Euler(0.0f, -90.0f, 0.0f) : heading;
    EXPECT_LT(Quaternion::Angle(car->transform().rotation(), expected), 2.0f);
    EXPECT_NEAR(car->Rigid()->velocity().magnitude(), c.resetVelocity ? 0.0f : 5.0f, 0.5f);
    // The car has jumped about 140 m, so the gap can only be unchanged if the trailer came along.
    EXPECT_NEAR(Vector3::Distance(car->transform().position(), trailer->transform().position()), gap, 0.1f);
    // The next pair starts 40 m to the side, clear of the car, trailer and trigger left from this
    // case.
    x += 40.0f;
  }
}

TEST_F(StationTest, TheSpikeStripDeflatesOnlyWheelsWhoseCentresLieInsideAndHoldsTheRepairOffMeanwhile) {
  VEXA_CarController* car = Car();
  const auto& wheels = car->AllWheelColliders();
  ASSERT_EQ(wheels.size(), 4u);
  const float frontZ = wheels[0]->transform().position().z;
  const float radius = 0.33f;
  // Touching: the box begins just ahead of the front wheels' centres, within the tyres.
  auto* strip = Station<VEXA_SpikeStrip>("Spikes", {0.0f, 0.3f, frontZ + 0.1f + radius * 0.5f}, {4.0f, 1.2f, 0.2f});
  Steps(5);
  for (const auto& w : wheels) EXPECT_FALSE(w->deflated);

  // Now the box lies 0.1 m to either side of the front centres, and its 4 m width takes in both
  // front wheels. The rear pair stays outside.
  strip->transform().SetPosition({0.0f, 0.3f, frontZ});
  VEXA_Damage* damage = car->Damage().get();
  int stepsOnStrip = 0, flagged = 0;
  bool watching = true;
  // The callback reads locals of this test by reference and stays installed to its end; watching
  // turns the counting off once the car has left the strip.
  rt().AddService<StripFlagsWatch>([&] {
    if (!watching) return;
    ++stepsOnStrip;
    // All three flags must agree at the same moment: deformation under way, not yet finished, and
    // the repair requested before the step cleared again.
    if (damage->deformingNow && !damage->deformed && !damage->repairNow) ++flagged;
  });
  for (int i = 0; i < 5; ++i) {
    VEXA::Repair(platform::Ref<VEXA_CarController>(car));  // asked for, and held off by the strip
    Steps(1);
  }
  // Five frames must give five readings; otherwise the count of flagged steps below would prove
  // less than it seems.
  EXPECT_EQ(stepsOnStrip, 5);
  EXPECT_EQ(flagged, 5);
  EXPECT_FALSE(VEXA::IsRepaired(platform::Ref<VEXA_CarController>(car)));
  EXPECT_TRUE(wheels[0]->deflated);
  EXPECT_TRUE(wheels[1]->deflated);
  EXPECT_FALSE(wheels[2]->deflated);
  EXPECT_FALSE(wheels[3]->deflated);

  Move(*car, {30.0f, 0.4f, 0.0f});
  Steps(2);
  watching = false;
  // The same request that the strip held off now goes through, and the repair also inflates the
  // wheels again.
  VEXA::Repair(platform::Ref<VEXA_CarController>(car));
  Steps(30);
  EXPECT_TRUE(VEXA::IsRepaired(platform::Ref<VEXA_CarController>(car)));
  EXPECT_FALSE(wheels[0]->deflated);
}

TEST_F(StationTest, APropWakesOnItsLayerAsleepWithEveryColliderExcludingTheWheelLayer) {
  // The layers have to be set up before the names are looked up; the asserts below stop the test
  // if either is unknown.
  VEXA_DemoLayers::Apply();
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  ASSERT_NE(settings, nullptr);
  const int wheelLayer = platform::LayerMask::NameToLayer(settings->VEXAWheelColliderLayer);
  const int propLayer = platform::LayerMask::NameToLayer(settings->VEXAPropLayer);
  ASSERT_GE(wheelLayer, 0);
  ASSERT_GE(propLayer, 0);
  GameObject* cone = GameObject::Create("Cone");
  // The cone is put together while inactive, so the prop wakes once and finds all of its colliders
  // in place.
  cone->SetActive(false);
  cone->transform().SetPosition({0.0f, 0.4f, 10.0f});
  cone->AddComponent<platform::BoxCollider>()->SetSize({0.4f, 0.8f, 0.4f});
  cone->AddComponent<platform::Rigidbody>()->SetMass(5.0f);
  GameObject* base = GameObject::Create("Base", &cone->transform());
  base->SetActive(false);  // inactive below: excluded as well
  auto* baseCollider = base->AddComponent<platform::BoxCollider>();
  cone->AddComponent<VEXA_Prop>();
  cone->SetActive(true);
  EXPECT_EQ(cone->layer(), propLayer);
  EXPECT_TRUE(cone->GetComponent<platform::Rigidbody>()->IsSleeping());
  EXPECT_TRUE(cone->GetComponent<platform::BoxCollider>()->excludeLayers().Contains(wheelLayer));
  EXPECT_TRUE(baseCollider->excludeLayers().Contains(wheelLayer));

  struct Case {
    const char* name;
    float impulse, destroyAfter;
    bool removed;
  };
  // The limit of 100 N·s is inclusive: 99 leaves the prop, 100 removes it. A delay of 0 means that
  // it is kept, even after a hit of 500.
  const Case cases[] = {{"99 N·s", 99.0f, 3.0f, false}, {"100 N·s", 100.0f, 3.0f, true}, {"kept", 500.0f, 0.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* bin = GameObject::Create("Bin");
    bin->AddComponent<platform::BoxCollider>();
    auto* p = bin->AddComponent<VEXA_Prop>();
    p->destroyAfterCollision = c.destroyAfter;
    // The reference reads as null once the object is destroyed, where a plain pointer would
    // dangle.
    const platform::Ref<GameObject> held(bin);
    p->Hit(c.impulse);
    Steps(145);  // 2.9 s
    EXPECT_NE(held.get(), nullptr);
    // The removal is due at 3 s. The prop is still there after 145 steps, 2.9 s, and must be gone
    // after ten more, 3.1 s.
    Steps(10);
    EXPECT_EQ(held.get() == nullptr, c.removed);
  }
}

}  // namespace
