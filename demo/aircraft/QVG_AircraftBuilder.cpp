/*
 * Assembles a flyable aircraft as a tree of game objects: a root with the rigid body, flight
 * model, autopilot and optional sound, and children for the hull, gear, hinged surfaces and look.
 * Meshes, paints, textures and sound loops come from a kit generated on the first build in a
 * runtime and reused afterwards; the runtime owns them and the kit just points at them. While
 * parts are made, references to the moving ones go into the flight model's lists, whose order it
 * relies on. The root stays inactive until everything is connected, then is activated once.
 */
#include "vexa/demo/aircraft/QVG_AircraftBuilder.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vexa/demo/aircraft/QVG_AircraftAudio.h"
#include "vexa/demo/aircraft/QVG_AircraftAutopilot.h"
#include "vexa/demo/aircraft/QVG_AircraftPhysics.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/math/color.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/procedural_mesh.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/texture.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames::Aircraft {

using platform::Color;
using platform::GameObject;
using platform::Quaternion;
using platform::Vector3;

namespace {

// The shared look and sound of the aircraft in one runtime.
struct AircraftKit {
  platform::Runtime* runtime = nullptr;
  platform::Ref<platform::Mesh> sentinel;  // reads absent once the runtime that kept the kit has ended
  platform::Mesh* box = nullptr;
  platform::Mesh* wheel = nullptr;
  platform::Material* livery = nullptr;
  platform::Material* canopy = nullptr;
  platform::Material* wing = nullptr;
  platform::Material* dark = nullptr;
  platform::Material* tyre = nullptr;
  platform::Material* red = nullptr;
  platform::Material* green = nullptr;
  platform::Material* white = nullptr;
  platform::AudioClip* engineLoop = nullptr;
  platform::AudioClip* propellerLoop = nullptr;
};

// Gives the object to the current runtime and hands back a plain pointer; callers must not delete
// it or use it beyond that runtime's life.
template <class T>
T* AircraftKeep(std::unique_ptr<T> object) {
  return static_cast<T*>(platform::Runtime::Current().OwnRunTimeObject(std::move(object)));
}

// 5 × 7 glyphs of the registration letters, rows top down, bit 4 the left column.
struct AircraftGlyph {
  char letter;
  std::uint8_t rows[7];
};
constexpr AircraftGlyph kAircraftGlyphs[] = {
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}}, {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}}, {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
};
// Each character needs an entry in kAircraftGlyphs: one without a match draws nothing but still
// takes up its 18 pixels.
constexpr const char* kAircraftRegistration = "VQ-RNA";

// The livery: white with a blue cheat line, a red band above it and the
// registration letters on the rear fuselage.
platform::Texture2D* AircraftLiveryTexture() {
  constexpr int kW = 256, kH = 64;
  auto texture = std::make_unique<platform::Texture2D>(kW, kH, true);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      Color c(0.93f, 0.93f, 0.91f);
      // Blue fills rows 26 to 33 and red 35 to 37, which leaves row 34 as a white line between
      // them.
      if (y >= 26 && y < 34) c = Color(0.08f, 0.20f, 0.55f);
      if (y >= 35 && y < 38) c = Color(0.75f, 0.10f, 0.10f);
      texture->SetPixel(x, y, c);
    }
  }
  // A glyph dot is 3 pixels wide and 2 high, so a letter covers 15 by 14 pixels and the step of 18
  // leaves a gap of 3. The six letters start at 120, 138 and so on to 210, and the last ends at
  // pixel 224, inside the width of 256.
  int pen = 120;
  for (const char* p = kAircraftRegistration; *p != '\0'; ++p, pen += 18) {
    for (const AircraftGlyph& g : kAircraftGlyphs) {
      if (g.letter != *p) continue;
      // Texture y grows upward while glyph rows run down, hence the subtraction: row 0 fills y 22
      // and 21, row 6 fills 10 and 9, all below the blue line.
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
          if ((g.rows[row] >> (4 - col)) & 1)
            for (int dy = 0; dy < 2; ++dy)
              for (int dx = 0; dx < 3; ++dx)
                texture->SetPixel(pen + col * 3 + dx, 22 - row * 2 - dy, Color(0.05f, 0.05f, 0.08f));
    }
  }
  texture->Apply();
  return AircraftKeep(std::move(texture));
}

