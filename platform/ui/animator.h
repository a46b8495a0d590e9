#pragma once
// Animator: a stand-in for a state-machine animator on an interface object.
// It plays no clips; it records which state was started last, on which
// layer, and how often, so what asks it to play can be checked.
//
// It also holds the machine's named float and bool parameters as data, set
// and read by scripts; a parameter name it does not have (or of the other
// type) is ignored by the setters and reads as 0 / false. Every successful
// write takes the next number of a per-animator write counter, so the order
// of writes can be checked. Setting and reading allocate nothing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vexa/platform/scene/component.h"

namespace platform {

enum class AnimatorParameterType : std::uint8_t { Float, Bool };

class Animator : public Behaviour {
  PLATFORM_TYPE(Animator, Behaviour, "platform.Animator", 0)

 public:
  struct Parameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float floatValue = 0.0f;
    bool boolValue = false;
    std::uint64_t lastWrite = 0;  // 0: never written
  };

  Animator() = default;
  // The parameters are authored data and are copied; the play record starts fresh.
  Animator(const Animator& other) : Behaviour(other), parameters_(other.parameters_) {}

  // Declares a parameter with its default value; a name already present keeps its entry.
  void AddParameter(std::string_view name, AnimatorParameterType type, float defaultFloat = 0.0f,
                    bool defaultBool = false);
  bool HasParameter(std::string_view name, AnimatorParameterType type) const;
  int parameterCount() const { return static_cast<int>(parameters_.size()); }
  const Parameter* FindParameter(std::string_view name) const;
  void SetFloat(std::string_view name, float value);
  void SetBool(std::string_view name, bool value);
  float GetFloat(std::string_view name) const;
  bool GetBool(std::string_view name) const;
  // The write number of the parameter's last write; 0 when never written or missing.
  std::uint64_t LastWrite(std::string_view name) const;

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
  Parameter* Find(std::string_view name, AnimatorParameterType type);
  std::vector<Parameter> parameters_;
  std::uint64_t writes_ = 0;
};

}  // namespace platform
