/*
 * Compares the type-name constants of core/detail/module_types.h with the full names that the
 * module classes report through StaticType(). The single test builds one table of pairs and walks
 * it, without starting a runtime or spawning a vehicle. The many module headers are needed because
 * a constant is only text and the compiler can't tie it to a class. A class renamed on one side
 * only still compiles, and shows up here as a failed comparison.
 */
#include <gtest/gtest.h>

#include "core/VEXA_Core.h"
#include "core/detail/module_types.h"
#include "damage/VEXA_DamageModules.h"
#include "drivers/VEXA_Drivers.h"
#include "effects/VEXA_Effects.h"
#include "replay/VEXA_Replay.h"
#include "ui/VEXA_UI.h"
#include "damage/VEXA_Damage.h"
#include "damage/VEXA_DamageMechanics.h"
#include "damage/VEXA_DeformationSolver.h"
#include "drivers/VEXA_AI.h"
#include "drivers/VEXA_Camera.h"
#include "drivers/VEXA_Exterior_Cameras.h"
#include "drivers/VEXA_Input.h"
#include "effects/VEXA_Audio.h"
#include "effects/VEXA_AudioTimeScale.h"
#include "effects/VEXA_BodyTilt.h"
#include "effects/VEXA_Exhausts.h"
#include "effects/VEXA_Light.h"
#include "effects/VEXA_Lights.h"
#include "effects/VEXA_Lod.h"
#include "effects/VEXA_Particles.h"
#include "effects/VEXA_Visual_Dashboard.h"
#include "effects/VEXA_WheelBlur.h"
#include "replay/VEXA_Recorder.h"
#include "ui/VEXA_Customizer.h"
#include "ui/VEXA_UIManager.h"
#include "wheels/VEXA_WheelCollider.h"
#include "wheels/VEXA_WheelSolver.h"

namespace {

using namespace QuorvaneGames;

// Core finds the module types of the folders above it by name: each name must
// be the one the type declares.
TEST(ModuleTypeNames, MatchTheDeclaredTypes) {
  // A constant is covered only if it has a row here, so a new one needs its own row. The pairs
  // hold views, which copy no text and rely on the names outliving the table.
  const std::pair<std::string_view, std::string_view> names[] = {
      {detail::kWheelColliderType, VEXA_WheelCollider::StaticType().fullName},
      {detail::kWheelSolverType, VEXA_WheelSolver::StaticType().fullName},
      {detail::kInputType, VEXA_Input::StaticType().fullName},
      {detail::kAIType, VEXA_AI::StaticType().fullName},
      {detail::kExteriorCamerasType, VEXA_Exterior_Cameras::StaticType().fullName},
      {detail::kDamageType, VEXA_Damage::StaticType().fullName},
      {detail::kDamageMechanicsType, VEXA_DamageMechanics::StaticType().fullName},
      {detail::kDeformationSolverType, VEXA_DeformationSolver::StaticType().fullName},
      {detail::kAudioType, VEXA_Audio::StaticType().fullName},
      {detail::kLightsType, VEXA_Lights::StaticType().fullName},
      {detail::kLightType, VEXA_Light::StaticType().fullName},
      {detail::kParticlesType, VEXA_Particles::StaticType().fullName},
      {detail::kLodType, VEXA_Lod::StaticType().fullName},
      {detail::kExhaustsType, VEXA_Exhausts::StaticType().fullName},
      {detail::kVisualDashboardType, VEXA_Visual_Dashboard::StaticType().fullName},
      {detail::kWheelBlurType, VEXA_WheelBlur::StaticType().fullName},
      {detail::kBodyTiltType, VEXA_BodyTilt::StaticType().fullName},
      {detail::kRecorderType, VEXA_Recorder::StaticType().fullName},
      {detail::kCustomizerType, VEXA_Customizer::StaticType().fullName},
      {detail::kAudioTimeScaleType, VEXA_AudioTimeScale::StaticType().fullName},
      {detail::kCameraType, VEXA_Camera::StaticType().fullName},
      {detail::kUIManagerType, VEXA_UIManager::StaticType().fullName},
  };
  // EXPECT lets the loop go on after a mismatch, so one run reports all wrong names. The failure
  // prints both strings, which is enough to find the row.
  for (const auto& [used, declared] : names) EXPECT_EQ(used, declared);
}

}  // namespace
