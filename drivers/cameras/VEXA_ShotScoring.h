#pragma once
// VEXA_ShotScoring: camera-shot geometry shared by the crash camera and the
// replay camera director: where a camera stands for a direction and distance
// from an anchor, whether the line of sight to an anchor is blocked, and which
// of a fixed set of candidate positions gives the best view of an impact.
// Callers hand in a ray-hit buffer of their own; nothing here allocates.

#include <array>
#include <span>

#include "vexa/platform/math/vector3.h"
#include "vexa/platform/physics/raycast_hit.h"

namespace platform {
class Transform;
}

namespace QuorvaneGames {

class VEXA_ShotScoring {
 public:
  static constexpr int CANDIDATE_AZIMUTHS = 12;        // directions around the anchor, 30 degrees apart from 0
  static constexpr float SelfOcclusionPenalty = 10.0f;  // score lost when the subject itself crosses the sightline
  static inline const std::array<float, 2> CANDIDATE_ELEVATIONS{8.0f, 28.0f};  // degrees, tried in this order

  // anchor + rotation Euler(-elevation, azimuth, 0) × forward × distance:
  // azimuth 0 looks along world forward, positive elevation is above the anchor.
  static platform::Vector3 CandidatePosition(platform::Vector3 anchor, float azimuthDegrees, float elevationDegrees,
                                             float distance);

  // Whether anything on `occlusionMask` (triggers ignored) lies between the
  // two points. Hits on colliders at or below `subjectRoot` do not block; they
  // set `subjectCrossesLine`. A query that fills the buffer counts as blocked.
  static bool IsSightlineBlocked(platform::Vector3 from, platform::Vector3 to, int occlusionMask,
                                 const platform::Transform* subjectRoot, std::span<platform::RaycastHit> buffer,
                                 bool& subjectCrossesLine);

  // The best clear candidate around the anchor at `shotDistance`, else at half
  // of it: looking against the impact normal first, then toward the car's
  // centre, then the full distance; a view through the subject costs
  // SelfOcclusionPenalty. False, with `position` zero, when none is clear.
  static bool SelectImpactShot(platform::Vector3 anchor, platform::Vector3 normal, platform::Vector3 carCentre,
                               float shotDistance, int occlusionMask, const platform::Transform* subjectRoot,
                               std::span<platform::RaycastHit> buffer, platform::Vector3& position);
};

}  // namespace QuorvaneGames
