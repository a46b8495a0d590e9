#pragma once
// Visibility: what the frame in progress will show, for work that only feeds
// pictures (a mesh rewritten or a part posed for its looks), so that it can
// skip what nobody sees. Two questions, cheap enough to ask per object per
// frame:
//   - FrameDrawn: is this frame drawn at all (see FrameDrawing);
//   - AnyCameraDraws: does an enabled camera of an active object that draws
//     one of these layers have this box in its view volume. Each camera's
//     six planes are worked out once and kept until a camera is enabled or
//     disabled or the loop starts a new phase (ViewsMoved).
//
// Cameras may still move after the question was asked (they follow their
// targets in the late pass), so skipped work asks to be caught up:
// CatchUpWhenDrawn keeps (owner, part, box, layers, function), and just
// before the frame is drawn every kept entry whose box a camera now draws is
// called once, in the order the entries were kept, so that the object looks
// exactly as if nothing had been skipped. Entries that no camera draws stay
// until the next frame begins, so a renderer that draws after the frame
// (GlRenderer::DrawNow) still catches them up. Main thread only.

#include <cstdint>

#include "vexa/platform/math/bounds.h"

namespace platform {

class Component;

// Which frames the host draws.
enum class FrameDrawing {
  EveryFrame,  // every frame: a window, or a host drawing each frame itself (the default)
  OnRequest,   // only frames that take a screenshot request (ScreenCapture): a headless renderer
  Never,       // none: a headless run without a renderer
};

class Visibility {
 public:
  // Catches up `part` of `owner` (the owner's own numbering).
  using CatchUp = void (*)(Component& owner, int part);

  static FrameDrawing frameDrawing();
  // Back to EveryFrame with the static resets.
  static void SetFrameDrawing(FrameDrawing mode);
  // True when the frame in progress is drawn: always, with a screenshot
  // request pending, or never, by the mode.
  static bool FrameDrawn();

  // True when the frame is drawn and a camera whose culling mask shares a bit
  // with `layerMask` (bit i for layer i) has the box in its view volume.
  static bool AnyCameraDraws(const Bounds& worldBounds, std::uint32_t layerMask);

  // Keeps a catch-up for work skipped because nothing drew `worldBounds`.
  static void CatchUpWhenDrawn(Component& owner, int part, const Bounds& worldBounds, std::uint32_t layerMask,
                               CatchUp catchUp);
  // Keeps a catch-up for work skipped because the frame was not to be drawn
  // (FrameDrawn false), run whenever the frame is drawn after all, whatever
  // the cameras see: for pictures drawn over every view, such as flares.
  static void CatchUpWhenFrameDrawn(Component& owner, int part, CatchUp catchUp);
  // A picture is about to be drawn: calls, in the order kept, every kept
  // catch-up whose owner still lives and whose box a camera now draws, and
  // forgets it. An exception escaping one is logged with its owner and the
  // rest run. The runtime calls this before its render services in a drawn
  // frame; a renderer drawing outside the frame calls it first.
  static void CatchUpBeforeDraw();
  // Catch-ups kept and not yet run.
  static int pendingCatchUps();

  // The loop's marks, called by the runtime: a new frame forgets the last
  // frame's catch-ups; cameras may have moved, so the planes are worked out
  // again at the next question.
  static void BeginFrame();
  static void ViewsMoved();
};

}  // namespace platform
