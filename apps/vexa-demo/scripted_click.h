#pragma once
// --click NAME@SECONDS, --scroll NAME@SECONDS and --type TEXT@SECONDS: a
// runtime service that, once SECONDS of real time have passed, clicks with
// the mouse pointer at the screen centre of the active canvas object named
// NAME, or turns the wheel there one notch toward the user, through the
// current event system, so whatever lies on top there takes it, as for a
// person; or types TEXT on the keyboard (into the focused text field). Each
// is logged with what took it, or a warning when no such object is active
// then.

#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/runtime.h"

namespace demo_app {

struct ScriptedClick {
  enum class Kind { Click, Scroll, Type };
  Kind kind = Kind::Click;
  std::string name;  // the object's, or the text typed
  double seconds = 0.0;
  bool done = false;
};

// "NAME@SECONDS" with a non-empty name and a finite time of at least 0.
bool ParseClick(std::string_view text, ScriptedClick& click, ScriptedClick::Kind kind = ScriptedClick::Kind::Click);

class ScriptedClicks : public platform::RuntimeService {
 public:
  explicit ScriptedClicks(std::vector<ScriptedClick> clicks) : clicks_(std::move(clicks)) {}

  void BeginFrame() override;

 private:
  std::vector<ScriptedClick> clicks_;
};

}  // namespace demo_app
