#pragma once
// Hands a particle system's live particles to a world-space renderer as
// camera-facing billboards (world position, start size, current colour), so
// the renderer's billboard pass draws them; a particle renderer in stretched
// mode gets billboards stretched along each particle's velocity, one in mesh
// mode the particles' world poses instead. The arrays are reserved to the
// system's maxParticles once; refilling them allocates nothing.

namespace platform {

class ParticleSystem;
class WorldSpaceRenderer;

void WriteParticleBillboards(const ParticleSystem& system, WorldSpaceRenderer& renderer);

}  // namespace platform
