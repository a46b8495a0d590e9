/*
 * Keeps the process-wide application state: platform and processor count with their overrides, the
 * data folder, the play, quit, pause and focus flags, and the handlers for quitting, pause and
 * focus. The static methods all work on one shared AppState. Its flags are atomics and its data
 * path is guarded by a mutex, while the handler lists have no lock and belong to the main thread.
 * Quit only records a request and an exit code; the quitting handlers run when RaiseQuitting is
 * called.
 */
#include "vexa/platform/app/application.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Keyed handlers; a raise walks a copy, skipping handlers removed meanwhile.
template <class... Args>
class HandlerList {
 public:
  using Handler = std::function<void(Args...)>;

  // A key holds at most one handler. Adding under a key already present drops the old handler and
  // puts the new one at the end of the order; if this happens during a raise, the new one is first
  // called by the next raise.
  void Add(const void* key, Handler handler) {
    Remove(key);
    entries_.push_back(std::make_shared<Entry>(Entry{key, std::move(handler), true}));
  }
  void Remove(const void* key) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [key](const auto& e) { return e->key == key; });
    if (it == entries_.end()) return;
    (*it)->active = false;
    entries_.erase(it);
  }
  // The copy shares its entries with the list, so a handler may add or remove handlers, itself
  // included, without upsetting the loop or destroying the function being run. The active flag is
  // what tells the loop that an entry in its copy has been removed. An empty handler is skipped,
  // as calling it would throw.
  void Raise(Args... args) const {
    const auto snapshot = entries_;
    for (const auto& e : snapshot)
      if (e->active && e->handler) e->handler(args...);
  }
  void Clear() {
    for (auto& e : entries_) e->active = false;
    entries_.clear();
  }

 private:
  struct Entry {
    const void* key;
    Handler handler;
    bool active;
  };
  std::vector<std::shared_ptr<Entry>> entries_;
};

struct AppState {
  std::mutex mutex;  // guards dataPath
  std::filesystem::path dataPath;
  std::atomic<bool> hasPlatformOverride{false};
  std::atomic<RuntimePlatform> platformOverride{RuntimePlatform::LinuxPlayer};
  std::atomic<int> processorOverride{0};
  std::atomic<bool> playing{false};
  std::atomic<bool> quitRequested{false};
  std::atomic<int> exitCode{0};
  std::atomic<bool> paused{false};
  std::atomic<bool> focused{true};
  // Main thread only.
  HandlerList<> quitting;
  HandlerList<bool> pause;
  HandlerList<bool> focus;
};

// The state is created on first use and never destroyed, so it can still be used by destructors
// that run at process exit.
AppState& GetAppState() {
  static AppState* state = new AppState;
  return *state;
}

RuntimePlatform BuildPlatform() {
#if defined(__EMSCRIPTEN__)
  return RuntimePlatform::WebGLPlayer;
#elif defined(__ANDROID__)
  return RuntimePlatform::Android;
#elif defined(__APPLE__)
  return RuntimePlatform::OSXPlayer;
#elif defined(_WIN32)
  return RuntimePlatform::WindowsPlayer;
#else
  return RuntimePlatform::LinuxPlayer;
#endif
}

// A relative path taken from the working folder of this moment.
std::filesystem::path Absolute(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute;
}

std::optional<std::filesystem::path> EnvironmentPath(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::filesystem::path(value);
}

}  // namespace

// The mobile and editor tests below go through this method, so an override changes their answers
// too. BuildPlatform returns no editor value; those come only from an override.
RuntimePlatform Application::platform() {
  const AppState& s = GetAppState();
  return s.hasPlatformOverride.load() ? s.platformOverride.load() : BuildPlatform();
}

bool Application::isMobilePlatform() {
  const RuntimePlatform p = platform();
  return p == RuntimePlatform::Android || p == RuntimePlatform::IPhonePlayer;
}

bool Application::isEditor() {
  const RuntimePlatform p = platform();
  return p == RuntimePlatform::LinuxEditor || p == RuntimePlatform::WindowsEditor || p == RuntimePlatform::OSXEditor;
}

int Application::processorCountOverride() { return GetAppState().processorOverride.load(); }

int Application::processorCount() {
  const int forced = processorCountOverride();
  if (forced > 0) return forced;
  // The processors this process may run on: a process pinned to a few cores
  // (taskset, a container's CPU set) sizes its workers by those, as the task
  // scheduler under the job system does, not by the machine's total.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // The call can fail, for example when the kernel's CPU mask is larger than cpu_set_t; the count
  // then comes from hardware_concurrency, which may itself be 0 for unknown, hence the final 1.
  if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
    const int usable = CPU_COUNT(&allowed);
    if (usable > 0) return usable;
  }
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? static_cast<int>(hardware) : 1;
}

