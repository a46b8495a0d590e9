#pragma once
// Realtime reflection probes: how one capture is spread over frames.

namespace platform {

enum class ReflectionProbeTimeSlicingMode {
  AllFacesAtOnce = 0,   // the six faces over several frames, shown when all are done
  IndividualFaces = 1,  // each face in its own frame
  NoTimeSlicing = 2,    // the whole capture in one frame
};

}  // namespace platform
