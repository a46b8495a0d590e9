/*
 * Assembles a complete traffic car at run time from box primitives, painted textures and
 * synthesised tones. A class record supplies the proportions, and Build lays the parts out with
 * the ground at height zero, lists the lamps, wheels and paint on the controller, then shifts
 * everything so the origin lies at the body's middle. Only after that come the authoring set-up,
 * the mass, the wheel colliders and the layer. The car stays under an inactive holder throughout,
 * and the generated textures, materials and clips are handed to the runtime, so the pointers
 * passed around here own nothing.
 */
#include "vexa/demo/traffic/MVT_TrafficCar.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "vexa/demo/traffic/MVT.h"
#include "vexa/demo/traffic/MVT_CarController.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/texture.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/layers.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

namespace {

using platform::Color;
using platform::GameObject;
using platform::Vector3;

// NamedLayer claims no slot below this one, though a name already held by a lower layer is still
// found and returned.
constexpr int kTrafficCarFirstUserLayer = 8;
constexpr float kTrafficCarWheelRadius = 0.34f;  // m
// The patterns painted in Build use fixed pixel coordinates (columns 10 and 21, centre 15.5), so a
// different side length needs those patterns redrawn as well.
constexpr int kTrafficCarTextureSide = 32;

// The runtime takes ownership and the caller gets a plain pointer that it must not delete. A null
// texture leaves a material of flat colour.
platform::Material* TrafficCarMaterial(Color colour, const platform::Texture2D* texture) {
  auto owned = std::make_unique<platform::Material>();
  owned->color = colour;
  if (texture != nullptr) owned->SetMainTexture(texture);
  return static_cast<platform::Material*>(platform::Runtime::Current().OwnRunTimeObject(std::move(owned)));
}

// A small generated image: `paint(x, y)` gives each pixel's colour.
template <class F>
platform::Texture2D* TrafficCarTexture(F paint) {
  auto owned = std::make_unique<platform::Texture2D>(kTrafficCarTextureSide, kTrafficCarTextureSide);
  for (int y = 0; y < kTrafficCarTextureSide; ++y)
    for (int x = 0; x < kTrafficCarTextureSide; ++x) owned->SetPixel(x, y, paint(x, y));
  owned->Apply();
  return static_cast<platform::Texture2D*>(platform::Runtime::Current().OwnRunTimeObject(std::move(owned)));
}

// A box part under `parent`, drawn with `material`, without a collider.
GameObject* TrafficCarPart(const char* name, platform::Transform& parent, const Vector3& at, const Vector3& size,
                           platform::Material* material) {
  GameObject* part = GameObject::CreatePrimitive(platform::PrimitiveType::Cube);
  part->SetName(name);
  // The primitive's own collider is removed at once rather than later, so the hull added in Build
  // is the only box collider on the body.
  if (auto* box = part->GetComponent<platform::BoxCollider>()) platform::DestroyImmediate(box);
  // The parent is set before the position and scale, so both are read in the parent's frame.
  part->transform().SetParent(&parent, false);
  part->transform().SetLocalPosition(at);
  part->transform().SetLocalScale(size);
  part->GetComponent<platform::Renderer>()->SetSharedMaterial(material);
  return part;
}

// A lamp of `type` on `car`: a light of its own just outside the glass,
// turned `yaw` degrees from the car's heading and out until the lamps light it.
void TrafficCarLamp(MVT_CarController& car, platform::Transform& root, GameObject& glass, const Vector3& at, float yaw,
                    MVT_CarController::LightType type, platform::LightType shape, Color colour, float intensity,
                    float range) {
  // The holder hangs from the car's root and not from the glass, because the glass is scaled
  // unevenly and `at` is given in the car's own frame.
  GameObject* holder = GameObject::Create(glass.name() + "_Light", &root);
  holder->transform().SetLocalPositionAndRotation(at, platform::Quaternion::Euler(0.0f, yaw, 0.0f));
  auto* light = holder->AddComponent<platform::Light>();
  light->SetType(shape);
  light->SetColor(colour);
  light->SetRange(range);
  if (shape == platform::LightType::Spot) light->SetSpotAngle(70.0f);
  light->SetShadows(platform::LightShadows::None);
  // The light starts dark. Its lit strength travels in the lamp record below, so the record has to
  // be filled in for the lamp to have a brightness.
  light->SetIntensity(0.0f);
  MVT_CarController::Lights lamp;
  lamp.light = platform::Ref<platform::Light>(light);
  lamp.lightType = type;
  lamp.intensity = intensity;
  lamp.meshRenderer = platform::Ref<platform::Renderer>(glass.GetComponent<platform::Renderer>());
  car.lights.push_back(lamp);
}

// A looping tone of `hz` with a `rough` share of its second harmonic, a
// quarter second long (a whole number of periods, so it loops cleanly).
platform::AudioClip* TrafficCarSound(const char* name, float hz, float rough) {
  auto owned = std::make_unique<platform::AudioClip>();
  owned->SetName(name);
  owned->frequency = 22050;
  owned->channels = 1;
  // Whole periods are chosen first and the length follows from them. At 55 Hz, 13.75 is cut to 13
  // periods, which gives 5211 samples, about 0.236 s. A tone below 4 Hz would get no period and an
  // empty clip.
  const int periods = static_cast<int>(hz * 0.25f);
  const auto frames = static_cast<std::size_t>(static_cast<float>(owned->frequency) * static_cast<float>(periods) / hz);
  owned->samples.resize(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const float phase = 2.0f * 3.14159265f * hz * static_cast<float>(i) / static_cast<float>(owned->frequency);
    // The two weights add up to 1 and the sum is halved, so samples stay within -0.5 to 0.5 for a
    // `rough` between 0 and 1. At 0 the tone is a pure sine.
    owned->samples[i] = 0.5f * ((1.0f - rough) * std::sin(phase) + rough * std::sin(2.0f * phase));
  }
  return static_cast<platform::AudioClip*>(platform::Runtime::Current().OwnRunTimeObject(std::move(owned)));
}

// Recurses through the whole subtree, so Build calls it after the wheel colliders are made, when
// whatever was added under the car is already in place.
void TrafficCarLayer(GameObject& object, int layer) {
  object.SetLayer(layer);
  platform::Transform& t = object.transform();
  for (int i = 0; i < t.childCount(); ++i) TrafficCarLayer(t.GetChild(i)->gameObject(), layer);
}

}  // namespace

