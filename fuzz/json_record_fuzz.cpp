// Fuzz target for JSON records: any text read into a record must not crash,
// throw or trap, and whatever was read must survive a write and a second read
// unchanged (the written form is a fixed point).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "vexa/platform/math/animation_curve.h"
#include "vexa/platform/math/color.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/storage/json_record.h"

namespace fuzzing {

enum class Mode { Off, Soft, Hard };

struct Inner {
  float ratio = 1.0f;
  std::string label = "gear";
};

struct Sample {
  bool flag = true;
  int count = 3;
  std::uint8_t small = 7;
  float value = 0.5f;
  double precise = 0.25;
  Mode mode = Mode::Soft;
  std::string text = "text";
  std::vector<float> list{1.0f, 2.0f};
  std::vector<Inner> inners{Inner{}};
  platform::Vector3 position{1.0f, 2.0f, 3.0f};
  platform::Quaternion rotation = platform::Quaternion::identity();
  platform::Color tint{1.0f, 0.5f, 0.25f, 1.0f};
  platform::AnimationCurve curve = platform::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
};

}  // namespace fuzzing

PLATFORM_FIELDS(fuzzing::Inner, ratio, label)
PLATFORM_FIELDS(fuzzing::Sample, flag, count, small, value, precise, mode, text, list, inners, position, rotation,
                tint, curve)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  fuzzing::Sample first;
  (void)platform::FromJsonText(text, first);
  const std::string written = platform::ToJsonText(first, false);
  fuzzing::Sample second;
  const platform::JsonResult reread = platform::FromJsonText(written, second);
  if (!reread || platform::ToJsonText(second, false) != written) std::abort();
  return 0;
}
