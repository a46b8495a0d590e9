/*
 * Picks a camera position for filming an impact by testing a fixed ring of points around it and
 * scoring those with an open view. SelectImpactShot builds each point with CandidatePosition,
 * drops it if IsSightlineBlocked finds an obstacle, and keeps the best score. No state is held
 * between calls; the ray-hit buffer belongs to the caller and is overwritten by each test.
 */
#include "vexa/drivers/cameras/VEXA_ShotScoring.h"

#include <limits>

#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/ray.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

namespace {

using platform::Vector3;

}  // namespace

Vector3 VEXA_ShotScoring::CandidatePosition(Vector3 anchor, float azimuthDegrees, float elevationDegrees,
                                            float distance) {
  // The elevation is negated because a positive pitch tips forward downwards. At elevation 28 and
  // distance 10 the point lies about 4.7 above the anchor and 8.8 out from it.
  return anchor + platform::Quaternion::Euler(-elevationDegrees, azimuthDegrees, 0.0f) * Vector3::forward() * distance;
}

bool VEXA_ShotScoring::IsSightlineBlocked(Vector3 from, Vector3 to, int occlusionMask,
                                          const platform::Transform* subjectRoot,
                                          std::span<platform::RaycastHit> buffer, bool& subjectCrossesLine) {
  subjectCrossesLine = false;
  const Vector3 d = to - from;
  const float length = d.magnitude();
  // Coinciding points have no direction to divide by, so they count as clear; the negated test
  // also catches a NaN length.
  if (!(length > std::numeric_limits<float>::denorm_min())) return false;
  const int hits = platform::Physics::RaycastNonAlloc(platform::Ray(from, d / length), buffer, length, occlusionMask,
                                                      platform::QueryTriggerInteraction::Ignore);
  // A full buffer may have dropped further hits, one of which could be an obstacle.
  if (hits >= static_cast<int>(buffer.size())) return true;
  bool blocked = false;
  for (int i = 0; i < hits; ++i) {
    const platform::Collider* collider = buffer[static_cast<std::size_t>(i)].collider();
    if (subjectRoot != nullptr && collider != nullptr && collider->transform().IsChildOf(*subjectRoot))
      subjectCrossesLine = true;
    else
      blocked = true;
  }
  return blocked;
}

bool VEXA_ShotScoring::SelectImpactShot(Vector3 anchor, Vector3 normal, Vector3 carCentre, float shotDistance,
                                        int occlusionMask, const platform::Transform* subjectRoot,
                                        std::span<platform::RaycastHit> buffer, Vector3& position) {
  position = Vector3::zero();
  const std::array<float, 2> distances{shotDistance, shotDistance * 0.5f};
  const Vector3 n = normal.normalized();
  bool accepted = false;
  float best = -std::numeric_limits<float>::infinity();
  // The half-distance ring is tried only if the full one gave nothing.
  for (std::size_t tier = 0; tier < distances.size() && !accepted; ++tier) {
    for (int j = 0; j < CANDIDATE_AZIMUTHS; ++j) {
      for (const float elevation : CANDIDATE_ELEVATIONS) {
        const Vector3 c = CandidatePosition(anchor, static_cast<float>(j) * 30.0f, elevation, distances[tier]);
        if (c.y < anchor.y - 0.5f) continue;
        bool throughSubject = false;
        if (IsSightlineBlocked(c, anchor, occlusionMask, subjectRoot, buffer, throughSubject)) continue;
        const Vector3 v = (anchor - c).normalized();
        const Vector3 w = (carCentre - c).normalized();
        // The two view terms stay within ±1.6, so the penalty of 10 ranks a view through the
        // subject below every unobstructed one in its ring.
        const float score = -Vector3::Dot(v, n) + 0.6f * Vector3::Dot(v, w) - 0.5f * static_cast<float>(tier) -
                            (throughSubject ? SelfOcclusionPenalty : 0.0f);
        if (score > best) {
          best = score;
          position = c;
          accepted = true;
        }
      }
    }
  }
  return accepted;
}

}  // namespace QuorvaneGames
