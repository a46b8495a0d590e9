#pragma once
// VEXA_EventSounds: the generated clips of the event sounds, registered with
// the resource store beside the default engine sounds (VEXA_DefaultSounds):
// gear change, limiter stutter, turbo blow-off, two crashes, tyre blow-out
// and re-inflation, and backfire pops as one-shots; flat-tyre flapping and
// nitrous hiss as loops. Each is built from seeded noise and tones, so every
// build of a clip is the same.

#include <string_view>

namespace platform {
class ResourceStore;
}

namespace QuorvaneGames {

class VEXA_EventSounds {
 public:
  static constexpr std::string_view GearShift = "VEXA_GearShift";
  static constexpr std::string_view LimiterStutter = "VEXA_LimiterStutter";
  static constexpr std::string_view BlowOff = "VEXA_BlowOff";
  static constexpr std::string_view Crash0 = "VEXA_Crash0";
  static constexpr std::string_view Crash1 = "VEXA_Crash1";
  static constexpr std::string_view TyreBlowOut = "VEXA_TyreBlowOut";
  static constexpr std::string_view TyreInflate = "VEXA_TyreInflate";
  static constexpr std::string_view FlatTyre = "VEXA_FlatTyre";
  static constexpr std::string_view Nitrous = "VEXA_Nitrous";
  static constexpr std::string_view Backfire0 = "VEXA_Backfire0";
  static constexpr std::string_view Backfire1 = "VEXA_Backfire1";

  // Registers every builder with `store`.
  static void RegisterBuilders(platform::ResourceStore& store);
};

}  // namespace QuorvaneGames
