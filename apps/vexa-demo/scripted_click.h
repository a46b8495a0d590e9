#pragma once
// --click NAME@SECONDS, --scroll NAME@SECONDS, --type TEXT@SECONDS and
// --tap KEY@SECONDS: a runtime service that, once SECONDS of real time have
// passed, clicks with the mouse pointer at the screen centre of the active
// canvas object named NAME, or turns the wheel there one notch toward the
// user, through the current event system, so whatever lies on top there
// takes it, as for a person; or types TEXT on the keyboard (into the focused
// text field); or presses the keyboard key KEY and lets it go in the next
// frame. NAME may also be a path of object names ("Row_abs/Head/Ctrl/Toggle"):
// the first active object named after its first part, then the path below
// it. Each is logged with what took it, or a warning when no such object is
// active then.

#include <string>
#include <string_view>
#include <vector>

#include "vexa/platform/runtime/runtime.h"

namespace demo_app {

struct ScriptedClick {
  enum class Kind { Click, Scroll, Type, Tap };
  Kind kind = Kind::Click;
  std::string name;  // the object's (or a path of names), the text typed or the key tapped
  double seconds = 0.0;
  bool done = false;
  bool pressed = false;  // a tap's key is down, to be let go in the next frame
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
