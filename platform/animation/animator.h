#pragma once
// Animator: an animation state machine as data. It holds named float and
// bool parameters that scripts set and read; no animation is played from
// them here. A parameter name the machine does not have is ignored by the
// setters and reads as 0 / false. Every successful write takes the next
// number of a per-animator write counter, so the order of writes can be
// checked. Setting and reading allocate nothing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/component.h"

namespace platform {

enum class AnimatorParameterType : std::uint8_t { Float, Bool };

class Animator final : public Behaviour {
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
  Animator(const Animator&) = default;

  // Declares a parameter (its default value); a name already present keeps its entry.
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

 private:
  Parameter* Find(std::string_view name, AnimatorParameterType type);
  std::vector<Parameter> parameters_;
  std::uint64_t writes_ = 0;
};

}  // namespace platform
