#pragma once
// The four performance-upgrade items: engine torque, handling (traction
// helper), brake torque and top speed. Each captures its stock value at its
// first apply and from then on writes
//   value = stock + (stock × efficiency − stock) × clamp(level ÷ 5, 0, 1)
// so level 5 reaches stock × efficiency and level 0 writes the stock back
// bit for bit. An item whose target module is missing logs an error and
// disables itself.

#include <vector>

#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/platform/scene/ref.h"

namespace QuorvaneGames {

class VEXA_Axle;
class VEXA_Differential;

// What every item shares: the level and the efficiency.
class VEXA_VehicleUpgrade_LevelItem : public VEXA_Component {
  PLATFORM_TYPE(VEXA_VehicleUpgrade_LevelItem, VEXA_Component, "QuorvaneGames.VEXA_VehicleUpgrade_LevelItem", 0)

 public:
  static constexpr int kMaxLevel = 5;

  VEXA_VehicleUpgrade_LevelItem() = default;
  VEXA_VehicleUpgrade_LevelItem(const VEXA_VehicleUpgrade_LevelItem&) = default;

  using VEXA_Component::Initialize;

  float efficiency = 1.2f;  // multiplier at level 5, [1, 2]

  int Level() const { return level_; }
  // Ignores a level above 5; a negative one is kept and works as 0.
  void SetLevel(int level) {
    if (level <= kMaxLevel) level_ = level;
  }
  // The apply step: writes the value of the current level.
  void Initialize() { Apply(); }
  void UpdateStats() { Apply(); }
  // Level 0 and the stock value.
  virtual void Restore() = 0;

 protected:
  virtual void Apply() = 0;
  // clamp(level ÷ 5, 0, 1).
  float LevelShare() const;
  // stock + (stock × efficiency − stock) × share.
  float Upgraded(float stock) const;

 private:
  int level_ = 0;
};

// The engine's maximumTorqueAsNM.
class VEXA_VehicleUpgrade_Engine final : public VEXA_VehicleUpgrade_LevelItem {
  PLATFORM_TYPE(VEXA_VehicleUpgrade_Engine, VEXA_VehicleUpgrade_LevelItem, "QuorvaneGames.VEXA_VehicleUpgrade_Engine",
                0)

 public:
  VEXA_VehicleUpgrade_Engine() { efficiency = 1.15f; }
  VEXA_VehicleUpgrade_Engine(const VEXA_VehicleUpgrade_Engine&) = default;

  float defEngine = -1.0f;  // N·m, stock torque; -1 until captured

  int EngineLevel() const { return Level(); }
  void SetEngineLevel(int level) { SetLevel(level); }
  void Restore() override;

 protected:
  void Apply() override;
  void Update() override;
};

// The stability module's tractionHelperStrength.
class VEXA_VehicleUpgrade_Handling final : public VEXA_VehicleUpgrade_LevelItem {
  PLATFORM_TYPE(VEXA_VehicleUpgrade_Handling, VEXA_VehicleUpgrade_LevelItem,
                "QuorvaneGames.VEXA_VehicleUpgrade_Handling", 0)

 public:
  VEXA_VehicleUpgrade_Handling() = default;
  VEXA_VehicleUpgrade_Handling(const VEXA_VehicleUpgrade_Handling&) = default;

  float defHandling = -1.0f;  // stock traction helper strength; -1 until captured

  int HandlingLevel() const { return Level(); }
  void SetHandlingLevel(int level) { SetLevel(level); }
  void Restore() override;

 protected:
  void Apply() override;
  void Update() override;
};

// Every axle's maxBrakeTorque, each from its own stock. The stock of an axle
// is captured the first time the item sees it; axles joining later are
// captured then, and the axles seen before keep theirs.
class VEXA_VehicleUpgrade_Brake final : public VEXA_VehicleUpgrade_LevelItem {
  PLATFORM_TYPE(VEXA_VehicleUpgrade_Brake, VEXA_VehicleUpgrade_LevelItem, "QuorvaneGames.VEXA_VehicleUpgrade_Brake",
                0)

 public:
  VEXA_VehicleUpgrade_Brake() = default;
  VEXA_VehicleUpgrade_Brake(const VEXA_VehicleUpgrade_Brake&) = default;

  float defBrake = -1.0f;                           // N·m, the front axle's stock (for display)
  std::vector<float> defAxleBrakes;                 // N·m, stock per axle in the axle list's order
  std::vector<platform::Ref<VEXA_Axle>> stockAxles;  // the axle each entry of defAxleBrakes belongs to

  int BrakeLevel() const { return Level(); }
  void SetBrakeLevel(int level) { SetLevel(level); }
  void ApplyLevel() { Apply(); }
  void Restore() override;

 protected:
  void Apply() override;
};

// The engine's maximumSpeed and, unless the engine derives them itself, the
// final drive of every active, connected differential.
class VEXA_VehicleUpgrade_Speed final : public VEXA_VehicleUpgrade_LevelItem {
  PLATFORM_TYPE(VEXA_VehicleUpgrade_Speed, VEXA_VehicleUpgrade_LevelItem, "QuorvaneGames.VEXA_VehicleUpgrade_Speed",
                0)

 public:
  VEXA_VehicleUpgrade_Speed() { efficiency = 1.1f; }
  VEXA_VehicleUpgrade_Speed(const VEXA_VehicleUpgrade_Speed&) = default;

  float defMaxSpeed = -1.0f;  // km/h, stock top speed; -1 until captured

  int SpeedLevel() const { return Level(); }
  void SetSpeedLevel(int level) { SetLevel(level); }
  void ApplyLevel() { Apply(); }
  void Restore() override;

 protected:
  void Apply() override;

 private:
  platform::Transient<bool> baseCaptured_;
  platform::Transient<std::vector<platform::Ref<VEXA_Differential>>> stockDifferentials_;
  platform::Transient<std::vector<float>> stockFinalDriveRatios_;
};

}  // namespace QuorvaneGames