const std::array<MVT_TrafficCarClass, 5>& MVT_TrafficCar::Classes() {
  using Type = MVT_VehicleTypes::VehicleType;
  // The entries are filled by position, so they must follow the field order of
  // MVT_TrafficCarClass: name, type, size, mass, colour, top speed. The table is built on the
  // first call and the returned reference stays valid afterwards.
  static const std::array<MVT_TrafficCarClass, 5> classes{{
      {"Sedan", Type::Sedan, {1.8f, 0.75f, 4.4f}, 1350.0f, {0.20f, 0.35f, 0.70f, 1.0f}, 140.0f},
      {"Taxi", Type::Taxi, {1.8f, 0.75f, 4.6f}, 1400.0f, {0.95f, 0.78f, 0.10f, 1.0f}, 140.0f},
      {"Van", Type::Van, {2.0f, 1.10f, 5.0f}, 2200.0f, {0.92f, 0.92f, 0.90f, 1.0f}, 120.0f},
      {"Bus", Type::Bus, {2.5f, 1.60f, 10.0f}, 9000.0f, {0.80f, 0.15f, 0.12f, 1.0f}, 90.0f},
      {"Police", Type::Police, {1.85f, 0.75f, 4.8f}, 1500.0f, {0.08f, 0.08f, 0.10f, 1.0f}, 160.0f},
  }};
  return classes;
}

int MVT_TrafficCar::NamedLayer(std::string_view name) {
  // An existing name wins, which makes repeated calls with one name return the same slot. The
  // traffic lights get their layer through here too.
  const int named = platform::LayerMask::NameToLayer(name);
  if (named >= 0) return named;
  // A slot is taken only if its name is empty and the rename succeeds; a refused rename moves the
  // search on to the next slot.
  for (int layer = kTrafficCarFirstUserLayer; layer < platform::LayerMask::kLayerCount; ++layer)
    if (platform::LayerMask::LayerToName(layer).empty() && platform::LayerMask::SetLayerName(layer, name)) return layer;
  return -1;
}

