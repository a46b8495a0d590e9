// Fuzz target for replay clip files: any bytes parsed and validated as a clip
// must not crash, throw or read out of range; bytes that are not a clip are
// refused with a reason, and a clip that was read survives a write and a
// second read unchanged. The buffer a read clip plays from holds only what a
// live car can take: every value of a present record finite, every rotation
// of unit length, speeds and asked inputs within their bounds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayClipIO.h"

namespace {

using QuorvaneGames::VEXA_ReplayClip;
using QuorvaneGames::VEXA_ReplayClipIO;

bool AllFinite(std::initializer_list<float> values) {
  for (const float v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

double SumOfSquares(std::initializer_list<float> values) {
  double sum = 0.0;
  for (const float v : values) sum += static_cast<double>(v) * static_cast<double>(v);
  return sum;
}

double Length(const platform::Vector3& v) { return std::sqrt(SumOfSquares({v.x, v.y, v.z})); }

bool UnitLength(const platform::Quaternion& q) {
  return AllFinite({q.x, q.y, q.z, q.w}) && std::fabs(SumOfSquares({q.x, q.y, q.z, q.w}) - 1.0) < 1e-5;
}

bool InputInRange(float value) { return value >= -1.0f && value <= 1.0f; }

void CheckPlayable(const VEXA_ReplayClip& clip) {
  const std::unique_ptr<QuorvaneGames::VEXA_ReplayBuffer> buffer = VEXA_ReplayClipIO::ToBuffer(clip);
  for (std::int64_t f = 0; f < clip.frameCount; ++f) {
    for (std::int32_t v = 0; v < clip.VehicleCount(); ++v) {
      const auto& r = buffer->Vehicle(f, v);
      if (!r.Present()) continue;
      if (!AllFinite({r.position.x, r.position.y, r.position.z, r.velocity.x, r.velocity.y, r.velocity.z,
                      r.angularVelocity.x, r.angularVelocity.y, r.angularVelocity.z, r.throttleV, r.brakeV, r.steerV,
                      r.handbrakeV, r.clutchV, r.gearInputV, r.fuelV, r.nosV, r.engineRPM, r.turboPsi}) ||
          !UnitLength(r.rotation) || !(Length(r.velocity) <= 1000.0) || !(Length(r.angularVelocity) <= 200.0) ||
          !InputInRange(r.throttleP) || !InputInRange(r.brakeP) || !InputInRange(r.steerP) ||
          !InputInRange(r.handbrakeP) || !InputInRange(r.clutchP) || !InputInRange(r.nosP))
        std::abort();
      for (std::int32_t w = 0; w < VEXA_ReplayClip::WheelsPerVehicle; ++w) {
        const auto& wheel = buffer->Wheel(f, v, w);
        if (!AllFinite({wheel.rpm, wheel.forwardSlip, wheel.sidewaysSlip, wheel.temperature})) std::abort();
      }
    }
    for (std::int32_t p = 0; p < clip.PropCount(); ++p) {
      const auto& prop = buffer->Prop(f, p);
      if (prop.present != 0 && (!AllFinite({prop.position.x, prop.position.y, prop.position.z}) ||
                                !UnitLength(prop.rotation)))
        std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  std::unique_ptr<VEXA_ReplayClip> first;
  std::string error;
  if (!VEXA_ReplayClipIO::FromBytes(bytes, "fuzz.vexareplay", "fuzz.vexareplay", first, error)) {
    if (error.empty() || first != nullptr) std::abort();
    return 0;
  }
  std::string invalid;
  if (first == nullptr || !error.empty() || !VEXA_ReplayClipIO::Validate(first.get(), invalid)) std::abort();
  CheckPlayable(*first);
  const std::vector<std::uint8_t> written = VEXA_ReplayClipIO::ToBytes(*first);
  std::unique_ptr<VEXA_ReplayClip> second;
  if (!VEXA_ReplayClipIO::FromBytes(written, "fuzz.vexareplay", "fuzz.vexareplay", second, error) ||
      VEXA_ReplayClipIO::ToBytes(*second) != written)
    std::abort();
  return 0;
}
