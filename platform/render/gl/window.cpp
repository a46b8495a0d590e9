// epoxy's GL header must come before any Khronos header.
#include <epoxy/gl.h>
#include <epoxy/egl.h>

#include "vexa/platform/render/gl/window.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "vexa/platform/app/application.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/input/cursor.h"
#include "vexa/platform/render/gl/gl_driver_scope.h"
#include "vexa/platform/render/screen.h"

namespace platform {

namespace {
// Opens one OpenGL 3.3 core context, through SDL or as an EGL surfaceless fallback, and passes
// SDL's events to keyed listeners. Open tries the permitted routes, and a route that fails undoes
// its own partial work, so `surface` leaves None only on full success. Each frame PumpEvents
// drains SDL's queue through DispatchEvent and then syncs the cursor. This counter is shared by
// every Window and starts at 1, because contextGeneration answers 0 for a closed one.
int g_nextGeneration = 1;

// "OpenGL <version> on <renderer>" of the current context.
std::string DescribeContext() {
  // glGetString needs a current context and returns null on an error, hence the "?" fallbacks.
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return fmt::format("OpenGL {} on {}", version != nullptr ? version : "?", renderer != nullptr ? renderer : "?");
}
}  // namespace

struct Window::Impl {
  WindowOptions options;
  WindowSurface surface = WindowSurface::None;
  int width = 0;
  int height = 0;
  int generation = 0;
  std::string description;

  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool videoStarted = false;

  EGLDisplay eglDisplay = EGL_NO_DISPLAY;
  EGLContext eglContext = EGL_NO_CONTEXT;

  // One registered callback. While a dispatch runs, a record is neither overwritten nor erased:
  // replacements wait in `next`, removals are only flagged, and CompactListeners settles both.
  struct Listener {
    const void* key;
    EventListener call;
    EventListener next;  // a replacement made while events were handed out
    // Kept apart from `next` because an empty callable is a valid replacement and could not be
    // told from no replacement.
    bool hasNext;
    bool removed;
  };
  std::vector<std::unique_ptr<Listener>> listeners;
  // Counts nested DispatchEvent calls, since a listener may dispatch another event; only the
  // outermost one may compact the list.
  int dispatchDepth = 0;
  // Set for waiting replacements as well as for removals.
  bool listenersHaveHoles = false;

  bool OpenSdl(std::string& why);
  bool OpenSurfaceless(std::string& why);
  void CloseSdl();
  void CloseSurfaceless();
  // Hands the cursor's lock state and visibility to SDL when they differ
  // from what it was last given.
  void ApplyCursor();
  bool cursorApplied = false;  // the two below are what SDL holds
  CursorLockMode appliedLock = CursorLockMode::None;
  bool appliedVisible = true;
  void RefreshSize();
  // Applies the replacements and removals made while events were handed out.
  void CompactListeners() {
    if (!listenersHaveHoles) return;
    for (auto& l : listeners)
      if (l->hasNext) {
        l->call = std::move(l->next);
        l->next = nullptr;
        l->hasNext = false;
      }
    std::erase_if(listeners, [](const auto& l) { return l->removed; });
    listenersHaveHoles = false;
  }
};

bool Window::Impl::OpenSdl(std::string& why) {
  // Hints are process-wide and read when the video subsystem starts, so this comes before
  // SDL_InitSubSystem. The override priority beats an SDL_VIDEODRIVER environment variable; the
  // reset drops an override left by an earlier headless window.
  if (options.headless)
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
  else
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    why = fmt::format("SDL video: {}", SDL_GetError());
    return false;
  }
  // SDL counts subsystem starts, so this records that CloseSdl owes exactly one matching quit.
  videoStarted = true;
  // GL attributes are global to SDL and must be set before the window is created, because the
  // window's pixel format may depend on them.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL;
  if (options.headless)
    flags |= SDL_WINDOW_HIDDEN;
  else
    flags |= SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI;
  if (!options.headless && options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            std::max(options.width, 1), std::max(options.height, 1), flags);
  if (window == nullptr) {
    why = fmt::format("SDL window: {}", SDL_GetError());
    CloseSdl();
    return false;
  }
  context = SDL_GL_CreateContext(window);
  if (context == nullptr) {
    why = fmt::format("SDL OpenGL 3.3 core context: {}", SDL_GetError());
    CloseSdl();
    return false;
  }
  // epoxy reports 10 * major + minor, so 3.3 is 33 and 4.5 is 45. The query needs a current
  // context, which SDL_GL_CreateContext has just provided.
  if (epoxy_gl_version() < 33) {
    why = fmt::format("SDL gave OpenGL {}, 3.3 core is needed", epoxy_gl_version());
    CloseSdl();
    return false;
  }
  // The result is ignored, so a driver that refuses the interval does not fail the opening.
  // Headless windows get 0 even with vsync set.
  SDL_GL_SetSwapInterval(options.vsync && !options.headless ? 1 : 0);
  surface = options.headless ? WindowSurface::SdlOffscreen : WindowSurface::SdlWindow;
  // On a high-DPI display the drawable can be larger than the size asked for: 1280x720 at scale 2
  // gives 2560x1440.
  RefreshSize();
  return true;
}

