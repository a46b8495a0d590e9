#pragma once
// The joints' insides: each Joint component's Bullet 6-DoF spring constraint,
// its frames, and the break checks after each step. Only platform .cpp files
// include this header.

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "vexa/platform/math/vector3.h"
#include "vexa/platform/physics/detail/world_impl.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Behaviour;
class Joint;
}  // namespace platform

namespace platform::detail {

class JointSet;

struct JointRec {
  JointSet* set = nullptr;
  Joint* joint = nullptr;  // null once the component left the world
  Ref<Joint> ref;
  bool removed = false;        // waiting for the next sync to leave the world
  bool framesDirty = true;     // take the rest frames again
  bool rebuild = true;         // make the constraint again (set-up changed)
  bool broken = false;
  bool loggedNoBody = false;
  ObjectId ownId;                // the Rigidbody components the frames were taken for
  ObjectId connectedId;
  BodyRec* own = nullptr;        // the joint object's body
  BodyRec* connected = nullptr;  // nullptr: the world
  std::uint32_t ownSerial = 0;   // the bodies' insert serials when built
  std::uint32_t connectedSerial = 0;
  // The joint frame (rigid) in the own body's object frame and in the
  // connected body's object frame (the world without one).
  btTransform frameInOwn = btTransform::getIdentity();
  btTransform frameInConnected = btTransform::getIdentity();
  bool haveFrames = false;
  // The anchor in the own body's frame (its centre of mass): the constraint's
  // own frame may sit elsewhere (a fully locked joint's at a centre of mass).
  btVector3 anchorInOwn{0, 0, 0};
  std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
  btJointFeedback feedback;
  Vector3 force;   // N, applied to the own body in the last step
  Vector3 torque;  // N·m, about the anchor
};

class JointSet {
 public:
  explicit JointSet(WorldImpl& world) : world_(world) {}
  ~JointSet();
  JointSet(const JointSet&) = delete;
  JointSet& operator=(const JointSet&) = delete;

  JointRec* Add(Joint& joint);
  void Remove(JointRec& rec);
  void Mark(JointRec& rec, bool frames);

  // Before the world frees bodies: drops the constraints that use a body
  // leaving the world, and the records of removed joints.
  void BeforeRemovals();
  // After the bodies are in place: builds what changed.
  void Sync();
  // Before a step of dt: the drive and soft-limit forces of the joints.
  void ApplyDrives(float dt);
  // After a step: reads what each joint applied and breaks the overloaded.
  void AfterStep();
  // Sends OnJointBreak for the joints broken in the last step and destroys them.
  void DispatchBreaks();
  // Takes every constraint out of Bullet and lets go of the components.
  void Clear();

  int count() const { return static_cast<int>(recs_.size()); }

 private:
  void Drop(JointRec& rec);  // takes the constraint out of Bullet
  void TakeFrames(JointRec& rec, const BodyRec& own, const BodyRec* connected);
  void Build(JointRec& rec);
  void Configure(JointRec& rec);
  void Drive(JointRec& rec, float dt);

  struct Break {
    Ref<Joint> joint;
    float force = 0.0f;
  };

  WorldImpl& world_;
  std::vector<std::unique_ptr<JointRec>> recs_;
  std::vector<Break> breaks_;
  std::vector<Ref<Behaviour>> receivers_;
};

}  // namespace platform::detail
