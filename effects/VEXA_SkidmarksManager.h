#pragma once
// VEXA_SkidmarksManager: the scene's skid-mark manager (a scene singleton,
// made by the first request), fed by the wheels and cleared by replay. It
// keeps one skid-mark layer per surface of the ground-materials table that
// names a skid-mark template, and hands out segment indices for chaining.

#include <vector>

#include "core/scene/VEXA_Singleton.h"
#include "platform/math/vector3.h"
#include "platform/scene/transient.h"

namespace QuorvaneGames {

class VEXA_SkidmarksManager : public VEXA_Singleton<VEXA_SkidmarksManager> {
  PLATFORM_TYPE(VEXA_SkidmarksManager, VEXA_Singleton<VEXA_SkidmarksManager>,
                "QuorvaneGames.VEXA_SkidmarksManager", -50)

 public:
  VEXA_SkidmarksManager() = default;
  VEXA_SkidmarksManager(const VEXA_SkidmarksManager&) = default;

  // Per surface, the index its last AddSkidMark returned (-1 none yet).
  std::vector<int> skidmarksIndexes;

  // Adds one segment at the world position with the surface normal, strength
  // (at most 1) and width (m) on the skid-mark layer of ground-material entry
  // groundIndex, joined to segment lastIndex (-1 starts a new strip). The new
  // segment's index, or -1 when that ground has no skid-mark layer.
  virtual int AddSkidMark(platform::Vector3 position, platform::Vector3 normal, float intensity, float width,
                          int lastIndex, int groundIndex);
  // Clears every layer, or the layer with that index when it exists.
  void CleanSkidmarks();
  void CleanSkidmarks(int index);

  // Whether surface `groundIndex` has a skid-mark layer.
  bool HasLayer(int groundIndex) const;

 protected:
  void Awake() override;

 private:
  // One layer's count of segments added since its last clean; -1 for a
  // surface without a skid-mark template.
  platform::Transient<std::vector<int>> layerMarks_;
};

}  // namespace QuorvaneGames
