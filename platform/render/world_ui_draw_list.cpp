#include "vexa/platform/render/world_ui_draw_list.h"

#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"

namespace platform {

WorldUiDrawList& WorldUiDrawList::current() {
  static WorldUiDrawList list;
  static const bool registered = [] {
    StaticResets::Register([] { current().Clear(); });
    return true;
  }();
  (void)registered;
  return list;
}

void WorldUiDrawList::Clear() {
  list_.Clear();
  batches_.clear();
}

void WorldUiDrawList::Add(const ScreenDrawList& data, const Matrix4x4& toWorld, int layer) {
  if (data.isEmpty()) return;
  // A new frame empties the list and the batches that point into it, before
  // the new batch counts where its commands start.
  if (list_.frame() != Time::frameCount()) Clear();
  // Each batch starts a command of its own: it never joins the last one of
  // the batch before, whose plane differs.
  list_.EndCommand();
  const std::size_t before = list_.commands().size();
  list_.Append(data);
  if (list_.commands().size() == before) return;
  batches_.push_back({static_cast<int>(before), static_cast<int>(list_.commands().size() - before), toWorld, layer});
}

}  // namespace platform
