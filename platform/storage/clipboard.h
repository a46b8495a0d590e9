#pragma once
// The clipboard: text kept in the process, or handed to a system clipboard
// when a backend is installed (the windowed demo installs one that talks to
// the window system). Any thread.

#include <functional>
#include <string>
#include <string_view>

namespace platform {

class Clipboard {
 public:
  static std::string text();
  static void SetText(std::string_view text);

  // A system clipboard: `get` returns its text, `set` replaces it.
  struct Backend {
    std::function<std::string()> get;
    std::function<void(std::string_view)> set;
  };
  // Installs the backend (an empty one goes back to the in-process text,
  // which starts with the backend's last text).
  static void SetBackend(Backend backend);
};

}  // namespace platform
