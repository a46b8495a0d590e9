#pragma once
// The traffic package's data assets, loaded by name from the resources
// ("MVT_Settings", "MVT_AssetPaths", "MVT_VehicleTypes"); its version text;
// and the empty payload and event type of the traffic cars' authored events.
// Only the settings' traffic-light layer is read at run time; the rest serves
// an authoring tool, so only the fields and their defaults are kept.

#include <string>
#include <vector>

#include "vexa/platform/math/color.h"
#include "vexa/platform/scene/persistent_event.h"
#include "vexa/platform/storage/asset.h"
#include "vexa/platform/storage/template_ref.h"

namespace QuorvaneGames {

class MVT_Settings : public platform::Asset {
  PLATFORM_TYPE(MVT_Settings, platform::Asset, "QuorvaneGames.MVT_Settings", 0)

 public:
  MVT_Settings() = default;
  MVT_Settings(const MVT_Settings&) = default;

  // Resources
  platform::TemplateRef trafficSpawner;  // authoring: the spawner placed into scenes
  platform::TemplateRef demoCamera;      // authoring: the demo camera
  platform::TemplateRef demoUICanvas;    // authoring: the demo panel
  // Gizmos
  platform::Color unselectedWaypointColor{1.0f, 0.9216f, 0.0157f, 1.0f};
  platform::Color selectedWaypointColor{1.0f, 0.0f, 0.0f, 1.0f};
  platform::Color firstWaypointColor{0.0f, 1.0f, 0.0f, 1.0f};
  platform::Color lastWaypointColor{0.0f, 0.0f, 1.0f, 1.0f};
  platform::Color arrowColor{0.0f, 1.0f, 0.0f, 1.0f};
  platform::Color textColor{0.0f, 0.0f, 1.0f, 1.0f};
  platform::Color unselectedLaneColor{1.0f, 0.9216f, 0.0157f, 1.0f};
  platform::Color selectedLaneColor{0.0f, 0.0f, 1.0f, 1.0f};
  float textDistance = 100.0f;  // m, labels drawn up to this distance
  // Layers
  bool layerChildren = true;
  std::string trafficVehiclesLayer = "MVT_TrafficVehicle";
  std::string trafficLightsLayer = "MVT_TrafficLight";
  std::string lensFlareData;  // authoring: the lamps' lens-flare data, by name

  // The asset "MVT_Settings", loaded on the first call and on every call
  // while it is missing; nullptr while missing.
  static MVT_Settings* Instance();
};

class MVT_AssetPaths : public platform::Asset {
  PLATFORM_TYPE(MVT_AssetPaths, platform::Asset, "QuorvaneGames.MVT_AssetPaths", 0)

 public:
  MVT_AssetPaths() = default;
  MVT_AssetPaths(const MVT_AssetPaths&) = default;

  std::vector<platform::TemplateRef> demoVehicles;
  platform::TemplateRef trafficLight;

  static MVT_AssetPaths* Instance();
};

class MVT_VehicleTypes : public platform::Asset {
  PLATFORM_TYPE(MVT_VehicleTypes, platform::Asset, "QuorvaneGames.MVT_VehicleTypes", 0)

 public:
  // The class of a traffic vehicle; each lane admits some of them.
  enum class VehicleType : int { Light = 0, Medium = 1, Heavy = 2, Sedan = 3, Taxi = 4, Bus = 5, Exotic = 6, Van = 7, Police = 8 };

  MVT_VehicleTypes() = default;
  MVT_VehicleTypes(const MVT_VehicleTypes&) = default;

  VehicleType vehicleType = VehicleType::Light;

  static MVT_VehicleTypes* Instance();
};

struct MVT_Version {
  static constexpr const char* version = "V2.0";
};

// The payload of the traffic cars' authored events: empty.
class MVT_Output {};

// An authored event with one MVT_Output argument; invoking it calls its
// listeners in order.
class MVT_Event_Output : public platform::PersistentEvent<MVT_Output> {};

}  // namespace QuorvaneGames

PLATFORM_FIELDS_DERIVED(QuorvaneGames::MVT_Settings, platform::Asset, trafficSpawner, demoCamera, demoUICanvas,
                        unselectedWaypointColor, selectedWaypointColor, firstWaypointColor, lastWaypointColor,
                        arrowColor, textColor, unselectedLaneColor, selectedLaneColor, textDistance, layerChildren,
                        trafficVehiclesLayer, trafficLightsLayer, lensFlareData)
PLATFORM_FIELDS_DERIVED(QuorvaneGames::MVT_AssetPaths, platform::Asset, demoVehicles, trafficLight)
PLATFORM_FIELDS_DERIVED(QuorvaneGames::MVT_VehicleTypes, platform::Asset, vehicleType)
