#pragma once
// Hands a particle system's live particles to a world-space renderer as
// camera-facing billboards (world position, start size, current colour), so
// the renderer's billboard pass draws them. The billboard array is reserved
// to the system's maxParticles once; refilling it allocates nothing.

namespace platform {

class ParticleSystem;
class WorldSpaceRenderer;

void WriteParticleBillboards(const ParticleSystem& system, WorldSpaceRenderer& renderer);

}  // namespace platform
