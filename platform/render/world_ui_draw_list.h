#pragma once
// WorldUiDrawList: interface quads that sit in the 3D view, the draw data of
// world-space canvases. Each batch is a run of a ScreenDrawList's commands
// whose points lie in a canvas's own plane (x and y, z = 0), with the matrix
// that places that plane in the world and the layer cameras cull it by.
// Every camera draws the batches after its scene's geometry, in the order
// they were added, alpha-blended, unlit, depth-tested against the scene
// without writing depth. Like the screen list it belongs to the frame it was
// filled in: the first addition of a new frame starts it empty.

#include <cstdint>
#include <vector>

#include "vexa/platform/math/matrix4x4.h"
#include "vexa/platform/render/screen_draw_list.h"

namespace platform {

class WorldUiDrawList {
 public:
  struct Batch {
    int firstCommand = 0;  // into commands() of list()
    int commandCount = 0;
    Matrix4x4 toWorld;     // the plane's points to world points (m)
    int layer = 0;         // 0..31, against a camera's culling mask
  };

  static WorldUiDrawList& current();

  // Copies every command and vertex of `data` as one batch.
  void Add(const ScreenDrawList& data, const Matrix4x4& toWorld, int layer);

  const ScreenDrawList& list() const { return list_; }
  const std::vector<Batch>& batches() const { return batches_; }
  bool isEmpty() const { return batches_.empty(); }
  // The frame (Time::frameCount) the list was filled in.
  std::uint64_t frame() const { return list_.frame(); }
  // Empties the list, keeping its storage.
  void Clear();

 private:
  ScreenDrawList list_;
  std::vector<Batch> batches_;
};

}  // namespace platform
