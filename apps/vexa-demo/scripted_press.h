#pragma once
// --press LABEL (repeatable): a runtime service that presses the panel
// buttons with these labels through the panel host's seam, one after another
// in the order given, from the first frame on. A press that finds no enabled
// button with its label is asked again in the following frames, for at most
// kScriptedPressRetryFrames; each press is logged once taken, or with a
// warning when it never was.

#include <string>
#include <vector>

#include "vexa/platform/runtime/runtime.h"

namespace demo_app {

inline constexpr int kScriptedPressRetryFrames = 120;

class ScriptedPresses : public platform::RuntimeService {
 public:
  explicit ScriptedPresses(std::vector<std::string> labels) : labels_(std::move(labels)) {}

  void BeginPanels() override;
  void EndFrame() override;
  // Presses taken so far.
  int taken() const { return taken_; }

 private:
  std::vector<std::string> labels_;
  std::size_t next_ = 0;  // the press in progress
  int tries_ = 0;         // frames it was asked in
  bool asked_ = false;    // asked in this frame
  int taken_ = 0;
};

}  // namespace demo_app
