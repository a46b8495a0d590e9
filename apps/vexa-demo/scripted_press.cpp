/*
 * Presses one label at a time: BeginPanels hands it to the panel host, and EndFrame of the same
 * frame looks for it among the host's missed presses. The next label waits until this one is taken
 * or given up.
 */
#include "apps/vexa-demo/scripted_press.h"

#include <algorithm>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/ui/imgui/panel.h"

namespace demo_app {

void ScriptedPresses::BeginPanels() {
  asked_ = false;
  platform::PanelHost* host = platform::PanelHost::Current();
  if (host == nullptr || next_ >= labels_.size()) return;
  host->PressNext(labels_[next_]);
  asked_ = true;
  ++tries_;
}

void ScriptedPresses::EndFrame() {
  platform::PanelHost* host = platform::PanelHost::Current();
  if (!asked_ || host == nullptr) return;
  asked_ = false;
  const std::string& label = labels_[next_];
  const auto& missed = host->missedPresses();
  const bool took = std::find(missed.begin(), missed.end(), label) == missed.end();
  if (took) {
    platform::Debug::Log("vexa-demo: --press: pressed '" + label + "'");
    ++taken_;
  } else if (tries_ < kScriptedPressRetryFrames) {
    return;  // asked again next frame
  } else {
    // tries_ already counts this frame's ask, so misses 1 to 119 ask again and the 120th gives up.
    platform::Debug::LogWarning("vexa-demo: --press: no enabled panel button '" + label + "' was drawn");
  }
  ++next_;
  tries_ = 0;
}

}  // namespace demo_app
