/*
 * Builds the city's drivable test areas as scene objects: plain boxes for the look, trigger
 * volumes, and machines made of bodies and joints, with the vehicle and sound components attached.
 * AddCityTestAreas first fills an AreaKit with paints and renders one set of sounds, then hands
 * both by const reference to a builder per area. Each builder takes its position from
 * LindmoorCity::Default() and creates its objects in world coordinates through the small helpers
 * at the top. The builders do not read each other's objects, but the teleporter and the cliff's
 * recovery both send a car to area 8's last arrival slot. After the build only CityRecoveryLog
 * runs code from here, once per physics step.
 */
#include "apps/vexa-demo/city_areas.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "apps/vexa-demo/area_sounds.h"
#include "apps/vexa-demo/city_lights.h"
#include "apps/vexa-demo/city_street_furniture.h"
#include "apps/vexa-demo/city_tunnel.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_RepairStation.h"
#include "vexa/demo/VEXA_Teleporter.h"
#include "vexa/demo/city/LindmoorCity.h"
#include "vexa/demo/world/LindmoorRailShuttle.h"
#include "vexa/demo/world/LindmoorServiceAudio.h"
#include "vexa/demo/world/LindmoorVehicleRecovery.h"
#include "vexa/demo/world/VEXA_CrashMachines.h"
#include "vexa/demo/world/VEXA_DamageYardAudio.h"
#include "vexa/demo/world/VEXA_DamageYardLinearDrive.h"
#include "vexa/demo/world/VEXA_GasStation.h"
#include "vexa/demo/world/VEXA_Prop.h"
#include "vexa/demo/world/VEXA_SpikeStrip.h"
#include "vexa/demo/world/VEXA_TransportOnTrigger.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/physics/configurable_joint.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace demo_app {

using platform::Color;
using platform::GameObject;
using platform::Quaternion;
using platform::Vector3;
using QuorvaneGames::LindmoorCity;

