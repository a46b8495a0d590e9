// Contact and trigger reports: gathered from Bullet's manifolds after each
// step into plain records, merged with the previous step's pairs, and sent to
// the behaviours on the main thread. Steady state allocates nothing.
#include <algorithm>

#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/collision.h"
#include "vexa/platform/physics/detail/world_impl.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"

namespace platform {

// ---------------------------------------------------------------------------
// Records seen by the callbacks

Collider* ContactPoint::thisCollider() const { return Ref<Collider>::FromId(thisColliderId).get(); }
Collider* ContactPoint::otherCollider() const { return Ref<Collider>::FromId(otherColliderId).get(); }

// The report is shared by both sides and written from a's view; flipped_ means the receiver is b,
// so the other collider is then a.
Collider* Collision::collider() const { return flipped_ ? report_->a.get() : report_->b.get(); }

GameObject* Collision::gameObject() const {
  Collider* c = collider();
  return c != nullptr ? &c->gameObject() : nullptr;
}

Rigidbody* Collision::rigidbody() const { return flipped_ ? report_->bodyA.get() : report_->bodyB.get(); }

// Prefers the body's transform, so hitting a child collider of a compound gives the object that
// carries the Rigidbody; the collider's own transform serves when there is no body.
Transform* Collision::transform() const {
  if (Rigidbody* body = rigidbody()) return &body->transform();
  Collider* c = collider();
  return c != nullptr ? &c->transform() : nullptr;
}

// The stored sum uses normals from b toward a, which makes it the push on a. Negating it for b
// gives either receiver the impulse on its own side.
Vector3 Collision::impulse() const { return flipped_ ? -report_->impulse : report_->impulse; }

Vector3 Collision::relativeVelocity() const {
  return flipped_ ? -report_->relativeVelocity : report_->relativeVelocity;
}

int Collision::contactCount() const { return static_cast<int>(report_->contactCount); }

// An index out of range gives a default ContactPoint instead of reading past the pair's records.
// The normal is turned to point toward the receiver, while separation and impulse are the same
// from both sides.
ContactPoint Collision::GetContact(int index) const {
  ContactPoint p;
  if (index < 0 || index >= contactCount()) return p;
  const detail::ContactRecord& c = contacts_[index];
  p.point = c.point;
  p.normal = flipped_ ? -c.normal : c.normal;
  p.separation = c.separation;
  p.impulse = c.impulse;
  p.thisColliderId = flipped_ ? report_->b.id() : report_->a.id();
  p.otherColliderId = flipped_ ? report_->a.id() : report_->b.id();
  return p;
}

int Collision::GetContacts(std::span<ContactPoint> out) const {
  const int n = std::min(contactCount(), static_cast<int>(out.size()));
  for (int i = 0; i < n; ++i) out[static_cast<std::size_t>(i)] = GetContact(i);
  return n;
}

namespace detail {

namespace {

// Dispatch merges two lists by this order, so it has to agree with the sort in Gather, which adds
// just a tie-break among the points of one pair.
bool Before(const PairReport& x, const PairReport& y) {
  if (x.trigger != y.trigger) return !x.trigger;  // collisions first
  if (x.keyA != y.keyA) return x.keyA < y.keyA;
  return x.keyB < y.keyB;
}

bool Gone(const Collider* c) { return c == nullptr || c->IsDestroyRequested(); }

}  // namespace

// Dropping previous_ as well means pairs that were touching get no Exit; if they still touch at
// the next step they Enter again.
void ContactDispatcher::Clear() {
  touches_.clear();
  current_.clear();
  previous_.clear();
  contacts_.clear();
  reports_.clear();
}

void ContactDispatcher::Gather(btCollisionDispatcher& dispatcher, float contactOffset) {
  touches_.clear();
  const int manifolds = dispatcher.getNumManifolds();
  std::uint32_t order = 0;
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    if (points == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    const bool trigger = ((o0->getCollisionFlags() | o1->getCollisionFlags()) &
                          btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
    // Neither body is awake. Dispatch uses this to hold back Stay for resting pairs.
    const bool dormant = !o0->isActive() && !o1->isActive();
    // Collisions count from contactOffset apart, triggers once the shapes touch or overlap. With
    // an offset of 0.01, a point at distance 0.005 is kept for a collision and skipped for a
    // trigger.
    const float threshold = trigger ? 0.0f : contactOffset;
    for (int j = 0; j < points; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      ++order;
      if (pt.getDistance() > threshold) continue;
      ColliderRec* a = world_.RecOf(o0, pt.m_index0);
      ColliderRec* b = world_.RecOf(o1, pt.m_index1);
      if (a == nullptr || b == nullptr || a == b || a->collider == nullptr || b->collider == nullptr) continue;
      Vector3 normal = FromBt(pt.m_normalWorldOnB);  // from b toward a
      // Bullet may hand over the two bodies in either order. Putting the lower serial first gives
      // a pair the same key at each step: serials 7 and 3 become 3 and 7, and the normal turns
      // with them so it still points from b toward a.
      if (a->serial > b->serial) {
        std::swap(a, b);
        normal = -normal;
      }
      Touch t;
      t.keyA = a->serial;
      t.keyB = b->serial;
      t.a = a;
      t.b = b;
      t.order = order;
      t.trigger = trigger || a->trigger || b->trigger;
      t.dormant = dormant;
      t.contact.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
      t.contact.normal = normal;
      t.contact.separation = pt.getDistance();
      t.contact.impulse = pt.getAppliedImpulse();
      touches_.push_back(t);
    }
  }
  // Brings the points of a pair together even when they come from several manifolds. std::sort is
  // not stable, so order keeps the points of a pair in the sequence they were gathered.
  std::sort(touches_.begin(), touches_.end(), [](const Touch& x, const Touch& y) {
    if (x.trigger != y.trigger) return !x.trigger;
    if (x.keyA != y.keyA) return x.keyA < y.keyA;
    if (x.keyB != y.keyB) return x.keyB < y.keyB;
    return x.order < y.order;
  });
  BuildPairs();
}

void ContactDispatcher::BuildPairs() {
  // The previous step's pairs are kept in previous_; contacts_ only serves
  // the pairs of this step.
  current_.clear();
  contacts_.clear();
  std::size_t i = 0;
  while (i < touches_.size()) {
    const Touch& first = touches_[i];
    PairReport r;
    r.keyA = first.keyA;
    r.keyB = first.keyB;
    r.trigger = first.trigger;
    r.a = first.a->collider;
    r.b = first.b->collider;
    r.bodyA = first.a->body != nullptr ? first.a->body->body : nullptr;
    r.bodyB = first.b->body != nullptr ? first.b->body->body : nullptr;
    // Starts true and is and-ed with each touch, so one awake manifold is enough to make the pair
    // live.
    r.dormant = true;
    r.contactBegin = static_cast<std::uint32_t>(contacts_.size());
    const Vector3 va = first.a->body != nullptr ? first.a->body->approachVelocity : Vector3::zero();
    const Vector3 vb = first.b->body != nullptr ? first.b->body->approachVelocity : Vector3::zero();
    // Velocity of b as seen from a, from the stored approach velocities; a collider without a body
    // counts as still. With a at (2, 0, 0) and b at rest this is (-2, 0, 0).
    r.relativeVelocity = vb - va;
    std::size_t j = i;
    for (; j < touches_.size() && touches_[j].keyA == r.keyA && touches_[j].keyB == r.keyB &&
           touches_[j].trigger == r.trigger;
         ++j) {
      const Touch& t = touches_[j];
      r.dormant = r.dormant && t.dormant;
      // Trigger pairs store no contact points, so their contactCount stays 0 and their impulse
      // zero.
      if (!r.trigger) {
        contacts_.push_back(t.contact);
        r.impulse += t.contact.normal * t.contact.impulse;
      }
    }
    r.contactCount = static_cast<std::uint32_t>(contacts_.size()) - r.contactBegin;
    current_.push_back(r);
    i = j;
  }
}

void ContactDispatcher::Dispatch() {
  // Merge the step's pairs with the previous step's: new ones enter, kept
  // ones stay, missing ones exit.
  reports_.clear();
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < previous_.size() || j < current_.size()) {
    // Both flags are false when the two heads have equal keys, which is the Stay case. With
    // previous 1-2, 1-3 and current 1-3, 2-3 the merge gives Exit 1-2, Stay 1-3, Enter 2-3. A pair
    // that turns from collision to trigger compares unequal, so it exits as one and enters as the
    // other.
    const bool takePrevious = j >= current_.size() || (i < previous_.size() && Before(previous_[i], current_[j]));
    const bool takeCurrent = i >= previous_.size() || (j < current_.size() && Before(current_[j], previous_[i]));
    if (takePrevious) {
      PairReport r = previous_[i++];
      r.kind = ReportKind::Exit;
      // The old contactBegin refers to records that BuildPairs has already replaced, so an Exit
      // must carry no contacts.
      r.contactCount = 0;
      r.impulse = Vector3::zero();
      r.relativeVelocity = Vector3::zero();
      reports_.push_back(r);
    } else if (takeCurrent) {
      PairReport r = current_[j++];
      r.kind = ReportKind::Enter;
      reports_.push_back(r);
    } else {
      PairReport r = current_[j++];
      ++i;
      // A sleeping pair gets no Stay, but it remains in the list swapped into previous_, so
      // falling asleep sends no Exit and waking sends no second Enter.
      if (r.dormant) continue;
      r.kind = ReportKind::Stay;
      reports_.push_back(r);
    }
  }
  std::swap(previous_, current_);
  current_.clear();
  for (const PairReport& r : reports_) Send(r);
}

void ContactDispatcher::Send(const PairReport& report) {
  if (Gone(report.a.get()) || Gone(report.b.get())) return;
  SendSide(report, false);
  // Callbacks of the first side may have destroyed a collider, so the check is made again before
  // the second side is told.
  if (Gone(report.a.get()) || Gone(report.b.get())) return;
  SendSide(report, true);
}

void ContactDispatcher::SendSide(const PairReport& report, bool second) {
  Collider* self = second ? report.b.get() : report.a.get();
  Collider* other = second ? report.a.get() : report.b.get();
  GameObject& object = self->gameObject();
  if (!object.activeInHierarchy()) return;
  // Receivers are gathered as Refs before the first callback, since a callback may add or remove
  // components while the list is walked.
  receivers_.clear();
  auto collect = [this](const GameObject& g) {
    for (std::size_t k = 0; k < g.componentCount(); ++k)
      if (auto* b = dynamic_cast<Behaviour*>(g.GetComponentAtIndex(k))) receivers_.emplace_back(b);
  };
  collect(object);
  const Rigidbody* body = second ? report.bodyB.get() : report.bodyA.get();
  // A collider on a child object also reports to the behaviours beside its body. The test for the
  // same object keeps them from being told twice.
  if (body != nullptr && &body->gameObject() != &object) collect(body->gameObject());

  Collision collision;
  collision.report_ = &report;
  // The Collision merely points into reports_ and contacts_, which the next step refills, so a
  // callback must copy what it wants to keep.
  collision.contacts_ = contacts_.data() + report.contactBegin;
  collision.flipped_ = second;
  for (const Ref<Behaviour>& ref : receivers_) {
    Behaviour* b = ref.get();
    if (b == nullptr || Gone(report.a.get()) || Gone(report.b.get())) continue;
    BehaviourAccess::Guarded(*b, [&] {
      if (report.trigger) {
        switch (report.kind) {
          case ReportKind::Enter: BehaviourAccess::TriggerEnter(*b, *other); break;
          case ReportKind::Stay: BehaviourAccess::TriggerStay(*b, *other); break;
          case ReportKind::Exit: BehaviourAccess::TriggerExit(*b, *other); break;
        }
      } else {
        switch (report.kind) {
          case ReportKind::Enter: BehaviourAccess::CollisionEnter(*b, collision); break;
          case ReportKind::Stay: BehaviourAccess::CollisionStay(*b, collision); break;
          case ReportKind::Exit: BehaviourAccess::CollisionExit(*b, collision); break;
        }
      }
    });
  }
}

}  // namespace detail

}  // namespace platform
