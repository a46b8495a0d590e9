/*
 * Turns the live particles of a system into draw data on its renderer, with bounds around them: a
 * world matrix per particle in mesh mode, a billboard per particle otherwise. The render mode
 * picks the path, and a renderer of another type gets plain billboards. Each path empties the
 * other's list, so switching modes leaves no stale particles behind.
 */
#include "vexa/platform/particles/particle_billboards.h"

#include <algorithm>
#include <cstddef>

#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/particles/particle_system.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/scene/transform.h"

namespace platform {

namespace {

// Mesh mode: each live particle's world pose, and the renderer's box around
// the mesh at every pose.
void WriteParticleMeshPoses(const ParticleSystem& system, ParticleSystemRenderer& renderer) {
  renderer.billboards.clear();
  const Mesh* mesh = renderer.mesh();
  // Without a mesh nothing can be drawn, so the count is treated as zero.
  const int alive = mesh != nullptr ? system.particleCount() : 0;
  // Room for the system's maximum is reserved at once, so a rising particle count does not
  // reallocate frame after frame.
  const std::size_t wanted = static_cast<std::size_t>(std::max(alive, system.main.maxParticles));
  if (renderer.meshPoses.capacity() < wanted) renderer.meshPoses.reserve(wanted);
  renderer.meshPoses.resize(static_cast<std::size_t>(alive));
  if (alive == 0) {
    renderer.ClearWorldBounds();
    return;
  }
  const bool local = system.main.simulationSpace == ParticleSystemSimulationSpace::Local;
  const Transform& frame = system.transform();
  const Particle* particles = system.particles();
  const Bounds& meshBox = mesh->bounds();
  // The farthest a corner of the mesh's box lies from its origin.
  const Vector3 far = Vector3::Max(meshBox.max(), meshBox.min() * -1.0f);
  // A box from (-3, -1, -1) to (2, 1, 1) gives far = (3, 1, 1) and a reach of about 3.32. As a
  // radius it holds for any rotation, so the corners need not be rotated per particle.
  const float meshReach = far.magnitude();
  Vector3 lo, hi;
  for (int i = 0; i < alive; ++i) {
    const Particle& p = particles[i];
    Vector3 position = p.position;
    Quaternion rotation = Quaternion::Euler(p.rotation3D);
    if (local) {
      position = frame.TransformPoint(position);
      rotation = frame.rotation() * rotation;
    }
    // The scale is the particle's size alone; the system's own scale does not enter the matrix.
    renderer.meshPoses[static_cast<std::size_t>(i)] =
        Matrix4x4::TRS(position, rotation, Vector3(p.startSize, p.startSize, p.startSize));
    const float reach = meshReach * p.startSize;
    const Vector3 r(reach, reach, reach);
    // The first particle seeds the box; starting from zero vectors would always stretch it to the
    // world origin.
    lo = i == 0 ? position - r : Vector3::Min(lo, position - r);
    hi = i == 0 ? position + r : Vector3::Max(hi, position + r);
  }
  Bounds box;
  box.SetMinMax(lo, hi);
  renderer.SetWorldBounds(box);
}

}  // namespace

void WriteParticleBillboards(const ParticleSystem& system, WorldSpaceRenderer& renderer) {
  auto* particleRenderer = dynamic_cast<ParticleSystemRenderer*>(&renderer);
  const ParticleSystemRenderMode mode =
      particleRenderer != nullptr ? particleRenderer->renderMode : ParticleSystemRenderMode::Billboard;
  if (mode == ParticleSystemRenderMode::Mesh) {
    // Mesh mode can only have come from a non-null particleRenderer; the same holds for Stretch
    // below.
    WriteParticleMeshPoses(system, *particleRenderer);
    return;
  }
  if (particleRenderer != nullptr) particleRenderer->meshPoses.clear();
  const bool stretched = mode == ParticleSystemRenderMode::Stretch;
  const float lengthScale = stretched ? particleRenderer->lengthScale : 1.0f;
  const float velocityScale = stretched ? particleRenderer->velocityScale : 0.0f;
  const int alive = system.particleCount();
  const std::size_t wanted = static_cast<std::size_t>(std::max(alive, system.main.maxParticles));
  if (renderer.billboards.capacity() < wanted) renderer.billboards.reserve(wanted);
  renderer.billboards.resize(static_cast<std::size_t>(alive));
  const bool local = system.main.simulationSpace == ParticleSystemSimulationSpace::Local;
  const Transform& frame = system.transform();
  const Particle* particles = system.particles();
  for (int i = 0; i < alive; ++i) {
    const Particle& p = particles[i];
    Billboard& b = renderer.billboards[static_cast<std::size_t>(i)];
    b.position = local ? frame.TransformPoint(p.position) : p.position;
    b.width = p.startSize;
    b.height = p.startSize;
    b.rotation = p.rotation3D.z;
    b.color = p.color;
    b.stretchAxis = Vector3::zero();
    if (stretched) {
      const Vector3 velocity = local ? frame.TransformDirection(p.velocity) : p.velocity;
      const float speed = velocity.magnitude();
      // Size 0.5 with lengthScale 2, speed 4 and velocityScale 0.1 gives 1.0 + 0.4 = 1.4.
      b.height = p.startSize * lengthScale + speed * velocityScale;
      b.rotation = 0.0f;
      // A particle almost at rest has no usable direction, so its axis stays zero instead of being
      // divided by a tiny speed.
      if (speed > 1e-5f) b.stretchAxis = velocity / speed;
    }
  }
  // Runs last because it needs the finished billboards.
  renderer.FitBoundsToGeometry();
}

}  // namespace platform
