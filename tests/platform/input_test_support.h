#pragma once
// Shared pieces of the input tests: a runtime with its input system, and a
// recorder of action callbacks.

#include <string>
#include <vector>

#include "vexa/platform/input/input.h"
#include "tests/support/runtime_fixture.h"

namespace platform_test {

class InputTest : public RuntimeTest {
 protected:
  platform::InputSystem& input() { return platform::InputSystem::Current(); }
};

// Records "started <control path>", "performed ...", "canceled ..." lines.
struct CallbackLog {
  std::vector<std::string> lines;
  void Started(const platform::InputAction::CallbackContext& c) { Add("started", c); }
  void Performed(const platform::InputAction::CallbackContext& c) { Add("performed", c); }
  void Canceled(const platform::InputAction::CallbackContext& c) { Add("canceled", c); }
  void Attach(platform::InputAction& a) {
    a.started.Subscribe(this, &CallbackLog::Started);
    a.performed.Subscribe(this, &CallbackLog::Performed);
    a.canceled.Subscribe(this, &CallbackLog::Canceled);
  }
  void Add(const char* what, const platform::InputAction::CallbackContext& c) {
    lines.push_back(std::string(what) + " " + (c.control() != nullptr ? c.control()->path() : "-"));
  }
};

}  // namespace platform_test
