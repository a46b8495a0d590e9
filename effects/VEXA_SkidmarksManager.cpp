#include "effects/VEXA_SkidmarksManager.h"

namespace QuorvaneGames {

// No ground has a skid-mark layer until the layers are built.
int VEXA_SkidmarksManager::AddSkidMark(platform::Vector3 /*position*/, platform::Vector3 /*normal*/,
                                       float /*intensity*/, float /*width*/, int /*lastIndex*/, int /*groundIndex*/) {
  return -1;
}

void VEXA_SkidmarksManager::CleanSkidmarks() {}

void VEXA_SkidmarksManager::CleanSkidmarks(int /*index*/) {}

}  // namespace QuorvaneGames