namespace {

// The areas' sounds. Loops use partials of whole cycles per loop length so they join without a click.
struct AreaSounds {
  platform::AudioClip* motor = nullptr;    // machine motor loop
  platform::AudioClip* impact = nullptr;   // metal accent
  platform::AudioClip* jingle = nullptr;   // the repair bay's three rising notes
  platform::AudioClip* horn = nullptr;     // the train's two-tone horn
  platform::AudioClip* bell = nullptr;     // a crossing bell, one stroke per loop
  platform::AudioClip* rolling = nullptr;  // the train's rumble loop
};

// Renders the clips once so that all areas can share the pointers. Each function gets the time in
// seconds and an integer for the noise, and returns the sample value.
AreaSounds MakeAreaSounds() {
  AreaSounds s;
  s.motor = AreaSound("Area_MachineMotor", 1.0f, [](float t, int) {
    // 55, 110 and 330 Hz all fit whole cycles into the 1 s clip. The three weights add up to 0.65,
    // so the sum cannot clip at 1.
    return 0.35f * std::sin(2.0f * kAreaPi * 55.0f * t) + 0.2f * std::sin(2.0f * kAreaPi * 110.0f * t) +
           0.1f * std::sin(2.0f * kAreaPi * 330.0f * t);
  });
  s.impact = AreaSound("Area_MetalImpact", 0.6f, [](float t, int i) {
    // The two partials are not in a whole-number ratio, which makes the ring sound like struck
    // metal instead of a musical note.
    const float ring = std::sin(2.0f * kAreaPi * 420.0f * t) + 0.6f * std::sin(2.0f * kAreaPi * 1130.0f * t);
    // The noise is damped by both exponentials, so it falls as exp(-47 t) and is gone within about
    // 0.1 s, leaving the ring. At the clip's end the ring is down to exp(-4.2), about 1.5 percent,
    // so stopping there is not heard as a cut.
    return std::exp(-7.0f * t) * (0.45f * ring + 0.5f * std::exp(-40.0f * t) * AreaNoise(i));
  });
  s.jingle = AreaSound("Area_RepairJingle", 0.9f, [](float t, int) {
    const float notes[3] = {523.25f, 659.25f, 783.99f};
    // Each note lasts 0.3 s. At t = 0.65 n is 2 and local is 0.05, so the third note has just been
    // struck.
    const int n = static_cast<int>(t / 0.3f);
    const float local = t - static_cast<float>(n) * 0.3f;
    // The decay uses local so that it restarts with each note. The index is clamped because t /
    // 0.3 can round up to 3 at the very end of the 0.9 s clip, which would read past the table.
    return 0.5f * std::exp(-5.0f * local) * std::sin(2.0f * kAreaPi * notes[n < 3 ? n : 2] * t);
  });
  s.horn = AreaSound("Area_TrainHorn", 1.4f, [](float t, int) {
    // Fades in over 0.05 s and out over the last 0.1 s to avoid clicks. The 1.4 must equal the
    // clip length passed above, or the fade would end early or be cut off.
    const float envelope = std::fmin(1.0f, t * 20.0f) * std::fmin(1.0f, (1.4f - t) * 10.0f);
    return envelope * (0.3f * std::sin(2.0f * kAreaPi * 311.0f * t) + 0.3f * std::sin(2.0f * kAreaPi * 370.0f * t));
  });
  s.bell = AreaSound("Area_CrossingBell", 0.5f, [](float t, int) {
    // The clip is looped, so its 0.5 s length sets two strokes a second. Both partials close on
    // whole cycles (600 and 1300), and the stroke has decayed to about 1 percent when the next one
    // begins.
    return 0.5f * std::exp(-9.0f * t) * (std::sin(2.0f * kAreaPi * 1200.0f * t) + 0.5f * std::sin(2.0f * kAreaPi * 2600.0f * t));
  });
  s.rolling = AreaSound("Area_TrainRolling", 1.0f, [](float t, int i) {
    // Low noise with the wheels' beat on the rail joints (twice per loop).
    const float beat = 0.6f + 0.4f * std::cos(2.0f * kAreaPi * 2.0f * t);
    // The integer division repeats each noise value for six samples, which takes the hiss out and
    // leaves a rumble. The 40 Hz tone and the 2 Hz beat both close on the 1 s loop.
    return beat * (0.25f * AreaNoise(i / 6) + 0.2f * std::sin(2.0f * kAreaPi * 40.0f * t));
  });
  return s;
}

// What the areas are drawn with: the city's surfaces and a few paints of their own.
struct AreaKit {
  // Not owned. The kit lives only as long as the AddCityTestAreas call, so nothing that stays in
  // the scene may keep a pointer to it.
  DemoContent* content = nullptr;
  CityAreaLooks looks;
  platform::Material* yellow = nullptr;
  platform::Material* red = nullptr;
  platform::Material* dark = nullptr;
  platform::Material* glow = nullptr;  // the teleporter pad, always glowing
  platform::Material* wood = nullptr;
  // Only raises lamp intensity here: floodlights from 1 to 3 and the cliff's edge lamps from 0.6
  // to 2.
  bool night = false;
};

// Places a box by its centre, so one standing on the ground needs half its height as y: the 1.6 m
// pump sits at 0.8. The size becomes the object's scale, which is why the machines with joints do
// not use this helper. Without solid the box is only drawn and cars pass through it.
GameObject* AreaBox(const AreaKit& kit, const char* name, platform::Material* m, Vector3 at, Vector3 size,
                    bool solid, float yaw = 0.0f) {
  GameObject* go = AddShape(name, kit.content->box.get(), m, at, {0.0f, yaw, 0.0f}, size);
  if (solid) go->AddComponent<platform::BoxCollider>();
  return go;
}

// A trigger volume on its own object.
GameObject* AreaTrigger(const char* name, Vector3 at, Vector3 size) {
  // The size goes on the collider and the object stays unscaled. Callers add the component that
  // reacts to the trigger to this same object.
  GameObject* go = GameObject::Create(name);
  go->transform().SetPosition(at);
  auto* box = go->AddComponent<platform::BoxCollider>();
  box->SetSize(size);
  box->SetIsTrigger(true);
  return go;
}

// The position is local to the given object. Area builders pass a root left at the origin, so plot
// coordinates work unchanged; moving a root would shift its lights away from the boxes, which are
// not its children.
platform::Light* AreaLight(GameObject& on, Vector3 local, Color color, float range, float intensity) {
  GameObject* go = GameObject::Create("Area light", &on.transform());
  go->transform().SetLocalPosition(local);
  auto* light = go->AddComponent<platform::Light>();
  light->SetType(platform::LightType::Point);
  light->SetColor(color);
  light->SetRange(range);
  light->SetIntensity(intensity);
  return light;
}

// 01: gas station, repair bay, teleporter, transport trigger, spike strip and props,
// all on the plot north of the avenue, off the lane a car started on the first slot drives along.
void AddServiceStations(const AreaKit& kit, const AreaSounds& sounds) {
  const LindmoorCity& city = LindmoorCity::Default();
  const Vector3 plot = city.Area(1)->plotCenter;  // (-330, 0, 45)
  GameObject* root = GameObject::Create("Area 01 Service stations");

  // Gas station: pumps under a canopy lit from below its roof.
  const Vector3 gas = plot + Vector3(-18.0f, 0.0f, -5.0f);
  // The pumps' inner faces are 3.6 m apart, which leaves a lane for a car between them.
  for (int side = -1; side <= 1; side += 2) {
    AreaBox(kit, "Pump", kit.red, gas + Vector3(side * 2.2f, 0.8f, 0.0f), {0.8f, 1.6f, 0.6f}, true);
    AreaBox(kit, "Canopy post", kit.looks.metal, gas + Vector3(side * 4.5f, 2.5f, 0.0f), {0.3f, 5.0f, 0.3f}, true);
  }
  // Spans 5.0 to 5.3 m, resting on the 5 m posts. The light at 4.8 m hangs just below it, so the
  // roof does not block it from the pumps.
  GameObject* canopy = AreaBox(kit, "Canopy", kit.looks.metal, gas + Vector3(0.0f, 5.15f, 0.0f), {11.0f, 0.3f, 9.0f}, false);
  AreaLight(*root, gas + Vector3(0.0f, 4.8f, 0.0f), Color(1.0f, 0.95f, 0.85f), 10.0f, 2.5f);
  (void)canopy;
  // Centred 1 m up with a height of 2 m, so the volume starts at the ground. The other service
  // triggers use the same pair of numbers.
  GameObject* gasTrigger = AreaTrigger("VEXA_GasStation", gas + Vector3(0.0f, 1.0f, 0.0f), {8.0f, 2.0f, 8.0f});
  gasTrigger->AddComponent<QuorvaneGames::VEXA_GasStation>();

  // Repair bay: three walls, the trigger on its floor and the jingle.
  const Vector3 bay = plot + Vector3(0.0f, 0.0f, -5.0f);
  // The walls close both x sides and the +z end. The bay stays open towards -z, the avenue's side,
  // and the sign's lower edge at 3 m leaves room to drive in beneath it.
  AreaBox(kit, "Bay wall", kit.looks.paving, bay + Vector3(-3.5f, 1.5f, 0.0f), {0.3f, 3.0f, 7.0f}, true);
  AreaBox(kit, "Bay wall", kit.looks.paving, bay + Vector3(3.5f, 1.5f, 0.0f), {0.3f, 3.0f, 7.0f}, true);
  AreaBox(kit, "Bay wall", kit.looks.paving, bay + Vector3(0.0f, 1.5f, 3.5f), {7.0f, 3.0f, 0.3f}, true);
  AreaBox(kit, "Bay sign", kit.yellow, bay + Vector3(0.0f, 3.3f, -3.4f), {6.0f, 0.6f, 0.1f}, false);
  GameObject* repair = AreaTrigger("VEXA_RepairStation", bay + Vector3(0.0f, 1.0f, 0.0f), {6.0f, 2.0f, 6.0f});
  repair->AddComponent<QuorvaneGames::VEXA_RepairStation>();
  auto* jingle = repair->AddComponent<platform::AudioSource>();
  // The source is silenced before it is given a clip, so the jingle is not heard when the scene
  // starts.
  jingle->playOnAwake = false;
  jingle->Stop();
  jingle->clip = sounds.jingle;
  jingle->spatialBlend = 1.0f;
  jingle->minDistance = 4.0f;
  jingle->maxDistance = 60.0f;
  // Added last, when the object already carries the repair station and the configured audio
  // source.
  repair->AddComponent<QuorvaneGames::LindmoorServiceAudio>();

  // Teleporter pad: glows, sends the car to the cliff road.
  const Vector3 pad = plot + Vector3(18.0f, 0.0f, -5.0f);
  AreaBox(kit, "Teleporter pad", kit.glow, pad + Vector3(0.0f, 0.03f, 0.0f), {5.0f, 0.06f, 5.0f}, false);
  AreaLight(*root, pad + Vector3(0.0f, 1.0f, 0.0f), Color(0.4f, 0.7f, 1.0f), 8.0f, 2.0f);
  // The last arrival slot is used with the area's heading, so the car comes out facing along the
  // road. The area must have at least one arrival, since back() on an empty list is undefined.
  const QuorvaneGames::LindmoorCityArea* cliff = city.Area(8);
  GameObject* target = GameObject::Create("Teleporter target", &root->transform());
  target->transform().SetPositionAndRotation(cliff->arrivals.back(), Quaternion::Euler(0.0f, cliff->heading, 0.0f));
  GameObject* teleporter = AreaTrigger("VEXA_Teleporter", pad + Vector3(0.0f, 1.0f, 0.0f), {4.0f, 2.0f, 4.0f});
  teleporter->AddComponent<QuorvaneGames::VEXA_Teleporter>()->spawnPoint =
      platform::Ref<platform::Transform>(&target->transform());

  // Transport trigger at the plot's back: back to the area's second arrival slot, heading kept.
  const Vector3 gate = plot + Vector3(-18.0f, 0.0f, 15.0f);
  AreaBox(kit, "Transport mark", kit.yellow, gate + Vector3(0.0f, 0.02f, 0.0f), {5.0f, 0.04f, 1.0f}, false);
  GameObject* back = GameObject::Create("Transport target", &root->transform());
  back->transform().SetPositionAndRotation(city.Area(1)->arrivals.back(), Quaternion::Euler(0.0f, city.Area(1)->heading, 0.0f));
  GameObject* transport = AreaTrigger("VEXA_TransportOnTrigger", gate + Vector3(0.0f, 1.0f, 0.0f), {5.0f, 2.0f, 1.0f});
  transport->AddComponent<QuorvaneGames::VEXA_TransportOnTrigger>()->transportToHere =
      platform::Ref<platform::Transform>(&back->transform());

  // Spike strip across the plot's lane: its box reaches 1 m up so the wheel centres lie inside.
  const Vector3 spikes = plot + Vector3(0.0f, 0.0f, 12.0f);
  AreaBox(kit, "Spike strip", kit.dark, spikes + Vector3(0.0f, 0.04f, 0.0f), {0.5f, 0.08f, 4.0f}, false);
  GameObject* strip = GameObject::Create("VEXA_SpikeStrip");
  strip->transform().SetPosition(spikes + Vector3(0.0f, 0.5f, 0.0f));
  // The collider is a separate unscaled object because the drawn strip is only 0.08 m high. The
  // component gets it through col.
  auto* stripBox = strip->AddComponent<platform::BoxCollider>();
  stripBox->SetSize({0.5f, 1.0f, 4.0f});
  strip->AddComponent<QuorvaneGames::VEXA_SpikeStrip>()->col = platform::Ref<platform::BoxCollider>(stripBox);

  // Loose props: cones and bins.
  for (int i = 0; i < 6; ++i) {
    // Even i gives a cone and odd i a bin, 4 m apart from x -12 to +8 on the plot. The heights
    // 0.35 and 0.5 are half of each prop's size, so they start resting on the ground and not
    // inside it.
    const bool cone = i % 2 == 0;
    const Vector3 at = plot + Vector3(-12.0f + 4.0f * static_cast<float>(i), cone ? 0.35f : 0.5f, 20.0f);
    GameObject* prop = AreaBox(kit, cone ? "Cone" : "Bin", cone ? kit.red : kit.looks.metal, at,
                               cone ? Vector3(0.4f, 0.7f, 0.4f) : Vector3(0.6f, 1.0f, 0.6f), true);
    prop->AddComponent<platform::Rigidbody>()->SetMass(cone ? 4.0f : 15.0f);
    prop->AddComponent<QuorvaneGames::VEXA_Prop>();
  }
}

// A hinged machine body: a dynamic box on a configurable joint that the machine ties to its hinge at start.
// The object is unscaled (its box collider and a child shape carry the size) so joint anchors are in metres.
GameObject* YardMachineBody(const AreaKit& kit, const char* name, Vector3 at, Vector3 size, float mass) {
  GameObject* go = GameObject::Create(name);
  go->transform().SetPosition(at);
  go->AddComponent<platform::BoxCollider>()->SetSize(size);
  // SetParent with false keeps the shape's local pose at zero, which centres it on the machine
  // although the machine has already been moved to its place.
  AddShape("Machine shape", kit.content->box.get(), kit.yellow, {}, {}, size)->transform().SetParent(&go->transform(), false);
  auto* body = go->AddComponent<platform::Rigidbody>();
  body->SetMass(mass);
  // Speculative contacts keep a fast machine from passing through a car between two physics steps.
  body->SetCollisionDetectionMode(platform::CollisionDetectionMode::ContinuousSpeculative);
  return go;
}

// With swing the body can only turn about the axis. Without it, rotation is locked and only the
// joint's own Y translation is open, within a linear limit that the caller has to set. The anchor
// is in the machine's local metres.
platform::ConfigurableJoint* YardHinge(GameObject& machine, Vector3 localAnchor, Vector3 axis, bool swing) {
  auto* joint = machine.AddComponent<platform::ConfigurableJoint>();
  joint->SetAnchor(localAnchor);
  joint->SetAxis(axis);
  joint->SetXMotion(platform::ConfigurableJointMotion::Locked);
  joint->SetYMotion(swing ? platform::ConfigurableJointMotion::Locked : platform::ConfigurableJointMotion::Limited);
  joint->SetZMotion(platform::ConfigurableJointMotion::Locked);
  joint->SetAngularXMotion(swing ? platform::ConfigurableJointMotion::Free : platform::ConfigurableJointMotion::Locked);
  joint->SetAngularYMotion(platform::ConfigurableJointMotion::Locked);
  joint->SetAngularZMotion(platform::ConfigurableJointMotion::Locked);
  return joint;
}

// The machines share the two clips and differ in these settings: rotating is true for the hammer
// and drum, which turn, and false for the press and piston, which slide. The reference speed is
// chosen to suit each machine's motion.
void YardAudio(GameObject& machine, const AreaSounds& sounds, bool rotating, float referenceSpeed) {
  auto* audio = machine.AddComponent<QuorvaneGames::VEXA_DamageYardAudio>();
  audio->motorClip = sounds.motor;
  audio->impactClip = sounds.impact;
  audio->rotating = rotating;
  audio->referenceSpeed = referenceSpeed;
}

// 02: a concrete yard under floodlights; hammer, press, shredder and a piston striking a bay.
void AddDamageYard(const AreaKit& kit, const AreaSounds& sounds) {
  const Vector3 plot = LindmoorCity::Default().Area(2)->plotCenter;  // (-430, 0, -45)
  GameObject* root = GameObject::Create("Area 02 Damage yard");
  for (int i = 0; i < 4; ++i) {
    // i walks the corners in pairs: 0 and 1 are at x -30, 2 and 3 at x +30, with z alternating
    // between -20 and +20.
    const Vector3 foot = plot + Vector3(i < 2 ? -30.0f : 30.0f, 0.0f, i % 2 == 0 ? -20.0f : 20.0f);
    AreaBox(kit, "Floodlight mast", kit.looks.metal, foot + Vector3(0.0f, 5.0f, 0.0f), {0.3f, 10.0f, 0.3f}, true);
    AreaBox(kit, "Floodlight", kit.looks.lampHead, foot + Vector3(0.0f, 10.1f, 0.0f), {1.2f, 0.3f, 0.6f}, false);
    AreaLight(*root, foot + Vector3(0.0f, 9.5f, 0.0f), Color(1.0f, 0.97f, 0.9f), 30.0f, kit.night ? 3.0f : 1.0f);
  }

  // Hammer: a heavy head on an arm, hung from a gantry, swinging across its bay (a car parks in it along z).
  const Vector3 hammerBay = QuorvaneGames::LindmoorCity::Default().Area(2)->plotCenter + Vector3(-20.0f, 0.0f, 8.0f);
  for (int side = -1; side <= 1; side += 2)
    AreaBox(kit, "Gantry leg", kit.looks.metal, hammerBay + Vector3(side * 6.8f, 3.6f, 0.0f), {0.5f, 7.2f, 0.5f}, true);
  // The legs' outer faces lie 7.05 m from the middle, so 14.1 m ends flush with them. Its
  // underside is at 7.2 m, on top of the legs.
  AreaBox(kit, "Gantry beam", kit.looks.metal, hammerBay + Vector3(0.0f, 7.4f, 0.0f), {14.1f, 0.4f, 0.6f}, false);
  // The head's centre starts at 1.2 m, which leaves 0.6 m of air below it at the lowest point of
  // the swing.
  GameObject* hammer = YardMachineBody(kit, "Hammer", hammerBay + Vector3(0.0f, 1.2f, 0.0f), {1.2f, 1.2f, 1.2f}, 800.0f);
  AddShape("Hammer arm", kit.content->box.get(), kit.looks.metal, {}, {}, {0.15f, 5.2f, 0.15f})
      ->transform().SetParent(&hammer->transform(), false);
  // The 5.2 m arm centred 3.2 m up reaches from 0.6, the top of the head, to 5.8, the hinge
  // anchor. A change to the head or anchor has to move it too.
  hammer->transform().Find("Hammer arm")->SetLocalPosition({0.0f, 3.2f, 0.0f});
  GameObject* hingeAt = GameObject::Create("Hinge Point", &root->transform());
  hingeAt->transform().SetPosition(hammerBay + Vector3(0.0f, 7.0f, 0.0f));
  // The anchor is 5.8 m above the head's centre: 1.2 + 5.8 = 7.0, the height of Hinge Point. The
  // two must agree, or the joint would pull the hammer away from its start position.
  platform::ConfigurableJoint* hammerHinge = YardHinge(*hammer, {0.0f, 5.8f, 0.0f}, {0.0f, 0.0f, 1.0f}, true);
  // Replaces the free rotation set by YardHinge, since the limits below act only on limited
  // motion. At 75 degrees the head reaches about 6.3 m sideways and the legs begin at 6.55, so a
  // larger angle or a longer arm could hit the gantry.
  hammerHinge->SetAngularXMotion(platform::ConfigurableJointMotion::Limited);
  hammerHinge->SetLowAngularXLimit(platform::SoftJointLimit{-75.0f, 0.2f, 0.0f});
  hammerHinge->SetHighAngularXLimit(platform::SoftJointLimit{75.0f, 0.2f, 0.0f});
  auto* swing = hammer->AddComponent<QuorvaneGames::VEXA_CrashHammer>();
  swing->hingePoint = platform::Ref<platform::Transform>(&hingeAt->transform());
  // Driven a little below the pendulum's own rate (about 1.3 rad/s) it swings hard; the joint stops it at 75 degrees.
  swing->torque = {8.0f, 0.0f, 0.0f};
  swing->length = 1.0f;
  // The pendulum's rate follows from the 5.8 m arm, sqrt(9.81 / 5.8) = 1.3. If the arm's length
  // changes, this value has to be chosen again.
  swing->speed = 1.0f;
  YardAudio(*hammer, sounds, true, 2.0f);

  // Press: a plate pumping up and down over its bay.
  const Vector3 pressBay = plot + Vector3(0.0f, 0.0f, 8.0f);
  GameObject* press = YardMachineBody(kit, "Press", pressBay + Vector3(0.0f, 3.0f, 0.0f), {3.0f, 0.5f, 5.0f}, 2000.0f);
  // Anchored at the plate's centre. The limit allows 1.5 m of travel to either side of the start
  // position.
  YardHinge(*press, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, false)
      ->SetLinearLimit(platform::SoftJointLimit{1.5f, 0.0f, 0.0f});
  auto* pump = press->AddComponent<QuorvaneGames::VEXA_CrashPress>();
  pump->length = 12.0f;
  pump->speed = 1.2f;
  YardAudio(*press, sounds, false, 2.0f);
  // The posts' inner faces are 1.7 m from the middle and the plate reaches 1.5, so it moves
  // between them without touching.
  for (int sx = -1; sx <= 1; sx += 2)
    AreaBox(kit, "Press frame", kit.looks.metal, pressBay + Vector3(sx * 1.9f, 2.5f, 0.0f), {0.4f, 5.0f, 0.4f}, true);

  // Shredder: a drum spinning about x at the yard's back.
  const Vector3 shredderAt = plot + Vector3(20.0f, 1.0f, 8.0f);
  GameObject* drum = YardMachineBody(kit, "Shredder", shredderAt, {4.0f, 1.6f, 1.6f}, 1500.0f);
  // Anchored at the drum's centre with the axis along its length, so it spins in place. Unlike the
  // hammer it keeps the free rotation and can turn without end.
  YardHinge(*drum, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, true);
  drum->GetComponent<platform::Rigidbody>()->SetUseGravity(false);
  auto* spin = drum->AddComponent<QuorvaneGames::VEXA_CrashShredder>();
  // Must match the hinge axis, the only direction the joint lets the drum turn.
  spin->direction = {1.0f, 0.0f, 0.0f};
  spin->force = 3.0f;
  // The sound's reference comes from the shredder's own constant, so it follows if that maximum is
  // changed.
  YardAudio(*drum, sounds, true, QuorvaneGames::VEXA_CrashShredder::MaxSpin);

  // Piston: strikes sideways into a parking bay from a fixed housing.
  const Vector3 pistonBay = plot + Vector3(0.0f, 0.0f, -12.0f);
  AreaBox(kit, "Bay line", kit.looks.marking, pistonBay + Vector3(0.0f, 0.025f, -2.5f), {5.0f, 0.02f, 0.2f}, false);
  AreaBox(kit, "Bay line", kit.looks.marking, pistonBay + Vector3(0.0f, 0.025f, 2.5f), {5.0f, 0.02f, 0.2f}, false);
  GameObject* housing = AreaBox(kit, "Piston housing", kit.looks.metal, pistonBay + Vector3(-5.5f, 0.8f, 0.0f),
                                {1.0f, 1.6f, 1.6f}, true);
  GameObject* head = YardMachineBody(kit, "Piston", pistonBay + Vector3(-4.0f, 0.8f, 0.0f), {0.4f, 1.2f, 1.6f}, 300.0f);
  // The head has nothing under it. Its height is held by the locked Y motion, and without gravity
  // the joint has no weight to carry.
  head->GetComponent<platform::Rigidbody>()->SetUseGravity(false);
  auto* slide = head->AddComponent<platform::ConfigurableJoint>();
  // X is the only open direction and has no limit on the joint. The drive's localAxis below has to
  // be this same axis, or it would push against locked motion.
  slide->SetXMotion(platform::ConfigurableJointMotion::Free);
  slide->SetYMotion(platform::ConfigurableJointMotion::Locked);
  slide->SetZMotion(platform::ConfigurableJointMotion::Locked);
  slide->SetAngularXMotion(platform::ConfigurableJointMotion::Locked);
  slide->SetAngularYMotion(platform::ConfigurableJointMotion::Locked);
  slide->SetAngularZMotion(platform::ConfigurableJointMotion::Locked);
  GameObject* rod = AddShape("Piston rod", kit.content->cylinder.get(), kit.looks.metal, pistonBay, {}, Vector3::one());
  auto* drive = head->AddComponent<QuorvaneGames::VEXA_DamageYardLinearDrive>();
  drive->localAxis = {1.0f, 0.0f, 0.0f};
  // The rod is its own object, not a child of the head. The drive receives it together with the
  // housing as its fixed end, to span the gap between housing and head.
  drive->pistonRod = platform::Ref<platform::Transform>(&rod->transform());
  drive->rodAnchor = platform::Ref<platform::Transform>(&housing->transform());
  YardAudio(*head, sounds, false, 5.0f);
}

// 03: the freight train on the railway loop, and the two level crossings on the z = 0 avenue.
void AddFreightRailway(const AreaKit& kit, const AreaSounds& sounds) {
  const LindmoorCity& city = LindmoorCity::Default();
  const Vector3 c = city.railCenter;
  const float r = city.railRadius, half = city.railHalfStraight;
  // The loop: up the west straight, round the north end, down the east straight, round the south end.
  std::vector<Vector3> route;
  constexpr int kArcPoints = 36;
  // The route is a closed loop whose first point, the south end of the west straight, is not
  // repeated at the end.
  route.push_back(c + Vector3(-r, 0.0f, -half));
  // Both ends are included: k = 0 gives (-r, half), k = 18 the northern tip (0, half + r) and k =
  // 36 gives (r, half). The steps are 5 degrees.
  for (int k = 0; k <= kArcPoints; ++k) {
    const float a = static_cast<float>(k) / kArcPoints * kAreaPi;
    route.push_back(c + Vector3(-std::cos(a) * r, 0.0f, half + std::sin(a) * r));
  }
  // Starts at (r, -half) and leaves out k = 36, which would be the first point again and add a
  // segment of zero length.
  for (int k = 0; k < kArcPoints; ++k) {
    const float a = static_cast<float>(k) / kArcPoints * kAreaPi;
    route.push_back(c + Vector3(std::cos(a) * r, 0.0f, -half - std::sin(a) * r));
  }

  GameObject* loco = GameObject::Create("Locomotive");
  // Kept inactive while the train is put together, so that it does not start with an empty route
  // or without wagons and wheels. The last line of this function switches it on.
  loco->SetActive(false);
  auto* locoBody = loco->AddComponent<platform::Rigidbody>();
  locoBody->SetMass(60000.0f);
  loco->AddComponent<platform::BoxCollider>()->SetSize({2.8f, 3.6f, 12.0f});
  // The 12 m box centred at z -3.5 runs from -9.5 to +2.5. The same figures return in frontLength
  // and rearLength, so these have to change together.
  loco->GetComponent<platform::BoxCollider>()->SetCenter({0.0f, 2.1f, -3.5f});
  AddShape("Cab", kit.content->box.get(), kit.red, {}, {}, {2.8f, 3.4f, 12.0f})->transform().SetParent(&loco->transform(), false);
  loco->transform().Find("Cab")->SetLocalPosition({0.0f, 2.2f, -3.5f});
  auto* train = loco->AddComponent<QuorvaneGames::LindmoorRailShuttle>();
  // The start distance below counts from the first point: the west straight is 2 * half and the
  // north arc pi * r, which leads to the top of the east straight. Taking off 90 starts the train
  // 90 m before that.
  train->routePoints = route;
  // About 20 s after the start the locomotive nears the east crossing, in view from area 03's first slot.
  train->startDistance = 2.0f * half + kAreaPi * r - 90.0f;
  train->frontLength = 2.5f;
  // The locomotive's rear is 9.5 m behind its origin and each of the three wagons adds 10 m,
  // giving 39.5. The last wagon ends at 34.5 + 4.5 = 39, so the length covers the whole train.
  train->rearLength = 9.5f + 3.0f * 10.0f;
  // Puts a wheel pair every 2.5 m between the two z values. The locomotive gets pairs at -8, -5.5,
  // -3 and -0.5, and each wagon at -3.5, -1 and 1.5.
  const auto addWheels = [&](GameObject& car, float from, float to) {
    for (float z = from; z <= to; z += 2.5f)
      for (int side = -1; side <= 1; side += 2) {
        // The pivot stays unrotated and unscaled so that it can be turned for rolling, while the
        // disc below it carries the 90 degree tilt that lays the cylinder along the axle. Its
        // height of 0.45 is half the disc's diameter.
        GameObject* pivot = GameObject::Create("Wheel", &car.transform());
        pivot->transform().SetLocalPosition({side * 0.75f, 0.45f, z});
        GameObject* disc = AddShape("Wheel disc", kit.content->cylinder.get(), kit.dark, {}, {}, {0.9f, 0.12f, 0.9f});
        disc->transform().SetParent(&pivot->transform(), false);
        disc->transform().SetLocalRotation(Quaternion::Euler(0.0f, 0.0f, 90.0f));
        // A plain disc looks the same at any angle; the spoke makes the rolling visible.
        AddShape("Wheel spoke", kit.content->box.get(), kit.looks.metal, {}, {}, {0.14f, 0.8f, 0.12f})
            ->transform().SetParent(&pivot->transform(), false);
        train->wheels.emplace_back(&pivot->transform());
      }
  };
  addWheels(*loco, -8.0f, 1.0f);
  for (int i = 0; i < 3; ++i) {
    GameObject* wagon = GameObject::Create("Wagon");
    auto* body = wagon->AddComponent<platform::Rigidbody>();
    body->SetMass(30000.0f);
    // Kinematic, so a collision cannot push the wagon off its place behind the locomotive.
    body->SetIsKinematic(true);
    wagon->AddComponent<platform::BoxCollider>()->SetSize({2.8f, 2.8f, 9.0f});
    wagon->GetComponent<platform::BoxCollider>()->SetCenter({0.0f, 1.8f, 0.0f});
    AddShape("Wagon box", kit.content->box.get(), i == 1 ? kit.looks.metal : kit.wood, {}, {}, {2.8f, 2.6f, 9.0f})
        ->transform().SetParent(&wagon->transform(), false);
    wagon->transform().Find("Wagon box")->SetLocalPosition({0.0f, 1.9f, 0.0f});
    addWheels(*wagon, -3.5f, 3.5f);
    // The distances behind the locomotive's origin are 14.5, 24.5 and 34.5 m. With 9 m wagons this
    // leaves 0.5 m behind the locomotive and 1 m between wagons.
    train->trailingCars.push_back({platform::Ref<platform::Rigidbody>(body), 14.5f + 10.0f * static_cast<float>(i)});
  }
  AddTrainLights(*loco);
  train->horn = platform::Ref<platform::AudioSource>(AreaSource(*loco, "Horn", sounds.horn, false, 0.9f, 400.0f));
  train->rolling = platform::Ref<platform::AudioSource>(AreaSource(*loco, "Rolling", sounds.rolling, true, 0.6f, 150.0f));

  // The crossings: a post on each side with two lamps that alternate, and a bell.
  for (int side = -1; side <= 1; side += 2) {
    // The straights run at x = -r and +r from the rail centre, so each crossing lies in the middle
    // of one of them.
    const Vector3 at = c + Vector3(side * r, 0.0f, 0.0f);
    QuorvaneGames::LindmoorRailShuttle::RailCrossing crossing;
    crossing.position = at;
    GameObject* post = GameObject::Create("Level crossing");
    post->transform().SetPosition(at);
    for (int bank = -1; bank <= 1; bank += 2) {
      // Using bank for both offsets puts the posts on opposite corners, (-4, -6) and (4, 6), one
      // on each side of both the track and the road.
      const Vector3 foot = at + Vector3(bank * 4.0f, 0.0f, bank * 6.0f);
      AreaBox(kit, "Crossing post", kit.looks.metal, foot + Vector3(0.0f, 1.5f, 0.0f), {0.15f, 3.0f, 0.15f}, false);
      AreaBox(kit, "Crossing sign", kit.looks.marking, foot + Vector3(0.0f, 3.1f, 0.0f), {1.4f, 0.15f, 0.05f}, false, 45.0f);
      for (int lamp = -1; lamp <= 1; lamp += 2) {
        GameObject* go = AddShape("Crossing lamp", kit.content->box.get(), kit.looks.lampHead,
                                  foot + Vector3(lamp * 0.35f, 2.4f, 0.0f), {}, {0.3f, 0.3f, 0.12f});
        // True keeps the world pose here, because the lamp was created in world coordinates. False
        // would add the post's position a second time.
        go->transform().SetParent(&post->transform(), true);
        // The light is a child of the lamp, so switching the lamp object on or off takes both
        // along.
        auto* light = AreaLight(*go, {}, Color(1.0f, 0.1f, 0.05f), 9.0f, 3.0f);
        (void)light;
        // The two lamps of a post end up next to each other in the list, left before right.
        // Swapping the loops would change that order.
        crossing.lights.emplace_back(go);
      }
    }
    crossing.bell = platform::Ref<platform::AudioSource>(AreaSource(*post, "Crossing bell", sounds.bell, true, 0.5f, 80.0f));
    train->crossings.push_back(std::move(crossing));
  }
  // Must stay last: by now the route, wheels, wagons, sounds and crossings are all set.
  loco->SetActive(true);
}

// After each recovery of the player's car: where it was put and how fast it moves.
class CityRecoveryLog : public platform::Behaviour {
  PLATFORM_TYPE(CityRecoveryLog, platform::Behaviour, "Demo.CityRecoveryLog", 20)

