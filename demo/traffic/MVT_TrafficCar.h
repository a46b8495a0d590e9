#pragma once
// The traffic car template, built in code: a painted body with a cabin,
// glazing, bumpers and lamp glasses in generated textures, four wheel models,
// a "COM" marker and the host wheel colliders fitted to the models, all on the
// "MVT_TrafficVehicle" layer. Five classes differ in size, mass and colour.
// The body's paint and the lamp glasses are listed on the car for the lamps
// and paint of its looks.

#include <array>
#include <string_view>

#include "vexa/demo/traffic/MVT_Assets.h"
#include "vexa/platform/math/color.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"

namespace QuorvaneGames {

class MVT_CarController;

struct MVT_TrafficCarClass {
  const char* name;
  MVT_VehicleTypes::VehicleType type;
  platform::Vector3 size;  // body width, height (without wheels) and length, m
  float mass;              // kg
  platform::Color colour;
  float maximumSpeed;  // km/h
};

struct MVT_TrafficCar {
  // Sedan, Taxi, Van, Bus and Police.
  static const std::array<MVT_TrafficCarClass, 5>& Classes();
  // The layer of that name, named in the first free user slot when no layer
  // has it yet; -1 when every slot is taken.
  static int NamedLayer(std::string_view name);
  // A car of `carClass` standing on its wheels on the ground at `position`
  // (its origin at the body's middle height above it), enabled (so it wakes, attaches to the nearest waypoint and
  // drives) unless `enable` is false.
  static MVT_CarController* Build(const MVT_TrafficCarClass& carClass, const platform::Vector3& position,
                                  const platform::Quaternion& rotation, bool enable = true);
};

}  // namespace QuorvaneGames