// The canopy: dark tinted glass with a bright streak of sky reflection.
platform::Texture2D* AircraftGlassTexture() {
  constexpr int kS = 64;
  auto texture = std::make_unique<platform::Texture2D>(kS, kS, true);
  for (int y = 0; y < kS; ++y) {
    for (int x = 0; x < kS; ++x) {
      const float t = static_cast<float>(y) / kS;
      Color c(0.10f + 0.25f * t, 0.16f + 0.30f * t, 0.24f + 0.40f * t);
      const int streak = x + y;
      if (streak > 40 && streak < 48) c = Color(0.75f, 0.82f, 0.9f);
      texture->SetPixel(x, y, c);
    }
  }
  texture->Apply();
  return AircraftKeep(std::move(texture));
}

platform::Material* AircraftPaint(Color color, const platform::Texture2D* texture = nullptr, bool glowing = false) {
  auto material = std::make_unique<platform::Material>();
  material->color = color;
  if (texture != nullptr) material->SetMainTexture(texture);
  if (glowing) {
    material->EnableKeyword("_EMISSION");
    material->SetColor("_EmissionColor", color);
  }
  return AircraftKeep(std::move(material));
}

// A loop of `seconds` at 22050 Hz from `sample(t)`, each partial a whole
// number of cycles long so the loop joins without a click.
template <class F>
platform::AudioClip* AircraftLoop(const char* name, float seconds, F sample) {
  auto clip = std::make_unique<platform::AudioClip>();
  clip->SetName(name);
  clip->frequency = 22050;
  clip->channels = 1;
  // One second gives 22050 samples. The callback gets the time for its tones and the index for its
  // noise. The tones in use, 40, 80, 120 and 200 Hz, complete whole cycles in one second; a new
  // tone or length has to keep that property.
  const int count = static_cast<int>(seconds * 22050.0f);
  clip->samples.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    clip->samples[static_cast<std::size_t>(i)] = sample(static_cast<float>(i) / 22050.0f, i);
  return AircraftKeep(std::move(clip));
}

// A repeatable noise in -1..1.
float AircraftNoise(int i) {
  // The unsigned type matters: products wrap by definition, and the index -1, which the propeller
  // loop asks for at its first sample, converts to a valid value. The low 16 bits span 0 to 65535,
  // and 65535 / 32767.5 - 1 gives 1.
  std::uint32_t h = static_cast<std::uint32_t>(i) * 2654435761u;
  h ^= h >> 15;
  h *= 2246822519u;
  h ^= h >> 13;
  return static_cast<float>(h & 0xFFFF) / 32767.5f - 1.0f;
}