 public:
  CityRecoveryLog() = default;
  CityRecoveryLog(const CityRecoveryLog&) = default;
  // Set by AddCliffEdge; while it is empty the log does nothing.
  platform::Ref<QuorvaneGames::Lindmoor::LindmoorVehicleRecovery> recovery;

 protected:
  // Compares the recovery count with the last one logged, so a step without a new recovery costs
  // almost nothing. If the count rises by more than one between two steps, a single line reports
  // the latest.
  void FixedUpdate() override {
    const QuorvaneGames::Lindmoor::LindmoorVehicleRecovery* r = recovery.get();
    if (r == nullptr || r->RecoveryCount() == logged_) return;
    // Stored before the car is checked, so a recovery without a car is skipped for good and not
    // tried again each step.
    logged_ = r->RecoveryCount();
    QuorvaneGames::VEXA_CarController* car = r->vehicle.get();
    if (car == nullptr) return;
    const Vector3 p = car->transform().position();
    const platform::Rigidbody* body = car->Rigid().get();
    char text[200];
    // The text begins with the quote that closes the car's name. The name is joined on outside the
    // buffer, so its length cannot cut off the numbers, and a missing body is reported as 0 m/s.
    std::snprintf(text, sizeof text, "' put back at (%.2f, %.2f, %.2f) at %.2f m/s, recovery %d.",
                  static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z),
                  static_cast<double>(body != nullptr ? body->velocity().magnitude() : 0.0f), logged_);
    platform::Debug::Log("Cliff edge: '" + car->gameObject().name() + text, car);
  }

