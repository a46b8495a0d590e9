/*
 * Supplies the name strings that core compares with a type's fullName when it looks up modules it
 * cannot include. The comparison covers the whole string and is case-sensitive, so the namespace
 * prefix and every underscore count. A misspelt name still compiles; the lookup then simply finds
 * nothing. Each view points at a string literal, so it stays valid for the whole run and can be
 * stored freely.
 */
#pragma once
// The full type names of the vehicle modules that live in the folders above
// core (wheels, drivers, damage, effects, replay, ui). Core finds and
// registers them by these names; each type declares the same name.

#include <string_view>

namespace QuorvaneGames::detail {

inline constexpr std::string_view kWheelColliderType = "QuorvaneGames.VEXA_WheelCollider";
inline constexpr std::string_view kWheelSolverType = "QuorvaneGames.VEXA_WheelSolver";
inline constexpr std::string_view kInputType = "QuorvaneGames.VEXA_Input";
inline constexpr std::string_view kAIType = "QuorvaneGames.VEXA_AI";
// The underscore before Cameras belongs to the type name although the constant's own name has
// none; kVisualDashboardType is the same case.
inline constexpr std::string_view kExteriorCamerasType = "QuorvaneGames.VEXA_Exterior_Cameras";
// Also the opening part of kDamageMechanicsType's text, but whole strings are compared, so neither
// name finds the other's type.
inline constexpr std::string_view kDamageType = "QuorvaneGames.VEXA_Damage";
inline constexpr std::string_view kDamageMechanicsType = "QuorvaneGames.VEXA_DamageMechanics";
inline constexpr std::string_view kDeformationSolverType = "QuorvaneGames.VEXA_DeformationSolver";
inline constexpr std::string_view kAudioType = "QuorvaneGames.VEXA_Audio";
// Differs from kLightType by one letter; swapping them compiles and looks up the other module.
inline constexpr std::string_view kLightsType = "QuorvaneGames.VEXA_Lights";
inline constexpr std::string_view kLightType = "QuorvaneGames.VEXA_Light";
inline constexpr std::string_view kParticlesType = "QuorvaneGames.VEXA_Particles";
inline constexpr std::string_view kLodType = "QuorvaneGames.VEXA_Lod";
inline constexpr std::string_view kExhaustsType = "QuorvaneGames.VEXA_Exhausts";
inline constexpr std::string_view kVisualDashboardType = "QuorvaneGames.VEXA_Visual_Dashboard";
inline constexpr std::string_view kWheelBlurType = "QuorvaneGames.VEXA_WheelBlur";
inline constexpr std::string_view kBodyTiltType = "QuorvaneGames.VEXA_BodyTilt";
inline constexpr std::string_view kWheelSlipParticlesType = "QuorvaneGames.VEXA_WheelSlipParticles";
inline constexpr std::string_view kRecorderType = "QuorvaneGames.VEXA_Recorder";
inline constexpr std::string_view kCustomizerType = "QuorvaneGames.VEXA_Customizer";
inline constexpr std::string_view kAudioTimeScaleType = "QuorvaneGames.VEXA_AudioTimeScale";
inline constexpr std::string_view kCameraType = "QuorvaneGames.VEXA_Camera";
inline constexpr std::string_view kTireDeformationType = "QuorvaneGames.VEXA_TireDeformation";
inline constexpr std::string_view kUIManagerType = "QuorvaneGames.VEXA_UIManager";

}  // namespace QuorvaneGames::detail
