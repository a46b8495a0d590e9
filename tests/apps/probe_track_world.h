#pragma once
// A runtime of its own with the ProbeTrack scene loaded (the null audio
// output, so sounds advance and played one-shots end) and its first frame
// run: where the app tests that run a harness on the scene start.

#include "apps/vexa-demo/demo_content.h"
#include "apps/vexa-demo/probe_track_scene.h"
#include "vexa/platform/audio/audio_engine.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/scene.h"

namespace apps_test {

struct ProbeTrackWorld {
  platform::Runtime runtime;
  demo_app::DemoContent content;
  ProbeTrackWorld() {
    platform::AudioEngine::Current();
    demo_app::RegisterProbeTrackScene(content);
    platform::SceneManager::LoadScene(demo_app::kProbeTrackScene);
    runtime.Frame();
  }
};

}  // namespace apps_test
