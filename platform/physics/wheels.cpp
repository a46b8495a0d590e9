// Wheel colliders: a ray per wheel, a preloaded spring-damper suspension and
// a slip-curve tire coupled to the wheel's spin, as forces added to the body
// before each step.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "vexa/platform/math/mathf.h"
#include "vexa/platform/physics/detail/forces.h"
#include "vexa/platform/physics/detail/wheel_set.h"
#include "vexa/platform/physics/physics_world.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/scene/game_object.h"

namespace platform {

namespace detail {

namespace {

constexpr float kSlipFloor = 0.5f;   // m/s: slower forward speeds count as this in the slips
constexpr float kLowSpeed = 0.5f;    // m/s: below it the grip rises toward the curves' peaks
constexpr float kMinRadius = 0.01f;  // m: smaller wheels do nothing
constexpr float kMinResponse = 0.25f;  // least contact response, as a fraction of 1 / mass

btVector3 VelocityAt(const btRigidBody& rb, const Vector3& point) {
  return rb.getVelocityInLocalPoint(ToBt(point) - rb.getCenterOfMassPosition());
}

// Moves the spin toward 0 by the brake's change `brake` (rad/s), stopping at 0.
float Braked(float spin, float brake) {
  if (std::fabs(spin) <= brake) return 0.0f;
  return spin > 0.0f ? spin - brake : spin + brake;
}

}  // namespace

BodyRec* AttachedBodyRec(const WheelCollider& wheel) {
  const Rigidbody* component = wheel.attachedRigidbody();
  return component != nullptr ? WorldImpl::BodyOf(*component) : nullptr;
}

WheelSet::WheelSet(WorldImpl& world) : world_(world) {
  recs_.reserve(64);
  work_.reserve(64);
  contacts_.reserve(64);
  candidates_.reserve(64);
}

WheelRec* WheelSet::Add(WheelCollider& wheel) {
  auto owned = std::make_unique<WheelRec>();
  WheelRec* rec = owned.get();
  rec->set = this;
  rec->wheel = &wheel;
  rec->serial = wheel.GetInstanceID();
  recs_.push_back(std::move(owned));
  stale_ = true;
  return rec;
}

void WheelSet::Remove(WheelRec& rec) {
  rec.removed = true;
  rec.wheel = nullptr;
  rec.body = nullptr;
  stale_ = true;
}

void WheelSet::Clear() {
  for (auto& r : recs_)
    if (r->wheel != nullptr) r->wheel->rec_.get() = nullptr;
  recs_.clear();
  work_.clear();
}

// Which body a wheel belongs to changes only with the structure or the
// parents, which move the world's attachment serial at the sync before each
// step: the records keep their bodies and their order between such changes,
// and the step reads them straight from this list.
void WheelSet::Resolve() {
  std::erase_if(recs_, [](const auto& r) { return r->removed; });
  for (auto& r : recs_) r->body = AttachedBodyRec(*r->wheel);
  // A record without a body sorts first; it is left out of every step.
  std::sort(recs_.begin(), recs_.end(), [](const auto& a, const auto& b) {
    const std::uint64_t sa = a->body != nullptr ? a->body->serial : 0;
    const std::uint64_t sb = b->body != nullptr ? b->body->serial : 0;
    return sa != sb ? sa < sb : a->serial < b->serial;
  });
  stale_ = false;
  resolvedSerial_ = world_.attachmentSerial;
}

void WheelSet::Step(float dt) {
  if (dt <= 0.0f) return;
  if (stale_ || resolvedSerial_ != world_.attachmentSerial) Resolve();
  work_.clear();
  for (auto& r : recs_) {
    WheelRec& rec = *r;
    const WheelCollider& wheel = *rec.wheel;
    BodyRec* body = rec.body;
    if (body == nullptr || !body->inWorld || body->body == nullptr) {
      rec.grounded = false;
      rec.compression = 0.0f;
      continue;
    }
    Work w;
    w.rec = &rec;
    w.body = body;
    w.bodySerial = body->serial;
    w.top = wheel.transform().TransformPoint(wheel.center());
    // Read now, while the walk up to the body that the point above made is
    // still in the cache, rather than in Prepare after every other wheel.
    w.rotation = wheel.transform().rotation();
    w.local = Quaternion::Inverse(body->objectRotation) * (w.top - body->objectPosition) - body->com;
    work_.push_back(w);
  }
  contacts_.resize(work_.size());
  for (std::size_t begin = 0; begin < work_.size();) {
    std::size_t end = begin + 1;
    while (end < work_.size() && work_[end].body == work_[begin].body) ++end;
    ShareSprungMasses(begin, end);
    const float speed = FromBt(work_[begin].body->rb->getLinearVelocity()).magnitude();
    int substeps = 1;
    for (std::size_t i = begin; i < end; ++i) {
      const WheelCollider& wheel = *work_[i].rec->wheel;
      substeps = std::max(substeps, speed < wheel.substepThreshold_ ? wheel.substepsBelow_ : wheel.substepsAbove_);
    }
    for (std::size_t i = begin; i < end; ++i) Prepare(work_[i], contacts_[i], dt, substeps);
    SolveTires(begin, end, dt, substeps);
    for (std::size_t i = begin; i < end; ++i) Finish(work_[i], contacts_[i], dt);
    begin = end;
  }
}

// The body's mass shared among its wheels so that the shares balance about
// the centre of mass in the body's horizontal plane (least squares over the
// wheel positions; negative shares, from a centre of mass outside the wheels,
// are dropped and the rest scaled back to the whole mass).
void WheelSet::ShareSprungMasses(std::size_t begin, std::size_t end) {
  const float mass = work_[begin].body->body->mass();
  const float n = static_cast<float>(end - begin);
  float sx = 0, sz = 0, sxx = 0, sxz = 0, szz = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const Vector3& p = work_[i].local;
    sx += p.x;
    sz += p.z;
    sxx += p.x * p.x;
    sxz += p.x * p.z;
    szz += p.z * p.z;
  }
  // Solve [n sx sz; sx sxx sxz; sz sxz szz] l = (mass, 0, 0); the small
  // regularisation keeps lines of wheels (and a single wheel) solvable.
  const float eps = 1e-6f * (1.0f + sxx + szz);
  const double a = n, b = sx, c = sz, e = sxx + eps, f = sxz, i = szz + eps;
  const double det = a * (e * i - f * f) - b * (b * i - f * c) + c * (b * f - e * c);
  const double m = mass;
  double l0 = 0.0, l1 = 0.0, l2 = 0.0;
  if (det > 0.0) {
    l0 = m * (e * i - f * f) / det;
    l1 = -m * (b * i - c * f) / det;
    l2 = m * (b * f - c * e) / det;
  }
  float total = 0.0f;
  for (std::size_t k = begin; k < end; ++k) {
    const Vector3& p = work_[k].local;
    const float share = static_cast<float>(l0 + l1 * static_cast<double>(p.x) + l2 * static_cast<double>(p.z));
    work_[k].rec->sprungMass = std::max(0.0f, share);
    total += work_[k].rec->sprungMass;
  }
  for (std::size_t k = begin; k < end; ++k)
    work_[k].rec->sprungMass = total > 0.0f ? work_[k].rec->sprungMass * (mass / total) : mass / n;
}

// The wheel's ground, suspension load and contact frame for this step. A
// wheel off the ground (or too small to touch it) spins freely here.
void WheelSet::Prepare(const Work& work, Contact& w, float dt, int substeps) {
  WheelRec& rec = *work.rec;
  const WheelCollider& wheel = *rec.wheel;
  BodyRec& body = *work.body;
  const float radius = wheel.radius();
  const float travel = wheel.suspensionDistance();
  const Quaternion rotation = work.rotation;
  const Vector3 up = rotation * Vector3::up();
  const Quaternion steered = rotation * Quaternion::AngleAxis(wheel.steerAngle(), Vector3::up());
  w.radius = radius;
  w.inertia = 0.5f * wheel.mass() * radius * radius;
  w.motor = wheel.motorTorque();
  w.brake = wheel.brakeTorque();
  w.damping = wheel.wheelDampingRate();
  w.ground = nullptr;
  if (w.motor != 0.0f && !body.kinematic && !body.rb->isActive()) world_.Wake(body);

  // The ground: the nearest collider the wheel may touch along its travel.
  LocalHit contact;
  if (radius >= kMinRadius) {
    QueryFilter filter;
    filter.hitTriggers = false;
    filter.layerMask = 0;
    const int layer = wheel.gameObject().layer();
    for (int j = 0; j < 32; ++j)
      if (!world_.LayersIgnored(layer, j)) filter.layerMask |= 1 << j;
    filter.forLayer = layer;  // what excludes the wheel's layer is not its ground
    candidates_.clear();
    const Vector3 down = -up;
    world_.queries.GatherCast(work.top, down, travel + radius, 0.0f, filter, candidates_);
    float best = travel + radius;
    for (const ColliderRec* c : candidates_) {
      if (c->body == &body) continue;
      LocalHit hit;
      if (!CastShape(*c, c->ShapeWorld(), work.top, down, best, 0.0f, hit)) continue;
      if (w.ground == nullptr || hit.t < contact.t || (hit.t == contact.t && c->serial < w.ground->serial)) {
        w.ground = c;
        contact = hit;
        best = hit.t;
      }
    }
  }
  if (w.ground == nullptr) {
    rec.grounded = false;
    rec.compression = 0.0f;
    if (radius >= kMinRadius) {
      const float h = dt / static_cast<float>(substeps);
      for (int k = 0; k < substeps; ++k) {
        const float spin = (rec.spin + w.motor * h / w.inertia) / (1.0f + w.damping * h / w.inertia);
        rec.spin = Braked(spin, w.brake * h / w.inertia);
      }
    }
    return;
  }

  // Suspension.
  const float toCentre = std::clamp(contact.t - radius, 0.0f, travel);
  w.compression = travel - toCentre;
  w.point = contact.point;
  w.normal = contact.normal;
  const btRigidBody* groundBody = w.ground->body != nullptr ? w.ground->body->rb.get() : nullptr;
  w.groundVelocity = groundBody != nullptr ? FromBt(VelocityAt(*groundBody, w.point)) : Vector3::zero();
  const Vector3 relative = FromBt(VelocityAt(*body.rb, w.point)) - w.groundVelocity;
  const float compressing = -Vector3::Dot(relative, up);
  const float share = rec.sprungMass;
  const Vector3 g = body.body->useGravity() ? world_.gravity : Vector3::zero();
  const JointSpring spring = wheel.suspensionSpring();
  const float rest = std::clamp(spring.targetPosition, 0.0f, 1.0f) * travel;
  w.load = std::max(0.0f, share * g.magnitude() - StableSpringForce(spring.spring, spring.damper, share, dt,
                                                                     w.compression - rest, compressing));

  // Contact frame along the ground.
  Vector3 forward = steered * Vector3::forward();
  forward -= w.normal * Vector3::Dot(forward, w.normal);
  if (forward.sqrMagnitude() < 1e-8f) forward = Vector3::Cross(steered * Vector3::right(), w.normal);
  w.forward = forward.normalized();
  w.side = Vector3::Cross(w.normal, w.forward);
  const Vector3 centre = work.top - up * toCentre;
  w.at = centre - up * (radius - wheel.forceAppPointDistance());
  const WheelFrictionCurve& fc = wheel.forwardFriction();
  const WheelFrictionCurve& sc = wheel.sidewaysFriction();
  w.peakX = std::max(0.0f, fc.extremumValue * fc.stiffness) * w.load;
  w.peakY = std::max(0.0f, sc.extremumValue * sc.stiffness) * w.load;
}

// The tires of one body, solved together over the substeps as friction
// constraints on the body's velocity at the end of the step. Each wheel's
// forward and sideways impulses are sized with the effective mass of the
// body at its contact (its mass and inertia, so a force below the centre of
// mass that also rolls the body does not overshoot), scaled by the wheel's
// share of the sprung mass: wheels that all push together then stop the body
// once, not once each, and share the work by their loads whatever their
// order. Every impulse stays within the tire's grip of that substep. A braked
// wheel that the brake can hold moves with the body; one that the tire's
// torque turns against the brake rolls, coupled to its spin.
void WheelSet::SolveTires(std::size_t begin, std::size_t end, float dt, int substeps) {
  BodyRec& body = *work_[begin].body;
  const btRigidBody& rb = *body.rb;
  const Rigidbody& component = *body.body;
  float invMass = rb.getInvMass();
  btMatrix3x3 invInertia = rb.getInvInertiaTensorWorld();
  if (invMass <= 0.0f) {  // kinematic: the tires still report what they would do
    invMass = 1.0f / component.mass();
    invInertia.setValue(0, 0, 0, 0, 0, 0, 0, 0, 0);
  }
  const btVector3 com = rb.getCenterOfMassPosition();
  const float h = dt / static_cast<float>(substeps);

  // The body's velocity at the end of the step without its tires: what was
  // added to it for this step, gravity and the suspension's loads.
  btVector3 v = rb.getLinearVelocity() + (ToBt(body.force) * invMass + ToBt(body.acceleration)) * dt +
                ToBt(body.impulse) * invMass + ToBt(body.velocityChange);
  btVector3 av = rb.getAngularVelocity() + invInertia * (ToBt(body.torque) * dt + ToBt(body.angularImpulse)) +
                 ToBt(body.angularAcceleration) * dt + ToBt(body.angularVelocityChange);
  if (component.useGravity()) v += ToBt(world_.gravity) * dt;

  bool any = false;
  for (std::size_t i = begin; i < end; ++i) {
    Contact& w = contacts_[i];
    if (w.ground == nullptr) continue;
    any = true;
    const btVector3 rAt = ToBt(w.at) - com;
    const btVector3 rPoint = ToBt(w.point) - com;
    const btVector3 load = ToBt(w.normal * (w.load * dt));
    v += load * invMass;
    av += invInertia * rAt.cross(load);
    w.rPoint = FromBt(rPoint);
    // Contact speed change per unit impulse: the body's share, and a moving
    // ground's, which gives way too (its speed is held for the step).
    float groundX = 0.0f;
    float groundY = 0.0f;
    const BodyRec* groundRec = w.ground->body;
    if (groundRec != nullptr && !groundRec->kinematic && groundRec->rb->getInvMass() > 0.0f) {
      const btRigidBody& g = *groundRec->rb;
      const btVector3 rg = ToBt(w.point) - g.getCenterOfMassPosition();
      const btVector3 cx = rg.cross(ToBt(w.forward));
      const btVector3 cy = rg.cross(ToBt(w.side));
      groundX = g.getInvMass() + (g.getInvInertiaTensorWorld() * cx).dot(cx);
      groundY = g.getInvMass() + (g.getInvInertiaTensorWorld() * cy).dot(cy);
    }
    const btVector3 angX = invInertia * rAt.cross(ToBt(w.forward));
    const btVector3 angY = invInertia * rAt.cross(ToBt(w.side));
    w.angX = FromBt(angX);
    w.angY = FromBt(angY);
    // A force applied far above the contact barely moves it (or moves it
    // back): keep the response at least a fraction of the translation's.
    const float kX = std::max(kMinResponse * invMass, invMass + angX.dot(rPoint.cross(ToBt(w.forward)))) + groundX;
    const float kY = std::max(kMinResponse * invMass, invMass + angY.dot(rPoint.cross(ToBt(w.side)))) + groundY;
    // The wheel's share of the body: its compliance grows as its share shrinks.
    const float share = std::min(1.0f, work_[i].rec->sprungMass * invMass);
    const float cX = share > 0.0f ? kX / share : 0.0f;
    const float cY = share > 0.0f ? kY / share : 0.0f;
    w.massX = share > 0.0f ? 1.0f / cX : 0.0f;
    w.massY = share > 0.0f ? 1.0f / cY : 0.0f;
    w.rollingMass = share > 0.0f ? 1.0f / (cX + w.radius * w.radius / w.inertia) : 0.0f;
    w.invInertia = 1.0f / w.inertia;
    w.linX = w.forward * invMass;
    w.linY = w.side * invMass;
    w.sumX = w.sumY = 0.0f;
    w.motorStep = w.motor * h * w.invInertia;
    w.dampingStep = 1.0f / (1.0f + w.damping * h * w.invInertia);
    w.brakeImpulse = w.brake * h;
    w.ellipse = w.peakX > 0.0f && w.peakY > 0.0f;
    w.invPeakX = w.ellipse ? 1.0f / (w.peakX * h) : 0.0f;
    w.invPeakY = w.ellipse ? 1.0f / (w.peakY * h) : 0.0f;
  }
  if (!any) return;

  Vector3 lin = FromBt(v);
  Vector3 ang = FromBt(av);
  auto contactVelocity = [&](const Contact& w) { return lin + Vector3::Cross(ang, w.rPoint) - w.groundVelocity; };
  for (int k = 0; k < substeps; ++k) {
    for (std::size_t i = begin; i < end; ++i) {
      Contact& w = contacts_[i];
      if (w.ground == nullptr) continue;
      WheelRec& rec = *work_[i].rec;
      const WheelCollider& wheel = *rec.wheel;
      w.spinStart = (rec.spin + w.motorStep) * w.dampingStep;
      const float braked = Braked(w.spinStart, w.brakeImpulse * w.invInertia);
      const Vector3 rel = contactVelocity(w);
      const float vf = Vector3::Dot(rel, w.forward);
      const float vs = Vector3::Dot(rel, w.side);
      w.vf = vf;
      w.vs = vs;
      const float floor = std::max(std::fabs(vf), kSlipFloor);
      w.slipX = (braked * w.radius - vf) / floor;
      w.slipY = std::atan2(vs, floor);
      const float low = std::min(1.0f, std::sqrt(vf * vf + vs * vs) / kLowSpeed);
      w.limitX = (w.peakX + (wheel.forwardFriction().Evaluate(w.slipX) * w.load - w.peakX) * low) * h;
      w.limitY = (w.peakY + (wheel.sidewaysFriction().Evaluate(w.slipY) * w.load - w.peakY) * low) * h;
    }
    // Every wheel from the same body state, then all of them applied.
    Vector3 dLin;
    Vector3 dAng;
    for (std::size_t i = begin; i < end; ++i) {
      Contact& w = contacts_[i];
      if (w.ground == nullptr) continue;
      // Held still, the tire would stop the contact; the brake holds the
      // wheel as far as its torque reaches. Past that it slips at its full
      // torque and the wheel turns, rolling with the contact.
      float x = std::clamp(-w.vf * w.massX, -w.limitX, w.limitX);
      const float need = x * w.radius - w.spinStart * w.inertia;
      if (std::fabs(need) > w.brakeImpulse) {
        const float spin = w.spinStart + std::copysign(w.brakeImpulse, need) * w.invInertia;
        x = std::clamp((spin * w.radius - w.vf) * w.rollingMass, -w.limitX, w.limitX);
      }
      float y = std::clamp(-w.vs * w.massY, -w.limitY, w.limitY);
      // The two share one friction ellipse of their peaks.
      if (w.ellipse) {
        const float e = (x * w.invPeakX) * (x * w.invPeakX) + (y * w.invPeakY) * (y * w.invPeakY);
        if (e > 1.0f) {
          const float scale = 1.0f / std::sqrt(e);
          x *= scale;
          y *= scale;
        }
      }
      dLin += w.linX * x + w.linY * y;
      dAng += w.angX * x + w.angY * y;
      w.accX = x;
      w.accY = y;
    }
    lin += dLin;
    ang += dAng;
    for (std::size_t i = begin; i < end; ++i) {
      Contact& w = contacts_[i];
      if (w.ground == nullptr) continue;
      // The wheel's spin under the tire's final impulse and the brake.
      const float need = w.accX * w.radius - w.spinStart * w.inertia;
      work_[i].rec->spin = std::fabs(need) <= w.brakeImpulse
                        ? 0.0f
                        : w.spinStart + (std::copysign(w.brakeImpulse, need) - w.accX * w.radius) / w.inertia;
      w.sumX += w.accX / h;
      w.sumY += w.accY / h;
    }
  }
  for (std::size_t i = begin; i < end; ++i) {
    Contact& w = contacts_[i];
    if (w.ground == nullptr) continue;
    w.fx = w.sumX / static_cast<float>(substeps);
    w.fy = w.sumY / static_cast<float>(substeps);
  }
}

// Pushes a grounded wheel's forces into the body (and the ground's body) and
// publishes the contact; turns the wheel.
void WheelSet::Finish(const Work& work, Contact& w, float dt) {
  WheelRec& rec = *work.rec;
  if (w.ground != nullptr) {
    const Vector3 force = w.normal * w.load + w.forward * w.fx + w.side * w.fy;
    PushBody(work.body, ToBt(force), ToBt(w.at), btVector3(0, 0, 0));
    if (w.ground->body != nullptr) PushBody(w.ground->body, ToBt(-force), ToBt(w.point), btVector3(0, 0, 0));
    rec.grounded = true;
    rec.compression = w.compression;
    rec.hit.point = w.point;
    rec.hit.normal = w.normal;
    rec.hit.forwardDir = w.forward;
    rec.hit.sidewaysDir = w.side;
    rec.hit.force = w.load;
    rec.hit.forwardSlip = w.slipX;
    rec.hit.sidewaysSlip = w.slipY;
    rec.hit.collider_ = w.ground->collider;
  }
  rec.spinAngle = std::fmod(rec.spinAngle + rec.spin * dt * Mathf::Rad2Deg, 360.0f);
  if (rec.spinAngle < 0.0f) rec.spinAngle += 360.0f;
}

}  // namespace detail