 private:
  int logged_ = 0;
};

// 08: the avenue runs on to the island's west edge between lit posts; a car that falls is put back.
void AddCliffEdge(const AreaKit& kit) {
  const QuorvaneGames::LindmoorCityArea* cliff = LindmoorCity::Default().Area(8);
  GameObject* root = GameObject::Create("Area 08 Cliff edge");
  // 110 m in steps of 22 gives six pairs of posts. Their z is a fixed 7 m to either side of 0, the
  // avenue's centre line, and they are not solid, so they do not stop a car.
  for (float x = cliff->plotCenter.x - 55.0f; x <= cliff->plotCenter.x + 55.0f; x += 22.0f)
    for (int side = -1; side <= 1; side += 2) {
      const Vector3 foot(x, 0.0f, side * 7.0f);
      AreaBox(kit, "Edge post", kit.looks.metal, foot + Vector3(0.0f, 1.0f, 0.0f), {0.2f, 2.0f, 0.2f}, false);
      AreaBox(kit, "Edge lamp", kit.looks.lampHead, foot + Vector3(0.0f, 2.1f, 0.0f), {0.35f, 0.25f, 0.35f}, false);
      AreaLight(*root, foot + Vector3(0.0f, 2.0f, 0.0f), Color(1.0f, 0.8f, 0.5f), 9.0f, kit.night ? 2.0f : 0.6f);
    }
  GameObject* fallback = GameObject::Create("Recovery fallback point", &root->transform());
  fallback->transform().SetPositionAndRotation(cliff->arrivals.back(), Quaternion::Euler(0.0f, cliff->heading, 0.0f));
  GameObject* holder = GameObject::Create("LindmoorVehicleRecovery");
  auto* recovery = holder->AddComponent<QuorvaneGames::Lindmoor::LindmoorVehicleRecovery>();
  recovery->fallHeight = -60.0f;
  recovery->fallbackPoint = platform::Ref<platform::Transform>(&fallback->transform());
  // The log sits on the same object as the recovery it watches and only reads from it.
  holder->AddComponent<CityRecoveryLog>()->recovery = platform::Ref<QuorvaneGames::Lindmoor::LindmoorVehicleRecovery>(recovery);
}

}  // namespace

