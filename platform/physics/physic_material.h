#pragma once
// PhysicMaterial: the friction and bounciness of a collider's surface, shared
// by every collider that names it (its identity is the object). A collider
// without one uses the default: 0.6 / 0.6 friction, no bounce, both combined
// by Average.
//
// Combining two surfaces: each side names a combine mode; when they differ the
// higher-ranked mode wins, Maximum > Multiply > Minimum > Average.
//
// Static and dynamic friction share one coefficient in the solver: at each
// contact point the combined static friction is used while the surfaces slip
// slower than PhysicMaterial::kStickSpeed at that point, and the combined
// dynamic friction otherwise. A body held on a slope therefore holds up to
// tan(slope) = static friction, and a sliding body decelerates by the dynamic
// friction.
//
// A material is also an asset: authored ones load by name from
// resources/<name>.json (type "platform.PhysicMaterial"), so tables such as
// the ground surfaces can name them.

#include <string>

#include "vexa/platform/scene/object.h"
#include "vexa/platform/scene/type_info.h"
#include "vexa/platform/storage/asset.h"

namespace platform {

enum class PhysicMaterialCombine { Average, Minimum, Multiply, Maximum };

class PhysicMaterial : public Asset {
  PLATFORM_TYPE(PhysicMaterial, Asset, "platform.PhysicMaterial", 0)

 public:
  static constexpr float kStickSpeed = 0.05f;  // m/s of slip below which static friction applies

  PhysicMaterial() = default;
  explicit PhysicMaterial(std::string name) { SetName(std::move(name)); }
  PhysicMaterial(const PhysicMaterial&) = default;
  PhysicMaterial& operator=(const PhysicMaterial&) = default;
  ~PhysicMaterial() override = default;

  float dynamicFriction() const { return dynamicFriction_; }  // >= 0, sliding
  void SetDynamicFriction(float value) { dynamicFriction_ = value < 0.0f ? 0.0f : value; }
  float staticFriction() const { return staticFriction_; }  // >= 0, sticking
  void SetStaticFriction(float value) { staticFriction_ = value < 0.0f ? 0.0f : value; }
  float bounciness() const { return bounciness_; }  // 0 (no bounce) .. 1 (no energy lost)
  void SetBounciness(float value) { bounciness_ = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }
  PhysicMaterialCombine frictionCombine() const { return frictionCombine_; }
  void SetFrictionCombine(PhysicMaterialCombine mode) { frictionCombine_ = mode; }
  PhysicMaterialCombine bounceCombine() const { return bounceCombine_; }
  void SetBounceCombine(PhysicMaterialCombine mode) { bounceCombine_ = mode; }

  // The combined value of two surfaces' values under their combine modes.
  static float Combine(float a, PhysicMaterialCombine modeA, float b, PhysicMaterialCombine modeB);

 private:
  friend struct FieldList<PhysicMaterial>;
  float dynamicFriction_ = 0.6f;
  float staticFriction_ = 0.6f;
  float bounciness_ = 0.0f;
  PhysicMaterialCombine frictionCombine_ = PhysicMaterialCombine::Average;
  PhysicMaterialCombine bounceCombine_ = PhysicMaterialCombine::Average;
};

}  // namespace platform

// The authored form: the values without their trailing underscore.
template <>
struct platform::FieldList<platform::PhysicMaterial> {
  using Base = platform::Asset;
  static constexpr auto kFields =
      std::make_tuple(detail::MakeField("dynamicFriction", &PhysicMaterial::dynamicFriction_),
                      detail::MakeField("staticFriction", &PhysicMaterial::staticFriction_),
                      detail::MakeField("bounciness", &PhysicMaterial::bounciness_),
                      detail::MakeField("frictionCombine", &PhysicMaterial::frictionCombine_),
                      detail::MakeField("bounceCombine", &PhysicMaterial::bounceCombine_));
};