void Application::SetPlatformOverride(RuntimePlatform platform) {
  AppState& s = GetAppState();
  s.platformOverride.store(platform);
  // The flag is set after the value, so a thread that sees the flag also finds the platform stored
  // with it.
  s.hasPlatformOverride.store(true);
}

// 0 means no override, so a count of 0 or below is raised to 1; only ResetOverrides takes the
// override away.
void Application::SetProcessorCountOverride(int count) { GetAppState().processorOverride.store(std::max(count, 1)); }

void Application::ResetOverrides() {
  AppState& s = GetAppState();
  s.hasPlatformOverride.store(false);
  s.processorOverride.store(0);
}

// The first source that gives a path wins: the path set by code, VEXA_DATA_DIR, XDG_DATA_HOME,
// HOME, then the temp folder. VEXA_DATA_DIR is used as the folder itself, while the others get a
// subfolder: XDG_DATA_HOME=/srv/data gives /srv/data/vexa. A relative XDG_DATA_HOME is passed
// over. The folder is not created here.
std::filesystem::path Application::persistentDataPath() {
  AppState& s = GetAppState();
  {
    std::lock_guard lock(s.mutex);
    if (!s.dataPath.empty()) return s.dataPath;
  }
  if (auto dir = EnvironmentPath("VEXA_DATA_DIR")) return Absolute(*dir);
  if (auto xdg = EnvironmentPath("XDG_DATA_HOME"); xdg && xdg->is_absolute()) return *xdg / "vexa";
  if (auto home = EnvironmentPath("HOME")) return *home / ".local" / "share" / "vexa";
  std::error_code ec;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  return (ec ? std::filesystem::path("/tmp") : temp) / "vexa";
}

void Application::SetPersistentDataPath(std::filesystem::path path) {
  AppState& s = GetAppState();
  std::lock_guard lock(s.mutex);
  // An empty path is stored as it is and brings back the lookup in the environment. A relative one
  // is resolved now, so a later change of the working folder does not move it.
  s.dataPath = path.empty() ? path : Absolute(path);
}

bool Application::isPlaying() { return GetAppState().playing.load(); }
void Application::SetPlaying(bool playing) { GetAppState().playing.store(playing); }

void Application::Quit(int exitCode) {
  AppState& s = GetAppState();
  // The exit code goes in before the flag, so whoever sees the request can already read its code.
  s.exitCode.store(exitCode);
  s.quitRequested.store(true);
}
bool Application::quitRequested() { return GetAppState().quitRequested.load(); }
int Application::exitCode() { return GetAppState().exitCode.load(); }
void Application::ClearQuitRequest() {
  AppState& s = GetAppState();
  s.quitRequested.store(false);
  s.exitCode.store(0);
}

void Application::AddQuittingHandler(const void* key, QuitHandler handler) {
  GetAppState().quitting.Add(key, std::move(handler));
}
void Application::RemoveQuittingHandler(const void* key) { GetAppState().quitting.Remove(key); }
void Application::AddPauseHandler(const void* key, StateHandler handler) {
  GetAppState().pause.Add(key, std::move(handler));
}
void Application::RemovePauseHandler(const void* key) { GetAppState().pause.Remove(key); }
void Application::AddFocusHandler(const void* key, StateHandler handler) {
  GetAppState().focus.Add(key, std::move(handler));
}
void Application::RemoveFocusHandler(const void* key) { GetAppState().focus.Remove(key); }

void Application::RaiseQuitting() { GetAppState().quitting.Raise(); }
void Application::RaisePause(bool paused) {
  // The flag changes before the handlers run, so isPaused called from a handler agrees with its
  // argument; RaiseFocus keeps the same order.
  GetAppState().paused.store(paused);
  GetAppState().pause.Raise(paused);
}
void Application::RaiseFocus(bool focused) {
  GetAppState().focused.store(focused);
  GetAppState().focus.Raise(focused);
}
bool Application::isPaused() { return GetAppState().paused.load(); }
bool Application::isFocused() { return GetAppState().focused.load(); }

// Sets the flags directly, so no pause or focus handler is told of the change. The mutex must not
// be held here, because SetPersistentDataPath locks it and it is not recursive.
void Application::Reset() {
  AppState& s = GetAppState();
  ResetOverrides();
  SetPersistentDataPath({});
  s.playing.store(false);
  ClearQuitRequest();
  s.paused.store(false);
  s.focused.store(true);
  s.quitting.Clear();
  s.pause.Clear();
  s.focus.Clear();
}

}  // namespace platform
