#pragma once
// Forces that host components (joint drives, wheels) add to bodies before a
// step. Only platform .cpp files include this header.

#include <algorithm>

#include "vexa/platform/physics/detail/world_impl.h"

namespace platform::detail {

// Force of spring k (N/m) and damper d (N·s/m) on a 1-D mass m (kg) at offset
// x (m) and speed v (m/s) from its target, for a step dt (s). Stiffness and
// damping are held to at most m / dt² and m / dt, so a stiff spring on a
// light body does not blow up. The same holds for angles with N·m/rad,
// N·m·s/rad and kg·m².
inline float StableSpringForce(float k, float d, float m, float dt, float x, float v) {
  const float ks = std::min(k, m / (dt * dt));
  const float kd = std::min(d, m / dt);
  return -ks * x - kd * v;
}

// True for a body that forces move: dynamic, in the world and awake.
inline bool Pushable(const BodyRec* rec) {
  return rec != nullptr && rec->body != nullptr && rec->inWorld && !rec->kinematic && rec->rb->isActive();
}

// Adds a force at a world point and a pure torque to the body's accumulators
// for the next step (nothing for a body forces do not move).
inline void PushBody(BodyRec* rec, const btVector3& force, const btVector3& at, const btVector3& torque) {
  if (!Pushable(rec)) return;
  const btVector3 com = rec->rb->getCenterOfMassPosition();
  rec->force += FromBt(force);
  rec->torque += FromBt((at - com).cross(force) + torque);
  rec->accumulated = true;
}

}  // namespace platform::detail
