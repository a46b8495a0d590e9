#pragma once
// For tests that compare an object whose picture-only work was skipped while
// no camera drew it with a twin run that was never skipped: a behaviour that
// aims its camera at a target or away from it, and a picture of named float
// values compared bit for bit.

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transform.h"

namespace platform_test {

// Aims its camera at `target`, or the other way, in the frame pass (before
// the target's work asks whether it is drawn: it runs first) or in the late
// pass (after it asked).
class CullingAim : public platform::Behaviour {
  PLATFORM_TYPE(CullingAim, platform::Behaviour, "Tests.CullingAim", -100)
 public:
  platform::Ref<platform::Transform> target;
  bool away = false;
  bool late = false;
  void Update() override {
    if (!late) Point();
  }
  void LateUpdate() override {
    if (late) Point();
  }
  void Point() {
    const platform::Vector3 at = target->position();
    transform().LookAt(away ? 2.0f * transform().position() - at : at);
  }
};

// Named runs of floats, as they show.
struct Picture {
  std::vector<std::string> names;
  std::vector<std::vector<float>> values;
  void Add(std::string name, const float* begin, std::size_t count) {
    names.push_back(std::move(name));
    values.emplace_back(begin, begin + count);
  }
};

// The first entry whose floats differ bit for bit, or "" when none does.
inline std::string FirstDifference(const Picture& a, const Picture& b) {
  if (a.names != b.names) return "the entries";
  for (std::size_t i = 0; i < a.values.size(); ++i)
    if (a.values[i].size() != b.values[i].size() ||
        std::memcmp(a.values[i].data(), b.values[i].data(), a.values[i].size() * sizeof(float)) != 0)
      return a.names[i];
  return "";
}

}  // namespace platform_test