// ---------------------------------------------------------------------------
// The component

float WheelFrictionCurve::Evaluate(float slip) const {
  const float s = std::fabs(slip);
  const float es = std::max(extremumSlip, 1e-4f);
  const float as = std::max(asymptoteSlip, es + 1e-4f);
  float value = asymptoteValue;
  if (s <= es) {
    const float u = s / es;
    value = extremumValue * (1.5f * u - 0.5f * u * u * u);  // rises with zero slope at the peak
  } else if (s < as) {
    const float u = (s - es) / (as - es);
    value = extremumValue + (asymptoteValue - extremumValue) * u * u * (3.0f - 2.0f * u);
  }
  return value * std::max(stiffness, 0.0f);
}

WheelCollider::~WheelCollider() {
  if (detail::WheelRec* rec = rec_.get()) {
    rec->set->Remove(*rec);
    rec_.get() = nullptr;
  }
}

void WheelCollider::OnEnable() {
  if (rec_.get() == nullptr) rec_.get() = PhysicsWorld::Current().impl().wheels->Add(*this);
}

void WheelCollider::OnDisable() {
  if (detail::WheelRec* rec = rec_.get()) {
    rec->set->Remove(*rec);
    rec_.get() = nullptr;
  }
}

void WheelCollider::SetMotorTorque(float t) {
  motorTorque_ = t;
  detail::WheelRec* rec = rec_.get();
  if (t == 0.0f || rec == nullptr) return;
  // The body the last step resolved, while no change of structure or parents
  // is pending: a driving car sets its torques every step.
  detail::BodyRec* body = rec->set->BodyOf(*rec, [this] { return detail::AttachedBodyRec(*this); });
  if (body != nullptr) body->world->Wake(*body);
}

