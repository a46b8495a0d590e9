// Wheel colliders: a ray per wheel, a preloaded spring-damper suspension and
// a slip-curve tire coupled to the wheel's spin, as forces added to the body
// before each step.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/math/mathf.h"
#include "platform/physics/detail/forces.h"
#include "platform/physics/detail/wheel_set.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/scene/game_object.h"

namespace platform {

namespace detail {

namespace {

constexpr float kSlipFloor = 0.5f;   // m/s: slower forward speeds count as this in the slips
constexpr float kLowSpeed = 0.5f;    // m/s: below it the grip rises toward the curves' peaks
constexpr float kMinRadius = 0.01f;  // m: smaller wheels do nothing

btVector3 VelocityAt(const btRigidBody& rb, const Vector3& point) {
  return rb.getVelocityInLocalPoint(ToBt(point) - rb.getCenterOfMassPosition());
}

// Moves the spin toward 0 by the brake's change `brake` (rad/s), stopping at 0.
float Braked(float spin, float brake) {
  if (std::fabs(spin) <= brake) return 0.0f;
  return spin > 0.0f ? spin - brake : spin + brake;
}

}  // namespace

WheelSet::WheelSet(WorldImpl& world) : world_(world) {
  recs_.reserve(64);
  work_.reserve(64);
  candidates_.reserve(64);
}

WheelRec* WheelSet::Add(WheelCollider& wheel) {
  auto owned = std::make_unique<WheelRec>();
  WheelRec* rec = owned.get();
  rec->set = this;
  rec->wheel = &wheel;
  rec->serial = wheel.GetInstanceID();
  recs_.push_back(std::move(owned));
  return rec;
}

void WheelSet::Remove(WheelRec& rec) {
  rec.removed = true;
  rec.wheel = nullptr;
}

void WheelSet::Clear() {
  for (auto& r : recs_)
    if (r->wheel != nullptr) r->wheel->rec_.get() = nullptr;
  recs_.clear();
  work_.clear();
}

void WheelSet::Step(float dt) {
  if (dt <= 0.0f) return;
  std::erase_if(recs_, [](const auto& r) { return r->removed; });
  work_.clear();
  for (auto& r : recs_) {
    WheelRec& rec = *r;
    const WheelCollider& wheel = *rec.wheel;
    const Rigidbody* component = wheel.attachedRigidbody();
    BodyRec* body = component != nullptr ? WorldImpl::BodyOf(*component) : nullptr;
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
    w.local = Quaternion::Inverse(body->objectRotation) * (w.top - body->objectPosition) - body->com;
    work_.push_back(w);
  }
  std::sort(work_.begin(), work_.end(), [](const Work& a, const Work& b) {
    return a.bodySerial != b.bodySerial ? a.bodySerial < b.bodySerial : a.rec->serial < b.rec->serial;
  });
  for (std::size_t begin = 0; begin < work_.size();) {
    std::size_t end = begin + 1;
    while (end < work_.size() && work_[end].body == work_[begin].body) ++end;
    ShareSprungMasses(begin, end);
    BodyRec& body = *work_[begin].body;
    const Rigidbody& component = *body.body;
    // What the body would do this step without its wheels.
    Vector3 free = body.acceleration + body.force / component.mass();
    if (component.useGravity()) free += world_.gravity;
    const float speed = FromBt(body.rb->getLinearVelocity()).magnitude();
    for (std::size_t i = begin; i < end; ++i) {
      const WheelCollider& wheel = *work_[i].rec->wheel;
      const int substeps = speed < wheel.substepThreshold_ ? wheel.substepsBelow_ : wheel.substepsAbove_;
      StepWheel(work_[i], dt, free, std::max(1, substeps));
    }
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

void WheelSet::StepWheel(Work& w, float dt, const Vector3& freeAcceleration, int substeps) {
  WheelRec& rec = *w.rec;
  const WheelCollider& wheel = *rec.wheel;
  BodyRec& body = *w.body;
  const float radius = wheel.radius();
  const float travel = wheel.suspensionDistance();
  const Quaternion rotation = wheel.transform().rotation();
  const Vector3 up = rotation * Vector3::up();
  const Quaternion steered = rotation * Quaternion::AngleAxis(wheel.steerAngle(), Vector3::up());
  const float inertia = 0.5f * wheel.mass() * radius * radius;
  const float h = dt / static_cast<float>(substeps);
  const float motor = wheel.motorTorque();
  if (motor != 0.0f && !body.kinematic && !body.rb->isActive()) world_.Wake(body);

  // The ground: the nearest collider the wheel may touch along its travel.
  const ColliderRec* ground = nullptr;
  LocalHit contact;
  if (radius >= kMinRadius) {
    QueryFilter filter;
    filter.hitTriggers = false;
    filter.layerMask = 0;
    const int layer = wheel.gameObject().layer();
    for (int j = 0; j < 32; ++j)
      if (!world_.LayersIgnored(layer, j)) filter.layerMask |= 1 << j;
    candidates_.clear();
    const Vector3 down = -up;
    world_.queries.GatherCast(w.top, down, travel + radius, 0.0f, filter, candidates_);
    float best = travel + radius;
    for (const ColliderRec* c : candidates_) {
      if (c->body == &body) continue;
      LocalHit hit;
      if (!CastShape(*c, c->ShapeWorld(), w.top, down, best, 0.0f, hit)) continue;
      if (ground == nullptr || hit.t < contact.t || (hit.t == contact.t && c->serial < ground->serial)) {
        ground = c;
        contact = hit;
        best = hit.t;
      }
    }
  }

  auto spinFreely = [&] {
    for (int k = 0; k < substeps; ++k) {
      float spin = (rec.spin + motor * h / inertia) / (1.0f + wheel.wheelDampingRate() * h / inertia);
      rec.spin = Braked(spin, wheel.brakeTorque() * h / inertia);
    }
  };
  auto turn = [&] {
    rec.spinAngle = std::fmod(rec.spinAngle + rec.spin * dt * Mathf::Rad2Deg, 360.0f);
    if (rec.spinAngle < 0.0f) rec.spinAngle += 360.0f;
  };
  if (ground == nullptr) {
    rec.grounded = false;
    rec.compression = 0.0f;
    if (radius >= kMinRadius) spinFreely();
    turn();
    return;
  }

  // Suspension.
  const float toCentre = std::clamp(contact.t - radius, 0.0f, travel);
  const float compression = travel - toCentre;
  const Vector3 point = contact.point;
  const Vector3 normal = contact.normal;
  const btRigidBody* groundBody = ground->body != nullptr ? ground->body->rb.get() : nullptr;
  Vector3 relative = FromBt(VelocityAt(*body.rb, point));
  if (groundBody != nullptr) relative -= FromBt(VelocityAt(*groundBody, point));
  const float compressing = -Vector3::Dot(relative, up);
  const float share = rec.sprungMass;
  const Vector3 g = body.body->useGravity() ? world_.gravity : Vector3::zero();
  const JointSpring spring = wheel.suspensionSpring();
  const float rest = std::clamp(spring.targetPosition, 0.0f, 1.0f) * travel;
  const float load =
      std::max(0.0f, share * g.magnitude() -
                         StableSpringForce(spring.spring, spring.damper, share, dt, compression - rest, compressing));

  // Contact frame along the ground.
  Vector3 forward = steered * Vector3::forward();
  forward -= normal * Vector3::Dot(forward, normal);
  if (forward.sqrMagnitude() < 1e-8f) forward = Vector3::Cross(steered * Vector3::right(), normal);
  forward = forward.normalized();
  const Vector3 side = Vector3::Cross(normal, forward);

  // Tire, over the substeps: the contact's speed as the body would have it
  // without the wheels, changed by each substep's force on the share of mass.
  const Vector3 predicted = relative + freeAcceleration * dt;
  float vf = Vector3::Dot(predicted, forward);
  float vs = Vector3::Dot(predicted, side);
  const WheelFrictionCurve fc = wheel.forwardFriction();
  const WheelFrictionCurve sc = wheel.sidewaysFriction();
  const float peakX = std::max(0.0f, fc.extremumValue * fc.stiffness) * load;
  const float peakY = std::max(0.0f, sc.extremumValue * sc.stiffness) * load;
  const float brake = wheel.brakeTorque();
  float sumX = 0.0f;
  float sumY = 0.0f;
  float slipX = 0.0f;
  float slipY = 0.0f;
  for (int k = 0; k < substeps; ++k) {
    float spin = (rec.spin + motor * h / inertia) / (1.0f + wheel.wheelDampingRate() * h / inertia);
    const float brakeStep = brake * h / inertia;
    const float braked = Braked(spin, brakeStep);
    const float floor = std::max(std::fabs(vf), kSlipFloor);
    slipX = (braked * radius - vf) / floor;
    slipY = std::atan2(vs, floor);
    const float low = std::min(1.0f, std::sqrt(vf * vf + vs * vs) / kLowSpeed);
    const float limitX = peakX + (fc.Evaluate(slipX) * load - peakX) * low;
    const float limitY = peakY + (sc.Evaluate(slipY) * load - peakY) * low;
    const float mass = share;
    float fx = 0.0f;
    bool locked = brake > 0.0f && std::fabs(spin) <= brakeStep;
    if (locked && mass > 0.0f) {
      // A locked wheel: the tire may stop the contact, as far as the brake
      // holds the wheel against the tire's torque.
      fx = std::clamp(-vf * mass / h, -limitX, limitX);
      if (std::fabs(fx) * radius > brake - std::fabs(spin) * inertia / h) locked = false;
    }
    if (!locked && mass > 0.0f) {
      const float wanted = (braked * radius - vf) / (radius * radius / inertia + 1.0f / mass);
      fx = std::clamp(wanted / h, -limitX, limitX);
    }
    float fy = mass > 0.0f ? std::clamp(-vs * mass / h, -limitY, limitY) : 0.0f;
    // The two share one friction ellipse of their peaks.
    if (peakX > 0.0f && peakY > 0.0f) {
      const float e = (fx / peakX) * (fx / peakX) + (fy / peakY) * (fy / peakY);
      if (e > 1.0f) {
        const float scale = 1.0f / std::sqrt(e);
        fx *= scale;
        fy *= scale;
      }
    }
    if (locked) {
      rec.spin = 0.0f;
    } else {
      rec.spin = braked - fx * radius * h / inertia;
      if (braked == 0.0f) rec.spin = Braked(rec.spin, std::max(0.0f, brakeStep - std::fabs(spin)));
    }
    if (mass > 0.0f) {
      vf += fx * h / mass;
      vs += fy * h / mass;
    }
    sumX += fx;
    sumY += fy;
  }
  const float fx = sumX / static_cast<float>(substeps);
  const float fy = sumY / static_cast<float>(substeps);

  const Vector3 force = normal * load + forward * fx + side * fy;
  const Vector3 centre = w.top - up * toCentre;
  const Vector3 at = centre - up * (radius - wheel.forceAppPointDistance());
  PushBody(&body, ToBt(force), ToBt(at), btVector3(0, 0, 0));
  if (ground->body != nullptr) PushBody(ground->body, ToBt(-force), ToBt(point), btVector3(0, 0, 0));

  rec.grounded = true;
  rec.compression = compression;
  rec.hit.point = point;
  rec.hit.normal = normal;
  rec.hit.forwardDir = forward;
  rec.hit.sidewaysDir = side;
  rec.hit.force = load;
  rec.hit.forwardSlip = slipX;
  rec.hit.sidewaysSlip = slipY;
  rec.hit.collider_ = ground->collider;
  turn();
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
  if (t == 0.0f || rec_.get() == nullptr) return;
  if (Rigidbody* body = attachedRigidbody()) body->WakeUp();
}

bool WheelCollider::isGrounded() const {
  const detail::WheelRec* rec = rec_.get();
  return rec != nullptr && rec->grounded;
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
