#pragma once
// Application-wide queries and requests: the platform kind, the processor
// count, the persistent data folder, the playing flag, a quit request, and the
// quit, pause and focus notifications the runtime raises. The platform kind and
// processor count can be overridden by tests.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace platform {

enum class RuntimePlatform {
  LinuxPlayer,
  LinuxEditor,
  WindowsPlayer,
  WindowsEditor,
  OSXPlayer,
  OSXEditor,
  Android,
  IPhonePlayer,
  WebGLPlayer,
  LinuxServer,
};

class Application {
 public:
  // The platform this build runs on, unless a test overrode it.
  static RuntimePlatform platform();
  // True on Android and iPhone.
  static bool isMobilePlatform();
  static bool isEditor();
  // Logical processors (at least 1), unless a test overrode it. Reads the
  // processors this process may run on each call (a system call).
  static int processorCount();
  // The count set by SetProcessorCountOverride; 0 when none is set.
  static int processorCountOverride();

  static void SetPlatformOverride(RuntimePlatform platform);
  static void SetProcessorCountOverride(int count);  // count >= 1
  static void ResetOverrides();

  // The folder for state that outlives the process, from, in order: the
  // explicit setting, the environment variable VEXA_DATA_DIR, then
  // $XDG_DATA_HOME/vexa or ~/.local/share/vexa. The folder is not created here.
  // A relative setting or VEXA_DATA_DIR is taken from the working folder when
  // it is set or read, so every path made from this one is absolute.
  static std::filesystem::path persistentDataPath();
  // Empty clears the explicit setting.
  static void SetPersistentDataPath(std::filesystem::path path);

  // True while a runtime runs its loop (the runtime sets it).
  static bool isPlaying();
  static void SetPlaying(bool playing);

  // Asks the runtime to end after the current frame; any thread.
  static void Quit(int exitCode = 0);
  static bool quitRequested();
  static int exitCode();
  static void ClearQuitRequest();

  // Notification lists, raised by the runtime on the main thread. A handler is
  // identified by its key (usually the receiver's address); adding again with
  // the same key replaces it. Removing inside a raise is safe.
  using QuitHandler = std::function<void()>;
  using StateHandler = std::function<void(bool)>;  // paused / has focus
  static void AddQuittingHandler(const void* key, QuitHandler handler);
  static void RemoveQuittingHandler(const void* key);
  static void AddPauseHandler(const void* key, StateHandler handler);
  static void RemovePauseHandler(const void* key);
  static void AddFocusHandler(const void* key, StateHandler handler);
  static void RemoveFocusHandler(const void* key);

  static void RaiseQuitting();
  static void RaisePause(bool paused);
  static void RaiseFocus(bool focused);
  static bool isPaused();
  static bool isFocused();

  // Back to the start-up state: no overrides, no explicit data folder, not
  // playing, no quit request, not paused, focused, no handlers.
  static void Reset();
};

}  // namespace platform
