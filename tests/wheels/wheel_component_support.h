#pragma once
// Shared set-up of the wheel component suites: a vehicle root with a body and
// wheels on children, each with a visible model beside it, and a wheel type
// whose per-step pass the test runs by hand.

#include <memory>
#include <string>

#include "vexa/core/assets/VEXA_GroundMaterials.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "tests/core/core_test_support.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace wheelcomp_test {

// A wheel whose per-step pass the test calls.
class PassWheel : public QuorvaneGames::VEXA_WheelCollider {
  PLATFORM_TYPE(PassWheel, QuorvaneGames::VEXA_WheelCollider, "Tests.PassWheel", 0)
 public:
  using QuorvaneGames::VEXA_WheelCollider::FixedUpdate;
  using QuorvaneGames::VEXA_WheelCollider::Update;

  // Holds the filtered slips at these values for the current frame.
  void HoldSlips(float forward, float sideways) {
    const int frame = static_cast<int>(platform::Time::frameCount());
    _filteredForwardSlip = forward;
    _filteredSidewaysSlip = sideways;
    _forwardSlipLastFrame = frame;
    _sidewaysSlipLastFrame = frame;
  }
};

class WheelComponentTest : public core_test::CoreTest {
 protected:
  WheelComponentTest() {
    platform::Time::SetFixedDeltaTime(0.02f);
    platform::Time::SetCaptureDeltaTime(0.02f);
    WriteSettings("");  // the stored settings with their defaults
    root_ = platform::GameObject::Create("Car");
    body_ = root_->AddComponent<platform::Rigidbody>();
    body_->SetUseGravity(false);
    body_->SetMass(1500.0f);
    car_ = root_->AddComponent<QuorvaneGames::VEXA_CarController>();
  }

  // A wheel on a child at the local position, with a model object beside it
  // (a renderer, so its bounds centre is its position) unless withModel is off.
  PassWheel* AddWheel(const std::string& name, platform::Vector3 at, bool withModel = true) {
    platform::GameObject* object = platform::GameObject::Create(name, &root_->transform());
    object->transform().SetLocalPosition(at);
    object->SetActive(false);
    auto* wheel = object->AddComponent<PassWheel>();
    if (withModel) {
      platform::GameObject* model = platform::GameObject::Create(name + "_Model", &root_->transform());
      model->transform().SetLocalPosition(at);
      model->AddComponent<platform::MeshRenderer>();
      wheel->wheelModel = &model->transform();
    }
    object->SetActive(true);
    return wheel;
  }

  // A surface table with `count` default entries, handed to the wheel.
  QuorvaneGames::VEXA_GroundMaterials& Surfaces(QuorvaneGames::VEXA_WheelCollider& wheel, int count) {
    surfaces_ = std::make_unique<QuorvaneGames::VEXA_GroundMaterials>();
    surfaces_->frictions.resize(static_cast<std::size_t>(count));
    wheel.cachedGroundMaterials = platform::Ref<QuorvaneGames::VEXA_GroundMaterials>(surfaces_.get());
    return *surfaces_;
  }

  platform::GameObject* root_ = nullptr;
  platform::Rigidbody* body_ = nullptr;
  QuorvaneGames::VEXA_CarController* car_ = nullptr;
  std::unique_ptr<QuorvaneGames::VEXA_GroundMaterials> surfaces_;
};

}  // namespace wheelcomp_test
