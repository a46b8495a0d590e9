#pragma once
// VEXA_DefaultSounds: the clips the settings name as the default sounds of a
// new vehicle, generated in code through the resource store's clip builders,
// so no sound files ship. The engine loops are recorded at the default layer
// ladder's reference RPMs (a four-stroke four-cylinder: two firings per
// revolution), each a whole number of firing periods long so it loops without
// a seam; the on-load loops carry more harmonics and more combustion noise
// than the off-load ones. Beside them: the starter, and loops of wind, brake
// squeal, reverse whine, turbo whine and the tyre skid the road surface plays
// while a wheel slides.

#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {
class AudioClip;
class ResourceStore;
}

namespace QuorvaneGames {

class VEXA_DefaultSounds {
 public:
  static constexpr int SampleRate = 22050;  // frames per second, mono
  static constexpr float TwoPi = 6.2831853f;

  // A small deterministic noise source, so every build of a clip is the same.
  class Noise {
   public:
    explicit Noise(std::uint32_t seed) : state_(seed != 0 ? seed : 1u) {}
    float Next() {  // uniform in [-1, 1)
      state_ ^= state_ << 13;
      state_ ^= state_ >> 17;
      state_ ^= state_ << 5;
      return static_cast<float>(state_ >> 8) / 8388608.0f - 1.0f;
    }

   private:
    std::uint32_t state_;
  };
  // Scales the samples so the loudest reaches `peak`; silence stays silent.
  static void Normalize(std::vector<float>& samples, float peak);
  // Gives `clip` the samples as a mono clip at SampleRate.
  static void Fill(platform::AudioClip& clip, std::vector<float> samples);

  static constexpr std::string_view EngineIdleOn = "VEXA_EngineIdleOn";  // 1008 RPM
  static constexpr std::string_view EngineIdleOff = "VEXA_EngineIdleOff";
  static constexpr std::string_view EngineLowOn = "VEXA_EngineLowOn";  // 2000 RPM
  static constexpr std::string_view EngineLowOff = "VEXA_EngineLowOff";
  static constexpr std::string_view EngineMedOn = "VEXA_EngineMedOn";  // 4000 RPM
  static constexpr std::string_view EngineMedOff = "VEXA_EngineMedOff";
  static constexpr std::string_view EngineHighOn = "VEXA_EngineHighOn";    // 8731 RPM
  static constexpr std::string_view EngineHighOff = "VEXA_EngineHighOff";  // 8002 RPM
  static constexpr std::string_view EngineStart = "VEXA_EngineStart";
  static constexpr std::string_view Wind = "VEXA_Wind";
  static constexpr std::string_view BrakeSqueal = "VEXA_BrakeSqueal";
  static constexpr std::string_view ReverseWhine = "VEXA_ReverseWhine";
  static constexpr std::string_view TurboWhine = "VEXA_TurboWhine";
  static constexpr std::string_view TyreSkid = "VEXA_TyreSkid";

  // Registers every builder with `store` (a later registration replaces an
  // earlier one of the same name).
  static void RegisterBuilders(platform::ResourceStore& store);
  // Registers them with the current store once per store of a run.
  static void EnsureRegistered();
};

}  // namespace QuorvaneGames
