#pragma once
// VEXA_Records: the per-car recorder's clip list. Loaded by its type name and
// cached; on the first load of a process the takes stored on disk are merged
// in (in memory only). Kept with the recorder, whose takes it lists.

#include <vector>

#include "vexa/platform/storage/asset.h"
#include "vexa/replay/VEXA_Recorder.h"

namespace QuorvaneGames {

class VEXA_Records : public platform::Asset {
  PLATFORM_TYPE(VEXA_Records, platform::Asset, "QuorvaneGames.VEXA_Records", 0)

 public:
  VEXA_Records() = default;
  VEXA_Records(const VEXA_Records&) = default;

  std::vector<VEXA_Recorder::RecordedClip> records;

  // Whether the disk takes were merged in this process.
  inline static bool diskRecordsMerged = false;

  // The stored asset "VEXA_Records", loaded on first use and whenever the
  // cache reads absent; nullptr while missing. The first successful call
  // merges the disk takes.
  static VEXA_Records* Instance();

  // Appends each disk take whose name is not in records yet (unnamed takes
  // always), in load order.
  void MergeDiskRecords();
};

}  // namespace QuorvaneGames

PLATFORM_FIELDS_DERIVED(QuorvaneGames::VEXA_Records, platform::Asset, records)
