#pragma once
// VEXA_SkidmarksManager: the scene's skid-mark manager (a scene singleton,
// made by the first request), fed by the wheels and cleared by the facade.
// At wake-up it makes, below its own object, one mark object (VEXA_Skidmarks)
// per surface of the ground-materials table that names a skid-mark template,
// and forwards each wheel's sections to the object of its surface.

#include <vector>

#include "vexa/core/scene/VEXA_Singleton.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace QuorvaneGames {

class VEXA_Skidmarks;

class VEXA_SkidmarksManager : public VEXA_Singleton<VEXA_SkidmarksManager> {
  PLATFORM_TYPE(VEXA_SkidmarksManager, VEXA_Singleton<VEXA_SkidmarksManager>,
                "QuorvaneGames.VEXA_SkidmarksManager", -50)

 public:
  VEXA_SkidmarksManager() = default;
  VEXA_SkidmarksManager(const VEXA_SkidmarksManager&) = default;

  // Per surface of the table, its mark object (absent where the entry has no
  // skid-mark template).
  platform::Transient<std::vector<platform::Ref<VEXA_Skidmarks>>> skidmarks;
  // Per surface, the index its last AddSkidMark returned (-1 none yet).
  std::vector<int> skidmarksIndexes;

  // Adds one section at the world position with the surface normal, strength
  // (at most 1) and width (m) to the marks of ground-material entry
  // groundIndex, linked to section lastIndex (-1 starts a new strip). The
  // index to link the next section to, or -1 when no mark was taken.
  virtual int AddSkidMark(platform::Vector3 position, platform::Vector3 normal, float intensity, float width,
                          int lastIndex, int groundIndex);
  // Clears every surface's marks, or those of surface `index` when it has some.
  void CleanSkidmarks();
  void CleanSkidmarks(int index);

  // Whether surface `groundIndex` has a mark object.
  bool HasLayer(int groundIndex) const;
  VEXA_Skidmarks* Layer(int groundIndex) const;

 protected:
  void Awake() override;
};

}  // namespace QuorvaneGames
