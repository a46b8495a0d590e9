#include "vexa/platform/particles/particle_billboards.h"

#include <algorithm>
#include <cstddef>

#include "vexa/platform/particles/particle_system.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/scene/transform.h"

namespace platform {

void WriteParticleBillboards(const ParticleSystem& system, WorldSpaceRenderer& renderer) {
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
  }
  renderer.FitBoundsToGeometry();
}

}  // namespace platform
