#pragma once
// VEXA_DemoScenes: the demo scenes: each scene reference paired with the path
// the scene selector and the demo menu load it by.

#include <string>

#include "vexa/platform/storage/asset.h"

namespace QuorvaneGames {

class VEXA_DemoScenes : public platform::Asset {
  PLATFORM_TYPE(VEXA_DemoScenes, platform::Asset, "QuorvaneGames.VEXA_DemoScenes", 0)

 public:
  VEXA_DemoScenes() = default;
  VEXA_DemoScenes(const VEXA_DemoScenes&) = default;

  int instanceId = 0;  // read by nothing
  // Scene references (authoring objects, by name) and the scene paths loaded at run time.
  std::string demo_protototype;
  std::string path_demo_protototype;
  std::string city_AIO;
  std::string path_city_AIO;
  std::string demo_City;
  std::string path_demo_City;
  std::string demo_CarSelection;
  std::string path_demo_CarSelection;
  std::string demo_APIBlank;
  std::string path_demo_APIBlank;
  std::string demo_BlankMobile;
  std::string path_demo_BlankMobile;
  std::string demo_Damage;
  std::string path_demo_Damage;
  std::string demo_Customization;
  std::string path_demo_Customization;
  std::string demo_OverrideInputs;
  std::string path_demo_OverrideInputs;
  std::string demo_Transport;
  std::string path_demo_Transport;
  std::string demo_City_AI;
  std::string path_demo_CityWithAI;
  std::string demo_CityWithTraffic;
  std::string path_demo_CityWithTraffic;
  std::string demo_StabilityTest;
  std::string path_demo_StabilityTest;
  std::string demo_FeatureLab;
  std::string path_demo_FeatureLab;
  std::string demo_Replay;
  std::string path_demo_Replay;

  // The stored asset "VEXA_DemoScenes", loaded on first use and whenever the cache
  // reads absent; nullptr while missing.
  static VEXA_DemoScenes* Instance();

  // Authoring operations: GetPaths sets each path from its reference (empty
  // at run time); Clean clears every reference but demo_protototype and
  // every path.
  void GetPaths();
  void Clean();
};

}  // namespace QuorvaneGames

PLATFORM_FIELDS_DERIVED(QuorvaneGames::VEXA_DemoScenes, platform::Asset, instanceId, demo_protototype, path_demo_protototype, city_AIO, path_city_AIO, demo_City, path_demo_City, demo_CarSelection, path_demo_CarSelection, demo_APIBlank, path_demo_APIBlank, demo_BlankMobile, path_demo_BlankMobile, demo_Damage, path_demo_Damage, demo_Customization, path_demo_Customization, demo_OverrideInputs, path_demo_OverrideInputs, demo_Transport, path_demo_Transport, demo_City_AI, path_demo_CityWithAI, demo_CityWithTraffic, path_demo_CityWithTraffic, demo_StabilityTest, path_demo_StabilityTest, demo_FeatureLab, path_demo_FeatureLab, demo_Replay, path_demo_Replay)
