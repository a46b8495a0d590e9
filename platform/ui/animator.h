#pragma once
// Animator: a stand-in for a state-machine animator on an interface object.
// It plays no clips; it records which state was started last, on which
// layer, and how often, so what asks it to play can be checked.

#include <cstdint>

#include "platform/scene/component.h"

namespace platform {

class Animator : public Behaviour {
  PLATFORM_TYPE(Animator, Behaviour, "platform.Animator", 0)

 public:
  Animator() = default;
  Animator(const Animator& other) : Behaviour(other) {}

  // Starts the state again from its beginning.
  void Play(int stateNameHash, int layer = -1) {
    state_ = stateNameHash;
    layer_ = layer;
    ++plays_;
  }

  int currentState() const { return state_; }
  int layer() const { return layer_; }
  std::uint64_t playCount() const { return plays_; }

 private:
  int state_ = 0;  // run-time state: a copy starts fresh
  int layer_ = -1;
  std::uint64_t plays_ = 0;
};

}  // namespace platform
