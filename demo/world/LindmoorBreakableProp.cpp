/*
 * Turns a standing prop into loose debris on the first fast enough vehicle contact. Awake stores
 * the body and colliders that the release reuses. Both trigger callbacks feed TryRelease, which
 * filters contacts by vehicle body and speed and passes the contact velocity to Break. Break
 * computes the launch velocity, layer mask and vehicle collider list that both release paths
 * share, then picks between fragments and the whole prop. The broken flag is never cleared here,
 * so later contacts end at once.
 */
#include "vexa/demo/world/LindmoorBreakableProp.h"

#include <algorithm>
#include <cmath>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/demo/world/LindmoorPropEffects.h"
#include "vexa/demo/world/LindmoorVehicleContact.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/layers.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

namespace {

// The layer a settings field names, or -1.
int BreakableNamedLayer(const std::string& name) {
  // An empty name skips the lookup. Callers must test for a negative result before they shift by
  // it or assign it.
  return name.empty() ? -1 : platform::LayerMask::NameToLayer(name);
}

// The vehicle, wheel and prop layers the stored settings name: what released
// parts never collide with.
int BreakableExcludedLayers() {
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  if (settings == nullptr) return 0;
  int mask = 0;
  for (const std::string* name : {&settings->VEXALayer, &settings->VEXAWheelColliderLayer, &settings->VEXAPropLayer}) {
    const int layer = BreakableNamedLayer(*name);
    // A missing layer is skipped because a shift by -1 is undefined. Layers 8 and 10, for example,
    // give 256 | 1024 = 1280.
    if (layer >= 0) mask |= 1 << layer;
  }
  return mask;
}

// Shortens a vector to the limit and keeps its direction. With a limit of 0 or more, a zero vector
// comes back unchanged and never reaches the division.
platform::Vector3 BreakableClampMagnitude(const platform::Vector3& v, float limit) {
  const float length = v.magnitude();
  return length > limit ? v * (limit / length) : v;
}

// Works pair by pair, so it also covers vehicle colliders on layers that the exclusion mask does
// not name.
void BreakableIgnoreVehicle(platform::Collider& part, const std::vector<platform::Collider*>& vehicleColliders) {
  for (platform::Collider* c : vehicleColliders) platform::Physics::IgnoreCollision(part, *c, true);
}

}  // namespace

void LindmoorBreakableProp::Awake() {
  platform::Rigidbody* body = GetComponent<platform::Rigidbody>();
  *body_ = platform::Ref<platform::Rigidbody>(body);
  // Kinematic until the release, so neither gravity nor a push moves the standing prop.
  if (body != nullptr) body->SetIsKinematic(true);
  std::vector<platform::Collider*> colliders;  // once, at wake
  gameObject().GetComponentsInChildren(colliders, true);
  sensors_->clear();
  for (platform::Collider* c : colliders) {
    c->SetIsTrigger(true);
    sensors_->push_back(platform::Ref<platform::Collider>(c));
  }
  VEXA_Settings* settings = VEXASettings();
  // The layer step comes last, so leaving early still keeps the body and sensors ready.
  if (settings == nullptr || !settings->setLayers) return;
  const int layer = BreakableNamedLayer(settings->VEXAPropLayer);
  if (layer < 0) return;
  gameObject().SetLayer(layer);
  // Colliders may sit on child objects, and each object has a layer of its own.
  for (platform::Collider* c : colliders) c->gameObject().SetLayer(layer);
}

void LindmoorBreakableProp::OnTriggerEnter(platform::Collider& other) { TryRelease(other); }

// Stay is checked as well as enter because a vehicle can touch slowly and then speed up: with
// breakSpeed 1, a touch at 0.6 m/s does nothing, but 1.2 m/s during the same overlap breaks the
// prop.
void LindmoorBreakableProp::OnTriggerStay(platform::Collider& other) { TryRelease(other); }

void LindmoorBreakableProp::TryRelease(platform::Collider& other) {
  if (*broken_) return;
  const platform::Rigidbody* vehicleBody = LindmoorVehicleBody(other, LindmoorVehicleRoot::OnTheBody);
  if (vehicleBody == nullptr) return;
  const platform::Vector3 velocity = LindmoorContactVelocity(*vehicleBody, other, transform().position());
  if (velocity.magnitude() < breakSpeed) return;
  Break(other, velocity);
}

// Raises the flag first, so contacts from the prop's other sensors return early. `other` must have
// an attached rigid body, since its object supplies the vehicle colliders.
void LindmoorBreakableProp::Break(platform::Collider& other, const platform::Vector3& velocity) {
  *broken_ = true;
  *impactSpeed_ = velocity.magnitude();
  std::vector<platform::Light*> lights;  // once, at the break
  gameObject().GetComponentsInChildren(lights, true);
  for (platform::Light* light : lights) light->SetEnabled(false);
  if (auto* effects = GetComponent<LindmoorPropEffects>()) effects->PlayImpact(*impactSpeed_);

  // The lift is added after the clamp. A contact at 10 m/s launches at 5.5 m/s plus the lift; at
  // 30 m/s the share of 16.5 is cut to 12 before the lift.
  const platform::Vector3 launch =
      BreakableClampMagnitude(velocity * LaunchShare, MaxLaunchSpeed) + platform::Vector3::up() * LaunchLift;
  const int excluded = BreakableExcludedLayers();
  std::vector<platform::Collider*> vehicleColliders;
  other.attachedRigidbody()->gameObject().GetComponentsInChildren(vehicleColliders, true);
  if (!pieces.empty())
    ReleaseFragments(launch, excluded, vehicleColliders);
  else
    KnockInOnePiece(other, velocity, launch, excluded, vehicleColliders);
  // Removes the prop's own object on both paths; fragments are detached from it and carry their
  // own timers.
  platform::Destroy(&gameObject(), std::max(debrisLifetime, 1.0f));
}