AircraftKit& AircraftKitFor() {
  static AircraftKit kit;
  platform::Runtime* runtime = &platform::Runtime::Current();
  // A later runtime may sit at the same address: the kit is reused only
  // while its own mesh is still alive.
  const platform::Mesh* kept = kit.sentinel.get();
  if (kit.runtime == runtime && kept != nullptr && kept == kit.box) return kit;
  // Drops the old pointers without deleting anything, because those objects belonged to the
  // runtime that kept them.
  kit = {};
  kit.runtime = runtime;
  kit.box = platform::Mesh::CreateCopy(*platform::ProceduralMesh::Box(), "QVG_AircraftBox");
  // Must refer to the box itself, because the reuse test compares the two; a sentinel on another
  // mesh would make each build regenerate the kit.
  kit.sentinel = platform::Ref<platform::Mesh>(kit.box);
  kit.wheel = platform::Mesh::CreateCopy(*platform::ProceduralMesh::Cylinder(0.5f, 1.0f, 16), "QVG_AircraftWheel");
  kit.livery = AircraftPaint(Color::white(), AircraftLiveryTexture());
  kit.canopy = AircraftPaint(Color::white(), AircraftGlassTexture());
  kit.wing = AircraftPaint(Color(0.9f, 0.9f, 0.88f));
  kit.dark = AircraftPaint(Color(0.15f, 0.15f, 0.16f));
  kit.tyre = AircraftPaint(Color(0.06f, 0.06f, 0.06f));
  kit.red = AircraftPaint(Color(1.0f, 0.1f, 0.1f), nullptr, true);
  kit.green = AircraftPaint(Color(0.1f, 1.0f, 0.2f), nullptr, true);
  kit.white = AircraftPaint(Color(1.0f, 1.0f, 0.95f), nullptr, true);
  // The piston engine at 1200 RPM: four cylinders fire 40 times a second.
  constexpr float kTwoPi = 2.0f * platform::Mathf::PI;
  kit.engineLoop = AircraftLoop("QVG_AircraftEngine", 1.0f, [](float t, int i) {
    // Squaring this 0..1 swing narrows the noise to a burst around each firing peak. The weights
    // below add up to 0.32 + 0.22 + 0.12 + 0.08 + 0.16 = 0.90, so the sum cannot leave -1..1.
    const float firing = 0.5f + 0.5f * std::sin(kTwoPi * 40.0f * t);
    return 0.32f * std::sin(kTwoPi * 40.0f * t) + 0.22f * std::sin(kTwoPi * 80.0f * t + 0.4f) +
           0.12f * std::sin(kTwoPi * 120.0f * t + 1.1f) + 0.08f * std::sin(kTwoPi * 200.0f * t) +
           0.16f * firing * firing * AircraftNoise(i);
  });
  // The two-bladed propeller: a whoosh at its 40 Hz blade pass.
  kit.propellerLoop = AircraftLoop("QVG_AircraftPropeller", 1.0f, [](float t, int i) {
    const float pass = 0.5f + 0.5f * std::sin(kTwoPi * 40.0f * t);
    const float smooth = 0.5f * (AircraftNoise(i) + AircraftNoise(i - 1));
    return 0.3f * pass * smooth + 0.18f * std::sin(kTwoPi * 40.0f * t);
  });
  return kit;
}

// Adds a purely visual part: it has no collider, so resizing it does not alter how the aircraft
// meets the ground. The size is applied as local scale, so the mesh is expected to be of unit
// size.
GameObject* AircraftShape(const char* name, platform::Transform& parent, platform::Mesh* mesh,
                          platform::Material* material, Vector3 at, Vector3 size, Vector3 euler = {}) {
  GameObject* go = GameObject::Create(name, &parent);
  go->transform().SetLocalPosition(at);
  go->transform().SetLocalRotation(Quaternion::Euler(euler));
  go->transform().SetLocalScale(size);
  go->AddComponent<platform::MeshFilter>()->SetSharedMesh(mesh);
  go->AddComponent<platform::MeshRenderer>()->SetSharedMaterial(material);
  return go;
}

// An empty, unscaled node: turning it swings the panel hung on it about the node's origin, and the
// panel's own scale is not distorted by its parent.
platform::Transform* AircraftPivot(const char* name, platform::Transform& parent, Vector3 at) {
  GameObject* go = GameObject::Create(name, &parent);
  go->transform().SetLocalPosition(at);
  return &go->transform();
}

}  // namespace