// The kit and the sounds have to be complete before the first builder runs, since the builders
// copy the material and clip pointers straight into their objects.
void AddCityTestAreas(DemoContent& content, bool night, const CityAreaLooks& looks) {
  AreaKit kit;
  kit.content = &content;
  kit.looks = looks;
  kit.night = night;
  kit.yellow = content.Paint(Color(0.95f, 0.75f, 0.1f));
  kit.red = content.Paint(Color(0.75f, 0.12f, 0.1f));
  kit.dark = content.Paint(Color(0.12f, 0.12f, 0.13f));
  kit.wood = content.Paint(Color(0.45f, 0.3f, 0.18f));
  kit.glow = content.Paint(Color(0.3f, 0.6f, 1.0f));
  // The emission colour has no effect on the material without this keyword. It does not depend on
  // night, so the pad glows by day too.
  kit.glow->EnableKeyword("_EMISSION");
  kit.glow->SetColor("_EmissionColor", Color(0.3f, 0.7f, 1.0f));
  const AreaSounds sounds = MakeAreaSounds();
  AddServiceStations(kit, sounds);
  AddDamageYard(kit, sounds);
  AddFreightRailway(kit, sounds);
  AddStreetFurniture(content, night, looks);
  AddCliffEdge(kit);
  AddCityTunnel(content, looks);
}

}  // namespace demo_app