void Window::Impl::ApplyCursor() {
  if (window == nullptr) return;
  const CursorLockMode lock = Cursor::lockState();
  const bool visible = Cursor::visible();
  // Until the first push `cursorApplied` is false, so the state goes to SDL even when it equals
  // the defaults stored here.
  if (cursorApplied && lock == appliedLock && visible == appliedVisible) return;
  // A driver without relative mode (the offscreen one) refuses it; the state
  // stays as set and is tried again when it next changes.
  SDL_SetRelativeMouseMode(lock == CursorLockMode::Locked ? SDL_TRUE : SDL_FALSE);
  SDL_SetWindowGrab(window, lock == CursorLockMode::Confined ? SDL_TRUE : SDL_FALSE);
  // Locked hides the pointer whatever `visible` says. The requested value is what gets remembered
  // below, so Locked with visible true still compares equal on the next frame.
  SDL_ShowCursor(visible && lock != CursorLockMode::Locked ? SDL_ENABLE : SDL_DISABLE);
  cursorApplied = true;
  appliedLock = lock;
  appliedVisible = visible;
}

// Releases whatever exists, in reverse order of creation: context, window, subsystem. Each step
// tests its own handle, so it serves a half-finished OpenSdl and a repeated call alike.
void Window::Impl::CloseSdl() {
  // The desktop gets its mouse back.
  if (window != nullptr && cursorApplied) {
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_SetWindowGrab(window, SDL_FALSE);
    SDL_ShowCursor(SDL_ENABLE);
  }
  cursorApplied = false;
  if (context != nullptr) {
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
    context = nullptr;
  }
  if (window != nullptr) {
    SDL_DestroyWindow(window);
    window = nullptr;
  }
  if (videoStarted) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted = false;
  }
}

bool Window::Impl::OpenSurfaceless(std::string& why) {
  // Passing EGL_NO_DISPLAY asks for client extensions, which can be queried before any display
  // exists.
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
    why = "EGL: no surfaceless platform (EGL_MESA_platform_surfaceless)";
    return false;
  }
  eglDisplay = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0;
  EGLint minor = 0;
  if (eglDisplay == EGL_NO_DISPLAY || eglInitialize(eglDisplay, &major, &minor) != EGL_TRUE) {
    why = fmt::format("EGL surfaceless display: error {:#x}", eglGetError());
    // With the handle cleared, CloseSurfaceless will not terminate a display that was not
    // initialised.
    eglDisplay = EGL_NO_DISPLAY;
    return false;
  }
  // The pbuffer bit is named because EGL otherwise defaults to requiring window support, which a
  // surfaceless display need not offer.
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                      EGL_NONE};
  // EGL starts out bound to OpenGL ES, so desktop OpenGL must be bound before the context is
  // created. eglChooseConfig can succeed with zero matches, hence the separate count test.
  if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE ||
      eglChooseConfig(eglDisplay, configAttributes, &config, 1, &configs) != EGL_TRUE || configs < 1) {
    why = fmt::format("EGL surfaceless: no OpenGL configuration (error {:#x})", eglGetError());
    CloseSurfaceless();
    return false;
  }
  eglContext = eglCreateContext(eglDisplay, config, EGL_NO_CONTEXT, contextAttributes);
  if (eglContext == EGL_NO_CONTEXT ||
      eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, eglContext) != EGL_TRUE) {
    why = fmt::format("EGL surfaceless OpenGL 3.3 core context: error {:#x}", eglGetError());
    CloseSurfaceless();
    return false;
  }
  surface = WindowSurface::EglSurfaceless;
  // There is no window to measure, so the requested size stands until the next opening;
  // RefreshSize returns early here.
  width = std::max(options.width, 1);
  height = std::max(options.height, 1);
  Screen::SetSize(width, height);
  return true;
}

void Window::Impl::CloseSurfaceless() {
  if (eglDisplay == EGL_NO_DISPLAY) return;
  eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (eglContext != EGL_NO_CONTEXT) eglDestroyContext(eglDisplay, eglContext);
  eglContext = EGL_NO_CONTEXT;
  eglTerminate(eglDisplay);
  eglDisplay = EGL_NO_DISPLAY;
}

// Clamps to at least 1x1, so a drawable reported as 0x0 does not give the screen a zero side.
void Window::Impl::RefreshSize() {
  if (window == nullptr) return;
  int w = 0;
  int h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  width = std::max(w, 1);
  height = std::max(h, 1);
  Screen::SetSize(width, height);
}

Window::Window(WindowOptions options) : impl_(std::make_unique<Impl>()) { impl_->options = std::move(options); }

Window::~Window() { Close(); }

