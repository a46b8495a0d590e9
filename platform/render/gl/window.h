#pragma once
// Window: the surface the OpenGL renderer draws to, with an OpenGL 3.3 core
// context, and the owner of SDL's event pump. A runtime service: at the start
// of each frame it takes SDL's pending events, turns a quit request (the
// window closed) into Application::Quit and hands every event to its
// listeners (the input devices), so add it before the services that listen;
// then it gives SDL the Cursor's lock state and visibility when they changed.
//
// Surfaces, tried in this order by Open:
//   - an SDL window on the display, or with `headless` an SDL window of the
//     offscreen video driver (EGL with Mesa's software renderer, no display);
//   - with `headless` when SDL cannot make one: an EGL surfaceless context,
//     which draws only into framebuffer objects and has no events.
// A window that could not open leaves everything else working: the renderer
// draws nothing and the loop goes on.

#include <functional>
#include <memory>
#include <string>

#include "vexa/platform/runtime/runtime.h"

union SDL_Event;
struct SDL_Window;

namespace platform {

enum class WindowSurface {
  None,                // not open
  SdlWindow,           // a window on the display
  SdlOffscreen,        // SDL's offscreen driver: a window nobody sees
  EglSurfaceless,      // an EGL context without any surface
};

enum class WindowBackend {
  Auto,             // SDL; with headless, EGL surfaceless when SDL fails
  SdlOnly,          // only SDL (offscreen driver with headless)
  SurfacelessOnly,  // only EGL surfaceless (headless drawing)
};

struct WindowOptions {
  std::string title = "VEXA";
  int width = 1280;       // pixels, >= 1
  int height = 720;       // pixels, >= 1
  bool headless = false;  // no visible window
  WindowBackend backend = WindowBackend::Auto;
  bool vsync = true;      // swaps wait for the display's refresh (visible windows)
  bool resizable = true;  // visible windows only
};

class Window : public RuntimeService {
 public:
  using EventListener = std::function<void(const SDL_Event&)>;

  explicit Window(WindowOptions options = {});
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Opens the surface and its context (current on this thread). False, with
  // a logged warning naming each route's failure, when no route works.
  bool Open();
  void Close();
  bool isOpen() const;
  WindowSurface surface() const;
  const WindowOptions& options() const;
  // The size of the drawable area, pixels; the screen size follows it.
  int drawableWidth() const;
  int drawableHeight() const;
  // Changes whenever a context is made, so its users can tell theirs is gone.
  int contextGeneration() const;
  // "OpenGL 4.5 (Core Profile) Mesa ... on llvmpipe ...", empty when closed.
  const std::string& contextDescription() const;

  // Every SDL event the pump takes, in the order the listeners were added.
  // A listener is known by its key; adding again with the same key replaces
  // it. Adding or removing from inside a listener is safe: a listener added
  // there first hears the next event.
  void AddEventListener(const void* key, EventListener listener);
  void RemoveEventListener(const void* key);
  int eventListenerCount() const;

  // Takes the pending events (the loop calls it at the start of each frame).
  void PumpEvents();
  // Hands one event to the handling and the listeners as if SDL had sent it.
  void DispatchEvent(const SDL_Event& event);

  // For the renderer: the context current on this thread, and the finished
  // frame shown (no effect for a surfaceless context).
  bool MakeCurrent();
  void Present();
  // The visible SDL window, or nullptr (headless, surfaceless or closed):
  // for host backends that read its events and size.
  SDL_Window* sdlWindow() const;

  void BeginFrame() override { PumpEvents(); }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
