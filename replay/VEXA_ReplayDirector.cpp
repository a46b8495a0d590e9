#include "replay/VEXA_ReplayDirector.h"

#include "platform/runtime/runtime.h"
#include "platform/scene/game_object.h"

namespace QuorvaneGames {

namespace {

platform::Ref<VEXA_ReplayDirector> g_current;

const bool g_registered = [] {
  platform::StaticResets::Register(&VEXA_ReplayDirector::ResetStatics);
  return true;
}();

}  // namespace

void VEXA_ReplayDirector::ResetStatics() {
  (void)g_registered;
  isActive_ = false;
  g_current.Reset();
}

void VEXA_ReplayDirector::Awake() {
  if (!g_current) g_current = platform::Ref<VEXA_ReplayDirector>(this);
}

bool VEXA_ReplayDirector::IsActive() { return isActive_; }

VEXA_ReplayDirector* VEXA_ReplayDirector::Current() { return g_current.get(); }

// Without recorded history there is nothing to play.
VEXA_ReplayStartResult VEXA_ReplayDirector::StartReplay() { return VEXA_ReplayStartResult::Failed; }

void VEXA_ReplayDirector::StopReplay() {}

bool VEXA_ReplayDirector::CanResume() const { return false; }

bool VEXA_ReplayDirector::ResumeFromReplay() { return false; }

bool VEXA_ReplayDirector::SaveClip(const std::string& /*clipName*/, std::string& path, std::string& error) {
  path.clear();
  error = "VEXA_ReplayDirector: there is no recorded history to save.";
  return false;
}

VEXA_ReplayStartResult VEXA_ReplayDirector::PlayClip(const VEXA_ReplayClip& /*clip*/) {
  return VEXA_ReplayStartResult::Failed;
}

platform::Transform* VEXA_ReplayDirector::CameraRig() {
  platform::GameObject* rig = cameraRig_.get();
  if (rig == nullptr) {
    rig = platform::GameObject::Create(CAMERA_RIG_NAME, &transform());
    cameraRig_ = platform::Ref<platform::GameObject>(rig);
  }
  return &rig->transform();
}

}  // namespace QuorvaneGames