void LindmoorBreakableProp::ReleaseFragments(const platform::Vector3& launch, int excluded,
                                             const std::vector<platform::Collider*>& vehicleColliders) {
  for (const platform::Ref<platform::Collider>& sensor : *sensors_)
    if (platform::Collider* c = sensor.get()) c->SetEnabled(false);
  std::vector<platform::Renderer*> renderers;
  gameObject().GetComponentsInChildren(renderers, true);
  for (platform::Renderer* r : renderers) r->SetEnabled(false);

  const VEXA_Settings* settings = VEXA_Settings::Instance();
  const int propLayer = settings != nullptr ? BreakableNamedLayer(settings->VEXAPropLayer) : -1;
  platform::Rigidbody* body = body_->get();
  const float propMass = body != nullptr ? body->mass() : 1.0f;
  const platform::Vector3 centerOfMass = body != nullptr ? body->centerOfMass() : platform::Vector3::zero();
  // Pieces skipped below still count in the division. A 10 kg prop with 4 pieces gives 2.5 kg
  // each; 1 kg over 8 pieces gives 0.125, raised to 0.2. Break calls this only with a non-empty
  // list.
  const float pieceMass = std::max(MinPieceMass, propMass / static_cast<float>(pieces.size()));
  const float lifetime = std::max(debrisLifetime, 1.0f);
  for (const Piece& piece : pieces) {
    platform::Mesh* mesh = piece.mesh.get();
    platform::Material* material = piece.material.get();
    if (mesh == nullptr || material == nullptr) continue;
    // Created under the prop so that the local position resolves in the prop's space, then
    // detached with its world pose kept, so that it outlives the prop's object.
    platform::GameObject* fragment = platform::GameObject::Create(gameObject().name() + DebrisSuffix, &transform());
    fragment->transform().SetLocalPosition(piece.localPosition);
    fragment->transform().SetParent(nullptr, true);
    if (propLayer >= 0) fragment->SetLayer(propLayer);
    fragment->AddComponent<platform::MeshFilter>()->SetSharedMesh(mesh);
    fragment->AddComponent<platform::MeshRenderer>()->SetSharedMaterial(material);
    auto* box = fragment->AddComponent<platform::BoxCollider>();
    const platform::Bounds& bounds = mesh->bounds();
    box->SetCenter(bounds.center());
    const platform::Vector3 size = bounds.size();
    // A flat mesh has no extent on one axis; the minimum gives its box some thickness.
    box->SetSize({std::max(size.x, MinPieceExtent), std::max(size.y, MinPieceExtent), std::max(size.z, MinPieceExtent)});
    box->SetExcludeLayers(platform::LayerMask(box->excludeLayers().value | excluded));
    BreakableIgnoreVehicle(*box, vehicleColliders);
    auto* pieceBody = fragment->AddComponent<platform::Rigidbody>();
    pieceBody->SetMass(pieceMass);
    pieceBody->SetCollisionDetectionMode(platform::CollisionDetectionMode::ContinuousSpeculative);
    pieceBody->SetMaxAngularVelocity(PieceMaxAngularSpeed);
    // Speed grows with distance from the centre of mass: 1 m away gives 2 m/s outward, 2 m would
    // give 4 and is cut to 2.5.
    const platform::Vector3 spread =
        BreakableClampMagnitude(transform().TransformDirection((piece.localPosition - centerOfMass) * 2.0f), MaxSpreadSpeed);
    pieceBody->AddForce(launch + spread, platform::ForceMode::VelocityChange);
    // The running count gives each fragment a different but repeatable tumble. For n = 1 the spin
    // is about (2.70, -0.52, 0.17) rad/s; no n can exceed 4 * sqrt(3), about 6.9, which stays
    // under the cap of 8.
    const float n = static_cast<float>(*released_ + 1);
    pieceBody->AddTorque(platform::Vector3(std::sin(2.4f * n), std::cos(1.7f * n), std::sin(3.1f * n)) * 4.0f,
                         platform::ForceMode::VelocityChange);
    ++*released_;
    platform::Destroy(fragment, lifetime);
  }
}

void LindmoorBreakableProp::KnockInOnePiece(platform::Collider& other, const platform::Vector3& velocity,
                                            const platform::Vector3& launch, int excluded,
                                            const std::vector<platform::Collider*>& vehicleColliders) {
  for (const platform::Ref<platform::Collider>& sensor : *sensors_) {
    platform::Collider* c = sensor.get();
    if (c == nullptr) continue;
    // The sensors become solid so the loose prop can land on the world; the exclusions below keep
    // it from pushing back on the vehicle.
    c->SetIsTrigger(false);
    c->SetExcludeLayers(platform::LayerMask(c->excludeLayers().value | excluded));
    BreakableIgnoreVehicle(*c, vehicleColliders);
  }
  if (platform::Rigidbody* body = body_->get()) {
    // Must come before the forces, because a kinematic body does not respond to them.
    body->SetIsKinematic(false);
    const platform::Vector3 centre = body->worldCenterOfMass();
    // Applied at the vehicle collider's point nearest the centre of mass, so an off-centre hit
    // also turns the prop.
    body->AddForceAtPosition(launch, other.ClosestPoint(centre), platform::ForceMode::VelocityChange);
    // The axis is level and at right angles to the travel, so the top tips forward: a hit along +z
    // gives 2 rad/s about +x.
    body->AddTorque(platform::Vector3::Cross(platform::Vector3::up(), velocity.normalized()) * 2.0f,
                    platform::ForceMode::VelocityChange);
  }
  *released_ = 1;
}

}  // namespace QuorvaneGames
