#pragma once
// VEXA_ReplayCameraDirector: decides what the player sees while a replay
// plays: the focused recorded vehicle and the shot. Until the shots are
// built it directs nothing: Begin and End only mark the replay, and a replay
// plays through the player camera as it is.

#include "platform/math/vector2.h"
#include "replay/VEXA_ReplayDirector.h"

namespace QuorvaneGames {

class VEXA_ReplayCameraDirector {
 public:
  using ReplayShot = VEXA_ReplayDirector::ReplayShot;

  explicit VEXA_ReplayCameraDirector(VEXA_ReplayDirector* director) : director_(director) {}
  VEXA_ReplayCameraDirector(const VEXA_ReplayCameraDirector&) = delete;
  VEXA_ReplayCameraDirector& operator=(const VEXA_ReplayCameraDirector&) = delete;

  VEXA_ReplayDirector* Director() const { return director_; }

  // Takes over the camera for a new replay.
  void Begin() {
    running_ = true;
    selectedShot_ = ReplayShot::Auto;
    activeShot_ = ReplayShot::Chase;
    focusSlot_ = -1;
    orbitPitch = 15.0f;
    orbitDistance = 7.0f;
  }
  // Gives the camera back; safe when not running.
  void End() {
    running_ = false;
    focusSlot_ = -1;
  }
  // The per-frame step, with the unscaled frame time.
  void Tick(float /*unscaledDeltaTime*/) {}
  // Requests a shot; ignored when not running.
  void SelectShot(ReplayShot shot) {
    if (running_ && IsShotAvailable(shot)) selectedShot_ = shot;
  }
  // Moves the focus to the next (+1) or previous (-1) recorded vehicle.
  void StepFocus(int /*direction*/) {}
  void FocusNext() { StepFocus(+1); }
  void FocusPrevious() { StepFocus(-1); }
  // Lets the player camera place itself once even at time scale 0.
  void ForceCameraUpdate() {}
  // Only the shot the camera shows as it is, the chase view, is offered.
  bool IsShotAvailable(ReplayShot shot) const { return running_ && shot == ReplayShot::Chase; }
  // User input of the orbit and free cameras.
  void OrbitInput(platform::Vector2 /*deltaPixels*/, float /*zoomDelta*/) {}
  void FreeInput(platform::Vector2 move, platform::Vector2 look) {
    freeMoveInput = move;
    freeLookInput = look;
  }

  bool Running() const { return running_; }
  ReplayShot SelectedShot() const { return selectedShot_; }
  ReplayShot ActiveShot() const { return activeShot_; }
  // -1 when not running.
  int FocusSlot() const { return running_ ? focusSlot_ : -1; }

  // Orbit and free-camera state.
  float orbitYaw = 0.0f;
  float orbitPitch = 15.0f;     // degrees
  float orbitDistance = 7.0f;   // m
  float freeFieldOfView = 60.0f;
  platform::Vector2 freeMoveInput;
  platform::Vector2 freeLookInput;

 private:
  VEXA_ReplayDirector* director_;
  bool running_ = false;
  ReplayShot selectedShot_ = ReplayShot::Auto;
  ReplayShot activeShot_ = ReplayShot::Chase;
  int focusSlot_ = -1;
};

}  // namespace QuorvaneGames