bool Window::Open() {
  // Opening twice keeps the existing context and its generation.
  if (isOpen()) return true;
  DriverScope scope;
  Impl& m = *impl_;
  std::string sdlWhy;
  std::string eglWhy;
  bool opened = false;
  if (m.options.backend != WindowBackend::SurfacelessOnly) opened = m.OpenSdl(sdlWhy);
  // Auto with headless tries SDL first and then EGL; Auto without headless stops at SDL, as
  // SdlOnly does in both cases.
  const bool trySurfaceless = m.options.backend == WindowBackend::SurfacelessOnly ||
                              (m.options.backend == WindowBackend::Auto && m.options.headless);
  if (!opened && trySurfaceless) opened = m.OpenSurfaceless(eglWhy);
  if (!opened) {
    std::string text = "Window: no OpenGL 3.3 context could be made, nothing will be drawn";
    if (!sdlWhy.empty()) text += " (" + sdlWhy + ")";
    if (!eglWhy.empty()) text += " (" + eglWhy + ")";
    Debug::LogWarning(text);
    return false;
  }
  // Taken only on success: the first window to open gets 1, reports 0 once closed, and gets 2 if
  // it is the next to reopen.
  m.generation = g_nextGeneration++;
  m.description = DescribeContext();
  return true;
}

void Window::Close() {
  Impl& m = *impl_;
  if (m.surface == WindowSurface::None) return;
  DriverScope scope;
  // Both are called without asking which route opened, since the unused one finds its handles
  // empty.
  m.CloseSdl();
  m.CloseSurfaceless();
  m.surface = WindowSurface::None;
  m.description.clear();
}

bool Window::isOpen() const { return impl_->surface != WindowSurface::None; }
WindowSurface Window::surface() const { return impl_->surface; }
const WindowOptions& Window::options() const { return impl_->options; }
// Width and height keep their last values after Close; isOpen tells whether they are current.
int Window::drawableWidth() const { return impl_->width; }
int Window::drawableHeight() const { return impl_->height; }
int Window::contextGeneration() const { return isOpen() ? impl_->generation : 0; }
const std::string& Window::contextDescription() const { return impl_->description; }

void Window::AddEventListener(const void* key, EventListener listener) {
  Impl& m = *impl_;
  for (auto& l : m.listeners)
    if (l->key == key && !l->removed) {
      if (m.dispatchDepth == 0) {
        // Reusing the record keeps the listener's place in the calling order. Removing and adding
        // again moves it to the end.
        l->call = std::move(listener);
      } else {
        // The old one may be running: it stays until the dispatch ends.
        l->next = std::move(listener);
        l->hasNext = true;
        m.listenersHaveHoles = true;
      }
      return;
    }
  m.listeners.push_back(
      std::make_unique<Impl::Listener>(Impl::Listener{key, std::move(listener), {}, false, false}));
}

void Window::RemoveEventListener(const void* key) {
  Impl& m = *impl_;
  for (auto& l : m.listeners)
    if (l->key == key && !l->removed) {
      l->removed = true;
      m.listenersHaveHoles = true;
      // AddEventListener keeps at most one live record per key, so the first match is the only
      // one.
      break;
    }
  if (m.dispatchDepth == 0) m.CompactListeners();
}

int Window::eventListenerCount() const {
  return static_cast<int>(std::count_if(impl_->listeners.begin(), impl_->listeners.end(),
                                        [](const auto& l) { return !l->removed; }));
}

void Window::PumpEvents() {
  Impl& m = *impl_;
  if (m.window == nullptr) return;
  DriverScope scope;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) DispatchEvent(event);
  // Runs after the events, so a cursor change made by a listener reaches SDL in the same pump.
  m.ApplyCursor();
}

void Window::DispatchEvent(const SDL_Event& event) {
  Impl& m = *impl_;
  // The quit event is still passed on to the listeners below.
  if (event.type == SDL_QUIT) Application::Quit(0);
  // The size is refreshed before the listeners run, so they already read the new dimensions.
  if (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                        event.window.event == SDL_WINDOWEVENT_RESIZED))
    m.RefreshSize();
  ++m.dispatchDepth;
  // By index, up to the listeners present now: one added here hears the next
  // event. Entries are heap records, so a listener list growing or shrinking
  // inside a call never moves the running callable.
  const std::size_t count = m.listeners.size();
  for (std::size_t i = 0; i < count; ++i) {
    Impl::Listener& l = *m.listeners[i];
    // The flag is read just before each call, so a listener removed by an earlier one misses this
    // very event, while a replaced one still runs its old callable.
    if (!l.removed && l.call) l.call(event);
  }
  if (--m.dispatchDepth == 0) m.CompactListeners();
}

bool Window::MakeCurrent() {
  Impl& m = *impl_;
  if (m.context != nullptr) return SDL_GL_MakeCurrent(m.window, m.context) == 0;
  if (m.eglContext != EGL_NO_CONTEXT)
    return eglMakeCurrent(m.eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, m.eglContext) == EGL_TRUE;
  return false;
}

void Window::Present() {
  if (impl_->window != nullptr) SDL_GL_SwapWindow(impl_->window);
}

SDL_Window* Window::sdlWindow() const {
  if (impl_->options.headless || impl_->surface != WindowSurface::SdlWindow) return nullptr;
  return impl_->window;
}

}  // namespace platform
