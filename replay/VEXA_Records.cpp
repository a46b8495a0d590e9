/*
 * Hands out one cached list of takes and adds those found on disk the first time the list is
 * available. A registered static reset clears the merged flag again.
 */
#include "vexa/replay/VEXA_Records.h"

#include <set>
#include <string>

#include "vexa/core/detail/asset_cache.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/replay/VEXA_RecordIO.h"

namespace QuorvaneGames {

namespace {

platform::Ref<VEXA_Records> g_instance;

void ResetMerged() { VEXA_Records::diskRecordsMerged = false; }

const bool g_recordsResets = platform::StaticResets::Register(&ResetMerged);

}  // namespace

VEXA_Records* VEXA_Records::Instance() {
  (void)g_recordsResets;
  VEXA_Records* records = detail::LoadCachedAsset(g_instance, "VEXA_Records");
  if (records != nullptr && !diskRecordsMerged) {
    // Set before merging, so a merge that finds nothing also counts as done and the folder is not
    // read on each call.
    diskRecordsMerged = true;
    records->MergeDiskRecords();
  }
  return records;
}

void VEXA_Records::MergeDiskRecords() {
  const std::vector<VEXA_Recorder::RecordedClip> loaded = VEXA_RecordIO::LoadAll();
  if (loaded.empty()) return;
  std::set<std::string> names;
  for (const VEXA_Recorder::RecordedClip& clip : records)
    if (!clip.recordName.empty()) names.insert(clip.recordName);
  for (const VEXA_Recorder::RecordedClip& clip : loaded) {
    // insert reports false for a known name, so two disk takes sharing a name are also reduced to
    // the first.
    if (!clip.recordName.empty() && !names.insert(clip.recordName).second) continue;
    records.push_back(clip);
  }
}

}  // namespace QuorvaneGames
