/*
 * Both trigger callbacks feed one contact check, which measures how fast a vehicle moves along the
 * pile's plane and hands a fast enough hit to the scatter step. Scattering latches a flag, swaps
 * the pile mesh for a single batch of emitted particles and disables the sensor. Start-up must
 * find both the mesh and the particle system, or the component switches itself off.
 */
#include "vexa/demo/world/LindmoorLooseLitter.h"

#include <algorithm>

#include "vexa/demo/world/LindmoorVehicleContact.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/math/random.h"
#include "vexa/platform/particles/particle_system.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

void LindmoorLooseLitter::Awake() {
  platform::SphereCollider* sensor = GetComponent<platform::SphereCollider>();
  *sensor_ = platform::Ref<platform::SphereCollider>(sensor);
  if (sensor != nullptr) sensor->SetIsTrigger(true);
  platform::ParticleSystem* particles = scatterParticles.get();
  if (settledPile.get() == nullptr || particles == nullptr) {
    platform::Debug::LogError(MissingPartsMessage, platform::Ref<const platform::Object>(this));
    if (sensor != nullptr) sensor->SetEnabled(false);
    SetEnabled(false);
    return;
  }
  // Clears any particles already alive, so nothing shows before the pile is hit.
  particles->Stop(true, platform::ParticleSystemStopBehavior::StopEmittingAndClear);
}

void LindmoorLooseLitter::OnTriggerEnter(platform::Collider& other) { Contact(other); }

void LindmoorLooseLitter::OnTriggerStay(platform::Collider& other) { Contact(other); }

void LindmoorLooseLitter::Contact(platform::Collider& other) {
  // Checked before the body lookup because the stay callback repeats while something remains
  // inside the sensor.
  if (*scattered_ || !enabled() || settledPile.get() == nullptr || scatterParticles.get() == nullptr) return;
  const platform::Rigidbody* body = LindmoorVehicleBody(other, LindmoorVehicleRoot::OnTheBody);
  if (body == nullptr) return;
  const platform::Vector3 up = transform().up();
  platform::Vector3 velocity = LindmoorContactVelocity(*body, other, transform().position());
  velocity -= up * platform::Vector3::Dot(velocity, up);  // along the pile's own plane
  const float speed = velocity.magnitude() * 3.6f;
  // The threshold of at least 1 km/h also means Scatter gets a velocity with a usable direction.
  if (speed < std::max(minimumSpeedKph, 1.0f)) return;
  Scatter(velocity, speed);
}

void LindmoorLooseLitter::Scatter(const platform::Vector3& velocity, float speed) {
  platform::ParticleSystem& particles = *scatterParticles.get();
  *triggerSpeed_ = speed;
  *scattered_ = true;
  *emitted_ = std::min(std::clamp(pieceCount, 1, MaxPieces), particles.main.maxParticles);
  settledPile.get()->SetEnabled(false);
  if (platform::SphereCollider* sensor = sensor_->get()) sensor->SetEnabled(false);

  // A minimum equal to the full-throw speed would divide by zero, so it takes the slow throw. With
  // the default 25 km/h minimum, a hit at 57.5 km/h gives k = 0.5 and a forward throw of 4.25 m/s.
  const float k = minimumSpeedKph == FullThrowSpeedKph
                      ? 0.0f
                      : platform::Mathf::Clamp01((speed - minimumSpeedKph) / (FullThrowSpeedKph - minimumSpeedKph));
  const float forward = SlowThrow + (FastThrow - SlowThrow) * k;
  const platform::Vector3 d = velocity.normalized();
  const platform::Vector3 u = transform().up();
  // Contact removed the part of the velocity along up, so u and d are perpendicular and side has
  // unit length.
  const platform::Vector3 side = platform::Vector3::Cross(u, d);
  const float r = std::max(spreadRadius, 0.05f);
  platform::RandomSource& random = platform::Random::Shared();
  particles.Play();
  for (int i = 0; i < *emitted_; ++i) {
    const platform::Vector2 c = random.insideUnitCircle();
    platform::ParticleSystem::EmitParams piece;
    piece.hasPosition = true;
    // Pieces start inside a disc 0.06 units above the pile's local origin, following its rotation
    // and scale.
    piece.position = transform().TransformPoint({r * c.x, 0.06f, r * c.y});
    piece.hasVelocity = true;
    // Only the forward part depends on the vehicle's speed; the lift and the sideways spread are
    // random for each piece.
    piece.velocity = d * forward + u * random.Range(1.8f, 3.4f) + side * random.Range(-1.8f, 1.8f);
    piece.hasRotation3D = true;
    piece.rotation3D = {random.Range(0.0f, 360.0f), random.Range(0.0f, 360.0f), random.Range(0.0f, 360.0f)};
    piece.hasAngularVelocity3D = true;
    piece.angularVelocity3D = {random.Range(-150.0f, 150.0f), random.Range(-110.0f, 110.0f),
                               random.Range(-180.0f, 180.0f)};
    particles.Emit(piece, 1);
  }
}

}  // namespace QuorvaneGames