QVG_AircraftAutopilot* QVG_BuildAircraft(const QVG_AircraftPlacement& placement) {
  AircraftKit& kit = AircraftKitFor();
  GameObject* root = GameObject::Create("QVG_Aircraft");
  // Assembly happens while inactive because QVG_AircraftPhysics::Awake copies rest rotations and
  // sizes its wheel angles from the lists filled below. Had it woken on being added, those copies
  // would be empty, and the ailerons, elevators, flaps and wheel visuals would never move.
  root->SetActive(false);
  platform::Transform& body = root->transform();
  body.SetPositionAndRotation(placement.runwayStart + Vector3(0, QVG_AircraftSpec::kRestHeight, 0),
                              Quaternion::Euler(0, placement.runwayHeading, 0));

  auto* rigidbody = root->AddComponent<platform::Rigidbody>();
  rigidbody->SetMass(QVG_AircraftSpec::kMass);
  rigidbody->SetCenterOfMass(Vector3::zero());
  rigidbody->SetInertiaTensor(QVG_AircraftSpec::kInertia);
  rigidbody->SetAngularDrag(0.05f);
  rigidbody->SetInterpolation(platform::RigidbodyInterpolation::Interpolate);
  // The cabin's box keeps the aircraft on the ground should its gear fail.
  GameObject* hull = GameObject::Create("Hull", &body);
  // The box's underside is at 0.1 - 0.5 = -0.4, above the tyres' underside at -0.75 - 0.3 = -1.05
  // even with the legs fully compressed, so it clears level ground while the gear carries the
  // aircraft.
  hull->transform().SetLocalPosition({0, 0.1f, 0.3f});
  hull->AddComponent<platform::BoxCollider>()->SetSize({1.1f, 1.0f, 3.6f});

  auto* physics = root->AddComponent<QVG_AircraftPhysics>();

  // Airframe.
  AircraftShape("Fuselage", body, kit.box, kit.livery, {0, 0.1f, 0.4f}, {1.1f, 1.15f, 4.2f});
  AircraftShape("Cowling", body, kit.box, kit.wing, {0, 0.05f, 2.85f}, {0.95f, 0.9f, 0.9f});
  AircraftShape("Canopy", body, kit.box, kit.canopy, {0, 0.85f, 0.7f}, {0.95f, 0.5f, 1.5f});
  AircraftShape("TailCone", body, kit.box, kit.livery, {0, 0.25f, -3.1f}, {0.6f, 0.7f, 3.0f});
  AircraftShape("Wing", body, kit.box, kit.wing, {0, 0.62f, 0.45f}, {9.6f, 0.14f, 1.3f});
  AircraftShape("Stabiliser", body, kit.box, kit.wing, {0, 0.35f, -4.45f}, {3.2f, 0.1f, 0.6f});
  AircraftShape("Fin", body, kit.box, kit.livery, {0, 1.05f, -4.4f}, {0.1f, 1.3f, 0.8f});

  // Hinged surfaces: a pivot on the hinge line with the panel behind it.
  for (float side : {-1.0f, 1.0f}) {
    // The left side comes first and so takes index 0 in each list; AnimateSurfaces reverses the
    // first aileron by that index. The pivots lie on the trailing edges: the wing ends at 0.45 -
    // 0.65 = -0.2 and the stabiliser at -4.45 - 0.3 = -4.75. A panel 0.44 deep centred at -0.22
    // has its front edge on the hinge.
    platform::Transform* aileron = AircraftPivot(side < 0 ? "AileronLeft" : "AileronRight", body,
                                                 {side * 3.6f, 0.62f, -0.2f});
    AircraftShape("Panel", *aileron, kit.box, kit.wing, {0, 0, -0.22f}, {2.2f, 0.08f, 0.44f});
    physics->ailerons.emplace_back(aileron);
    platform::Transform* flap = AircraftPivot(side < 0 ? "FlapLeft" : "FlapRight", body, {side * 1.6f, 0.6f, -0.2f});
    AircraftShape("Panel", *flap, kit.box, kit.wing, {0, 0, -0.22f}, {1.9f, 0.08f, 0.44f});
    physics->flapSurfaces.emplace_back(flap);
    platform::Transform* elevator = AircraftPivot(side < 0 ? "ElevatorLeft" : "ElevatorRight", body,
                                                  {side * 0.85f, 0.35f, -4.75f});
    AircraftShape("Panel", *elevator, kit.box, kit.wing, {0, 0, -0.2f}, {1.5f, 0.06f, 0.4f});
    physics->elevators.emplace_back(elevator);
    // Navigation lights: red on the left wingtip, green on the right.
    AircraftShape("NavLight", body, kit.box, side < 0 ? kit.red : kit.green, {side * 4.85f, 0.62f, 0.45f},
                  {0.1f, 0.1f, 0.16f});
  }
  platform::Transform* rudder = AircraftPivot("Rudder", body, {0, 1.05f, -4.8f});
  AircraftShape("Panel", *rudder, kit.box, kit.livery, {0, 0, -0.22f}, {0.08f, 1.25f, 0.44f});
  physics->rudder = platform::Ref<platform::Transform>(rudder);
  AircraftShape("TailLight", body, kit.box, kit.white, {0, 1.72f, -4.75f}, {0.08f, 0.08f, 0.12f});

  platform::Transform* propeller = AircraftPivot("Propeller", body, {0, 0.05f, 3.35f});
  AircraftShape("Spinner", *propeller, kit.box, kit.dark, {0, 0, 0.05f}, {0.3f, 0.3f, 0.3f});
  AircraftShape("Blades", *propeller, kit.box, kit.dark, {0, 0, 0}, {0.14f, 1.9f, 0.04f});
  physics->propeller = platform::Ref<platform::Transform>(propeller);

  // Landing gear: left main, right main, nose.
  const Vector3 gear[] = {{-QVG_AircraftSpec::kMainGearX, QVG_AircraftSpec::kGearY, QVG_AircraftSpec::kMainGearZ},
                          {QVG_AircraftSpec::kMainGearX, QVG_AircraftSpec::kGearY, QVG_AircraftSpec::kMainGearZ},
                          {0, QVG_AircraftSpec::kGearY, QVG_AircraftSpec::kNoseGearZ}};
  const char* gearNames[] = {"WheelLeft", "WheelRight", "WheelNose"};
  // This order is a contract with StepWheels, which steers index 2 and gives it the nose brake
  // torque, and treats 0 and 1 as main wheels. The wheels and their visuals are added in the same
  // pass because LateUpdate pairs them by index.
  for (int i = 0; i < 3; ++i) {
    GameObject* holder = GameObject::Create(gearNames[i], &body);
    holder->transform().SetLocalPosition(gear[i]);
    auto* wheel = holder->AddComponent<platform::WheelCollider>();
    wheel->SetRadius(QVG_AircraftSpec::kWheelRadius);
    wheel->SetMass(12.0f);
    wheel->SetSuspensionDistance(QVG_AircraftSpec::kSuspension);
    // The nose leg is stiffer and rides higher in its travel: braking on the
    // main wheels pitches the nose down onto it.
    wheel->SetSuspensionSpring(i < 2 ? platform::JointSpring{45000.0f, 5000.0f, 0.5f}
                                     : platform::JointSpring{90000.0f, 6000.0f, 0.35f});
    wheel->SetWheelDampingRate(0.5f);
    physics->wheels.emplace_back(wheel);
    // The visual hangs on the body, not on the collider's holder, since LateUpdate moves it to the
    // wheel's world position while the holder stays put.
    platform::Transform* visual = AircraftPivot("Visual", body, gear[i]);
    const float d = 2.0f * QVG_AircraftSpec::kWheelRadius;
    // The 90 degree roll lays the cylinder's axis along the axle. It sits on the child, which
    // leaves the pivot unrotated for spin about x and steering about y.
    AircraftShape("Tyre", *visual, kit.wheel, kit.tyre, {}, {d, 0.18f, d}, {0, 0, 90});
    physics->wheelVisuals.emplace_back(visual);
    AircraftShape("Strut", body, kit.box, kit.dark, gear[i] + Vector3(0, 0.3f, 0), {0.08f, 0.6f, 0.08f});
  }

  if (placement.withSound) {
    auto* audio = root->AddComponent<QVG_AircraftAudio>();
    // Sources are created stopped and at zero volume, so they stay silent until something starts
    // them and raises it.
    const auto source = [&](const char* name, Vector3 at, platform::AudioClip* clip) {
      GameObject* go = GameObject::Create(name, &body);
      go->transform().SetLocalPosition(at);
      auto* s = go->AddComponent<platform::AudioSource>();
      s->clip = clip;
      s->playOnAwake = false;
      s->loop = true;
      s->spatialBlend = 1.0f;
      s->minDistance = 8.0f;
      s->maxDistance = 600.0f;
      s->volume = 0.0f;
      return s;
    };
    audio->engineSource = platform::Ref<platform::AudioSource>(source("EngineSound", {0, 0, 2.6f}, kit.engineLoop));
    audio->propellerSource =
        platform::Ref<platform::AudioSource>(source("PropellerSound", {0, 0, 3.4f}, kit.propellerLoop));
  }

  // Runway values are set before activation, so they are in place when the autopilot wakes; its
  // altitude, delays and taxi speed keep their defaults.
  auto* autopilot = root->AddComponent<QVG_AircraftAutopilot>();
  autopilot->runwayStart = placement.runwayStart;
  autopilot->runwayHeading = placement.runwayHeading;
  autopilot->runwayLength = placement.runwayLength;
  root->SetActive(true);
  return autopilot;
}

}  // namespace QuorvaneGames::Aircraft
