#pragma once
// VEXA_DefaultParticles: the particle templates the settings and the surface
// table name, built in code so no effect assets ship: impact sparks, scrape
// sparks, rim sparks, engine smoke and fire, the blowout, debris and glass
// bursts, and tire smoke for the road surface (carrying a
// VEXA_WheelSlipParticles with a contact-patch system). Each template draws
// its particles through a ParticleSystemRenderer on the system's object with
// a material of VEXA_ParticleMaterials: sparks as streaks and fire as flames
// that add light, the rest as lit soft puffs.

#include <string_view>

namespace QuorvaneGames {

class VEXA_DefaultParticles {
 public:
  static constexpr std::string_view ContactSparks = "VEXA_ContactSparks";
  static constexpr std::string_view ScratchSparks = "VEXA_ScratchSparks";
  static constexpr std::string_view WheelSparks = "VEXA_WheelSparks";
  static constexpr std::string_view DamageSmoke = "VEXA_DamageSmoke";
  static constexpr std::string_view DamageFire = "VEXA_DamageFire";
  static constexpr std::string_view BlowoutBurst = "VEXA_BlowoutBurst";
  static constexpr std::string_view DetachDebris = "VEXA_DetachDebris";
  static constexpr std::string_view GlassShards = "VEXA_GlassShards";
  static constexpr std::string_view TireSmoke = "VEXA_TireSmoke";

  // Registers every template with the current runtime that it does not know
  // yet (a template registered under one of these names first is kept).
  static void EnsureRegistered();
};

}  // namespace QuorvaneGames