bool WheelCollider::isGrounded() const {
  const detail::WheelRec* rec = rec_.get();
  return rec != nullptr && rec->grounded;
}

void WheelCollider::PrefetchSimulated() const noexcept {
  if (const detail::WheelRec* rec = rec_.get()) {
    __builtin_prefetch(rec);
    __builtin_prefetch(&rec->spin);
  }
}

float WheelCollider::rpm() const {
  const detail::WheelRec* rec = rec_.get();
  return rec != nullptr ? rec->spin * 60.0f / (2.0f * std::numbers::pi_v<float>) : 0.0f;
}

float WheelCollider::sprungMass() const {
  const detail::WheelRec* rec = rec_.get();
  return rec != nullptr ? rec->sprungMass : 0.0f;
}

void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
  const detail::WheelRec* rec = rec_.get();
  const Quaternion q = transform().rotation();
  const float compression = rec != nullptr ? rec->compression : 0.0f;
  position = transform().TransformPoint(center_) - (q * Vector3::up()) * (suspensionDistance_ - compression);
  const float spin = rec != nullptr ? rec->spinAngle : 0.0f;
  rotation = q * Quaternion::AngleAxis(steerAngle_, Vector3::up()) * Quaternion::AngleAxis(spin, Vector3::right());
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
  const detail::WheelRec* rec = rec_.get();
  if (rec == nullptr || !rec->grounded) return false;
  hit = rec->hit;
  return true;
}

void WheelCollider::ConfigureVehicleSubsteps(float speedThreshold, int stepsBelowThreshold, int stepsAboveThreshold) {
  auto apply = [&](WheelCollider& w) {
    w.substepThreshold_ = speedThreshold;
    w.substepsBelow_ = std::max(1, stepsBelowThreshold);
    w.substepsAbove_ = std::max(1, stepsAboveThreshold);
  };
  Rigidbody* body = attachedRigidbody();
  if (body == nullptr) {
    apply(*this);
    return;
  }
  std::vector<WheelCollider*> wheels;
  body->gameObject().GetComponentsInChildren<WheelCollider>(wheels, true);
  for (WheelCollider* w : wheels)
    if (w->attachedRigidbody() == body) apply(*w);
}

}  // namespace platform
