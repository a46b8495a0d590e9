#pragma once
// --click NAME@SECONDS: a runtime service that, once SECONDS of real time
// have passed, clicks with the mouse pointer at the screen centre of the
// active canvas object named NAME, through the current event system, so
// whatever lies on top there takes the click, as for a person. Each click is
// logged with what took it, or a warning when no such object is active then.

#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/runtime.h"

namespace demo_app {

struct ScriptedClick {
  std::string name;
  double seconds = 0.0;
  bool done = false;
};

// "NAME@SECONDS" with a non-empty name and a finite time of at least 0.
bool ParseClick(std::string_view text, ScriptedClick& click);

class ScriptedClicks : public platform::RuntimeService {
 public:
  explicit ScriptedClicks(std::vector<ScriptedClick> clicks) : clicks_(std::move(clicks)) {}

  void BeginFrame() override;

 private:
  std::vector<ScriptedClick> clicks_;
};

}  // namespace demo_app