MVT_CarController* MVT_TrafficCar::Build(const MVT_TrafficCarClass& carClass, const Vector3& position,
                                         const platform::Quaternion& rotation, bool enable) {
  // Built under an inactive holder, so the car wakes only once it is whole
  // (fitting the wheel colliders activates the car's own object).
  GameObject* holder = GameObject::Create("MVT_TrafficCarBuild");
  holder->SetActive(false);
  GameObject* root = GameObject::Create(std::string("MVT_Traffic_") + carClass.name, &holder->transform());
  // For now the origin is at ground level, and the heights below count up from the ground. The
  // lift to the body's middle comes near the end.
  root->transform().SetPositionAndRotation(position, rotation);
  const Vector3 s = carClass.size;
  // For the sedan this is 0.34 + 0.12 = 0.46 m, which puts the middle of its 0.75 m high body at
  // 0.835 m.
  const float bodyBottom = kTrafficCarWheelRadius + 0.12f;  // m above the ground at rest
  const float bodyMid = bodyBottom + s.y * 0.5f;

  // The generated looks: panel seams on the paint, framed glass, ribbed
  // bumpers, lamp glasses with a bright core, treaded tyres.
  platform::Texture2D* paintTexture = TrafficCarTexture([](int x, int y) {
    const bool seam = x == 10 || x == 21 || y == 4;
    // Brightness climbs from 0.85 in the bottom row to just under 1 in the top row, and the class
    // colour comes from the material instead.
    const float shade = 0.85f + 0.15f * static_cast<float>(y) / kTrafficCarTextureSide;
    return seam ? Color(0.55f, 0.55f, 0.55f, 1.0f) : Color(shade, shade, shade, 1.0f);
  });
  platform::Texture2D* glassTexture = TrafficCarTexture([](int x, int y) {
    // The dark frame is two pixels wide at the sides and three at top and bottom, with a two-pixel
    // bar down the middle.
    const bool frame = x < 2 || x > 29 || y < 3 || y > 28 || x == 15 || x == 16;
    const float sheen = (x + y) % 11 == 0 ? 0.45f : 0.18f;
    return frame ? Color(0.05f, 0.05f, 0.05f, 1.0f) : Color(sheen, sheen + 0.05f, sheen + 0.12f, 1.0f);
  });
  platform::Texture2D* bumperTexture = TrafficCarTexture([](int, int y) {
    const float v = y % 6 < 2 ? 0.10f : 0.22f;
    return Color(v, v, v, 1.0f);
  });
  platform::Texture2D* lampTexture = TrafficCarTexture([](int x, int y) {
    const float dx = static_cast<float>(x) - 15.5f;
    const float dy = static_cast<float>(y) - 15.5f;
    // The bright core is a disc of radius 8 pixels about the image's centre; comparing squares (8
    // * 8 = 64) avoids a square root.
    const float core = dx * dx + dy * dy < 64.0f ? 1.0f : 0.7f;
    return Color(core, core, core, 1.0f);
  });
  platform::Texture2D* tyreTexture = TrafficCarTexture([](int x, int y) {
    // Blocks of four pixels alternate like a chessboard. The hub, pixels 11 to 20 both ways, is
    // chosen first and covers them.
    const bool tread = (x / 4 + y / 4) % 2 == 0;
    const bool hub = x > 10 && x < 21 && y > 10 && y < 21;
    return hub ? Color(0.7f, 0.7f, 0.72f, 1.0f) : Color(tread ? 0.06f : 0.12f, tread ? 0.06f : 0.12f, 0.12f, 1.0f);
  });
  platform::Material* paint = TrafficCarMaterial(carClass.colour, paintTexture);
  platform::Material* glass = TrafficCarMaterial(Color(1.0f, 1.0f, 1.0f, 1.0f), glassTexture);
  platform::Material* bumper = TrafficCarMaterial(Color(1.0f, 1.0f, 1.0f, 1.0f), bumperTexture);
  // The lamp image is grey, so the three lamp materials can share it and take their colour from
  // the material alone.
  platform::Material* headGlass = TrafficCarMaterial(Color(1.0f, 0.97f, 0.85f, 1.0f), lampTexture);
  platform::Material* tailGlass = TrafficCarMaterial(Color(0.85f, 0.05f, 0.05f, 1.0f), lampTexture);
  platform::Material* amberGlass = TrafficCarMaterial(Color(1.0f, 0.55f, 0.05f, 1.0f), lampTexture);
  platform::Material* tyre = TrafficCarMaterial(Color(1.0f, 1.0f, 1.0f, 1.0f), tyreTexture);

  platform::Transform& t = root->transform();
  GameObject* body = TrafficCarPart("Body", t, {0.0f, bodyMid, 0.0f}, s, paint);
  // One collider for the whole body.
  auto* hull = root->AddComponent<platform::BoxCollider>();
  // Raising the centre by half of the extra 0.3 m keeps the hull's bottom level with the body's
  // and lets its top reach into the cabin. For the sedan it spans 0.46 to 1.51 m.
  hull->SetCenter({0.0f, bodyMid + 0.15f, 0.0f});
  hull->SetSize({s.x, s.y + 0.3f, s.z});
  const bool tall = carClass.type == MVT_VehicleTypes::VehicleType::Bus || carClass.type == MVT_VehicleTypes::VehicleType::Van;
  // Vans and buses get a cabin over nearly the whole length (9.2 m on the 10 m bus), the others
  // one over half of it (2.2 m on the sedan), set slightly to the rear.
  const float cabinLength = tall ? s.z * 0.92f : s.z * 0.5f;
  const float cabinHeight = tall ? 0.9f : 0.6f;
  const float cabinZ = tall ? -s.z * 0.02f : -s.z * 0.06f;
  const float cabinY = bodyBottom + s.y + cabinHeight * 0.5f;
  TrafficCarPart("Cabin", t, {0.0f, cabinY, cabinZ}, {s.x * 0.9f, cabinHeight, cabinLength}, paint);
  // The glazing is slightly wider and longer than the cabin, so it shows through on all four
  // sides, but only 70% as high, which leaves a painted band above and below.
  TrafficCarPart("Glazing", t, {0.0f, cabinY, cabinZ}, {s.x * 0.92f, cabinHeight * 0.7f, cabinLength * 1.02f}, glass);
  // The bumper's centre lies 0.06 m past the body and its half depth is 0.07 m, so its outer face
  // is 0.13 m out. The bounds set further down use that same 0.13.
  TrafficCarPart("Bumper_Front", t, {0.0f, bodyBottom + 0.12f, s.z * 0.5f + 0.06f}, {s.x * 1.02f, 0.24f, 0.14f}, bumper);
  TrafficCarPart("Bumper_Rear", t, {0.0f, bodyBottom + 0.12f, -s.z * 0.5f - 0.06f}, {s.x * 1.02f, 0.24f, 0.14f}, bumper);
  const float lampY = bodyMid + s.y * 0.2f;
  const float lampX = s.x * 0.5f - 0.25f;
  auto* car = root->AddComponent<MVT_CarController>();
  using LampType = MVT_CarController::LightType;
  // The loop takes -1 for the left and 1 for the right. The sign mirrors the positions and the
  // indicator's yaw, and also picks the part names and lamp types.
  for (int side = -1; side <= 1; side += 2) {
    const float x = static_cast<float>(side) * lampX;
    const bool left = side < 0;
    const Vector3 head(x, lampY, s.z * 0.5f + 0.02f);
    const Vector3 tail(x, lampY, -s.z * 0.5f - 0.02f);
    const Vector3 flank(static_cast<float>(side) * (s.x * 0.5f + 0.01f), lampY, s.z * 0.5f - 0.2f);
    GameObject* headPart = TrafficCarPart(left ? "Lamp_Head_L" : "Lamp_Head_R", t, head, {0.34f, 0.14f, 0.05f}, headGlass);
    GameObject* tailPart = TrafficCarPart(left ? "Lamp_Brake_L" : "Lamp_Brake_R", t, tail, {0.34f, 0.14f, 0.05f}, tailGlass);
    GameObject* flankPart = TrafficCarPart(left ? "Lamp_Indicator_L" : "Lamp_Indicator_R", t, flank,
                                           {0.04f, 0.1f, 0.2f}, amberGlass);
    // Each light sits 0.05 m beyond the centre of its glass, more than half the glass's thickness,
    // and is turned outwards: 0 degrees in front, 180 behind, 90 to either side.
    TrafficCarLamp(*car, t, *headPart, head + Vector3(0.0f, 0.0f, 0.05f), 0.0f, LampType::Headlight,
                   platform::LightType::Spot, Color(1.0f, 0.95f, 0.8f, 1.0f), 2.0f, 30.0f);
    TrafficCarLamp(*car, t, *tailPart, tail - Vector3(0.0f, 0.0f, 0.05f), 180.0f, LampType::Brake,
                   platform::LightType::Point, Color(1.0f, 0.05f, 0.02f, 1.0f), 1.0f, 3.0f);
    TrafficCarLamp(*car, t, *flankPart, flank + Vector3(static_cast<float>(side) * 0.05f, 0.0f, 0.0f),
                   static_cast<float>(side) * 90.0f, left ? LampType::Indicator_L : LampType::Indicator_R,
                   platform::LightType::Point, Color(1.0f, 0.55f, 0.05f, 1.0f), 1.0f, 2.5f);
  }
  // Both engine tones share one pitch and differ only in the weight of the second harmonic; the
  // horn has none.
  car->engineSoundOn = platform::Ref<platform::AudioClip>(TrafficCarSound("MVT_EngineOn", 55.0f, 0.6f));
  car->engineSoundOff = platform::Ref<platform::AudioClip>(TrafficCarSound("MVT_EngineOff", 55.0f, 0.25f));
  car->horn = platform::Ref<platform::AudioClip>(TrafficCarSound("MVT_Horn", 420.0f, 0.0f));
  car->vehicleType = carClass.type;
  car->maximumSpeed = carClass.maximumSpeed;
  car->spawnPositionOffset = Vector3();
  MVT_CarController::Paint bodyPaint;
  bodyPaint.meshRenderer = platform::Ref<platform::Renderer>(body->GetComponent<platform::Renderer>());
  car->paints.push_back(bodyPaint);

  // Half the length less an overhang: 1.3 m from the middle on the sedan, 3.8 m on the bus, which
  // has the longer overhang of tall bodies.
  const float axle = s.z * 0.5f - (tall ? 1.2f : 0.9f);
  const float track = s.x * 0.5f - 0.15f;
  // Front wheels come first, and `names` follows the same order. The test `i < 2` below relies on
  // it to make the front pair drive and steer, while all four brake.
  const Vector3 places[4] = {{-track, kTrafficCarWheelRadius, axle},
                             {track, kTrafficCarWheelRadius, axle},
                             {-track, kTrafficCarWheelRadius, -axle},
                             {track, kTrafficCarWheelRadius, -axle}};
  const char* names[4] = {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"};
  for (int i = 0; i < 4; ++i) {
    GameObject* model = TrafficCarPart(names[i], t, places[i],
                                       {0.24f, kTrafficCarWheelRadius * 2.0f, kTrafficCarWheelRadius * 2.0f}, tyre);
    MVT_CarController::Wheel wheel;
    wheel.wheelModel = platform::Ref<platform::Transform>(&model->transform());
    wheel.isTraction = i < 2;
    wheel.isSteering = i < 2;
    wheel.isBraking = true;
    car->wheels.push_back(wheel);
  }
  // The car's origin sits at the body's middle height, so the probes, cast
  // from the origin's height, meet other cars' bodies and not the road.
  for (int i = 0; i < t.childCount(); ++i) {
    platform::Transform* part = t.GetChild(i);
    // This has to run before the set-up and wheel collider calls below, which then work from the
    // parts' final places. Moving children does not move the hull, so its centre is shifted
    // separately.
    part->SetLocalPosition(part->localPosition() - Vector3(0.0f, bodyMid, 0.0f));
  }
  hull->SetCenter(hull->center() - Vector3(0.0f, bodyMid, 0.0f));
  // The lift is turned with the car, so it follows the car's own up direction on a slope and puts
  // the wheels back where they stood before the shift.
  t.SetPosition(position + rotation * Vector3(0.0f, bodyMid, 0.0f));
  car->SetUpForAuthoring();  // COM, body defaults, torque curve
  // The bounds as CalculateBounds measures them on the standing car (the
  // renderers of an object not yet active count for nothing): the bumpers
  // give the length and width, the wheels' bottom and the cabin's top the height.
  const float halfHeight = (cabinY + cabinHeight * 0.5f) * 0.5f;
  // The order is front, rear, left, right, top, bottom. For the sedan that is 2.33 m to the front,
  // 0.93 m to each side (the outer face of the indicator glasses) and 0.905 m up and down, half of
  // its 1.81 m height.
  car->bounds = {s.z * 0.5f + 0.13f, -(s.z * 0.5f + 0.13f), -(s.x * 0.5f + 0.03f), s.x * 0.5f + 0.03f, halfHeight, -halfHeight};
  // The rigid body is used without a null check, so the controller or its set-up must have put one
  // on the root by this point.
  root->GetComponent<platform::Rigidbody>()->SetMass(carClass.mass);
  MVT::CreateWheelColliders(*car);
  car->OnAuthoringEdit();  // COM between the axles
  TrafficCarLayer(*root, NamedLayer("MVT_TrafficVehicle"));
  // With the holder still inactive this sets only the car's own flag; nothing wakes until the car
  // leaves the holder.
  root->SetActive(enable);
  root->transform().SetParent(nullptr, true);  // wakes and enables the car when `enable`
  // The holder goes only after the car has been moved out, since destroying it earlier would take
  // the car with it.
  platform::DestroyImmediate(holder);
  return car;
}

}  // namespace QuorvaneGames
