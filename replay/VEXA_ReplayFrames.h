#pragma once
// The replay's frame records: plain values copied by value, one per recorded
// vehicle slot, wheel and prop in each recorded physics step, and the impact
// events. The ring buffer, the capture, playback and the clip file share them.

#include <cstdint>

#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"

namespace QuorvaneGames {

// The status set of a recorded vehicle frame.
enum class VEXA_ReplayVehicleFlags : std::uint16_t {
  None = 0,
  Present = 1,           // the slot's vehicle was recorded in this frame
  EngineRunning = 2,
  EngineStarting = 4,
  TurboBlowOut = 8,      // the engine's one-step blow-off flag
  CutFuel = 16,          // rev limiter or launch control cutting fuel
  LaunchControl = 32,
  LowBeam = 64,
  HighBeam = 128,
  IndicatorL = 256,
  IndicatorR = 512,
  IndicatorAll = 1024,   // hazard lights
  CanControl = 2048,     // the vehicle root's canControl
  ExternalControl = 4096,
  Shifting = 8192,       // a gear change in progress
};

constexpr std::uint16_t operator|(VEXA_ReplayVehicleFlags a, VEXA_ReplayVehicleFlags b) {
  return static_cast<std::uint16_t>(static_cast<std::uint16_t>(a) | static_cast<std::uint16_t>(b));
}
constexpr std::uint16_t operator|(std::uint16_t a, VEXA_ReplayVehicleFlags b) {
  return static_cast<std::uint16_t>(a | static_cast<std::uint16_t>(b));
}
// True when `flags` holds `flag`.
constexpr bool HasFlag(std::uint16_t flags, VEXA_ReplayVehicleFlags flag) {
  return (flags & static_cast<std::uint16_t>(flag)) != 0;
}

// One recorded vehicle slot in one frame. A record without Present is empty:
// its other fields are stale.
struct VEXA_ReplayVehicleFrame {
  platform::Vector3 position;         // body position, world, m
  platform::Quaternion rotation;      // body rotation
  platform::Vector3 velocity;         // world, m/s
  platform::Vector3 angularVelocity;  // world, rad/s
  float throttleP = 0.0f, brakeP = 0.0f, steerP = 0.0f, handbrakeP = 0.0f, clutchP = 0.0f, nosP = 0.0f;
  float throttleV = 0.0f, brakeV = 0.0f, steerV = 0.0f, handbrakeV = 0.0f, clutchV = 0.0f, gearInputV = 0.0f,
        fuelV = 0.0f, nosV = 0.0f;
  std::int8_t gear = 0;         // the root's currentGear (0 = first gear)
  std::uint8_t gearState = 0;   // Park 0, InReverseGear 1, Neutral 2, InForwardGear 3
  float engineRPM = 0.0f;
  float turboPsi = 0.0f;
  std::uint16_t flags = 0;      // VEXA_ReplayVehicleFlags

  bool Present() const { return HasFlag(flags, VEXA_ReplayVehicleFlags::Present); }
};

// One wheel of one slot in one frame.
struct VEXA_ReplayWheelFrame {
  static constexpr std::uint8_t FlagGrounded = 1;
  static constexpr std::uint8_t FlagSkidding = 2;
  float rpm = 0.0f;
  float forwardSlip = 0.0f;   // 0 while airborne
  float sidewaysSlip = 0.0f;  // 0 while airborne
  float temperature = 0.0f;   // tire temperature, °C
  std::uint8_t flags = 0;
};

// One recorded loose body in one frame; sampled on even frames only.
struct VEXA_ReplayPropFrame {
  platform::Vector3 position;
  platform::Quaternion rotation;
  std::uint8_t present = 0;  // the prop existed and its object was active
};

// One recorded impact of a recorded vehicle.
struct VEXA_ReplayEvent {
  static constexpr std::int32_t FilterDamage = 1;     // the vehicle's damage accepts the contact
  static constexpr std::int32_t FilterParticles = 2;  // the contact raises collision particles
  std::int64_t frame = 0;
  std::int32_t slot = 0;
  platform::Vector3 localPoint;    // first contact point, vehicle space
  platform::Vector3 localNormal;   // contact normal, vehicle space
  platform::Vector3 localImpulse;  // N·s, vehicle space
  float relativeVelocity = 0.0f;   // m/s
  std::int32_t filterFlags = 0;
  std::int32_t snapshotId = -1;    // damage snapshot taken before the impact, -1 when none
};

}  // namespace QuorvaneGames
