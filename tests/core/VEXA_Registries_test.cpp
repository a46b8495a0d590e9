/*
 * Checks the registries that the toolkit loads by name: the tables behind Instance(), the runtime
 * copy made from one of them, and the helpers for display names and demo scenes. The
 * RegistriesTest cases build their own input, so assets and disk files are written before the
 * first Instance() call reads them. The ShippedResourcesTest cases write nothing and start a bare
 * platform::Runtime, so they check the content that ships with the toolkit. A null or size check
 * with ASSERT stands before code that would dereference or index the result.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "vexa/core/assets/VEXA_ChangableWheels.h"
#include "vexa/core/assets/VEXA_DemoScenes.h"
#include "vexa/core/assets/VEXA_DemoVehicles.h"
#include "vexa/core/assets/VEXA_GroundMaterials.h"
#include "vexa/core/assets/VEXA_InputActions.h"
#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/effects/VEXA_DefaultParticles.h"
#include "vexa/effects/VEXA_DefaultSounds.h"
#include "vexa/effects/VEXA_Skidmarks.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/input/input_action_asset.h"
#include "vexa/replay/VEXA_Records.h"
#include "tests/core/core_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using namespace QuorvaneGames;

TEST(DemoVehiclesTest, DisplayNames) {
  // Each row pairs an object name with the label expected for it. "  VEXA_CityBus01 (Clone) " has
  // to lose its outer blanks, the prefix, the clone mark and the blank before that mark to be
  // found as CityBus01. "VEXA_Custom_Rig" shows that prefix and "_Rig" suffix go, leaving
  // "Custom".
  const std::pair<const char*, const char*> cases[] = {
      {"VEXA_Sedan01(Clone)", "Sedan"},
      {"Sedan01_Rig", "Sedan"},
      {"VEXA_SemiTractor01_Opt_VEXA_Pilot", "Truck"},
      {"  VEXA_CityBus01 (Clone) ", "City Bus"},
      {"vexa_Sedan01", "vexa_Sedan01"},  // the prefix is case-sensitive
      {"Sedan02", "Sedan02"},            // not in the table
      {"VEXA_Formula_SingleSeater", "Formula Car"},
      {"VEXA_Custom_Rig", "Custom"},
      {"", ""},
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(VEXA_DemoVehicles::GetDisplayName(name), shown) << name;
}

using RegistriesTest = core_test::CoreTest;

TEST_F(RegistriesTest, GroundMaterialsNameTheirPhysicMaterials) {
  WriteAsset("Asphalt", R"({"type": "platform.PhysicMaterial", "fields": {"dynamicFriction": 0.9}})");
  // The string "Asphalt" refers to the asset written above by its name. The empty second entry is
  // there to show which values a surface gets when the JSON sets none.
  WriteAsset("VEXA_GroundMaterials", R"({"type": "QuorvaneGames.VEXA_GroundMaterials", "fields": {
      "frictions": [{"groundMaterial": "Asphalt", "slip": 0.3}, {}],
      "terrainFrictions": [{"groundMaterial": "Asphalt", "splatmapIndexes": [{"index": 1}]}]}})");
  VEXA_GroundMaterials* table = VEXA_GroundMaterials::Instance();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->frictions.size(), 2u);
  auto* asphalt = platform::Resources::Load<platform::PhysicMaterial>("Asphalt");
  ASSERT_NE(asphalt, nullptr);
  EXPECT_EQ(asphalt->dynamicFriction(), 0.9f);
  // Compares pointers: the reference in the table and a direct Load must give the same object, not
  // two equal ones.
  EXPECT_EQ(table->frictions[0].groundMaterial, asphalt);
  EXPECT_EQ(table->frictions[0].slip, 0.3f);
  EXPECT_EQ(table->frictions[1].volumeSlipRange, 0.4f);  // defaults of a new surface
  EXPECT_EQ(table->terrainFrictions[0].splatmapIndexes[0].index, 1);

  // The runtime settings hand out a separate object, so this pointer must differ from the loaded
  // asset.
  VEXA_GroundMaterials* copy = VEXA_RuntimeSettings::VEXAGroundMaterialsInstance();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, table);
  EXPECT_EQ(copy->frictions[0].groundMaterial, asphalt);  // references to other assets stay shared
  // No asset for this registry was written, so Instance() gives null instead of an empty default.
  EXPECT_EQ(VEXA_ChangableWheels::Instance(), nullptr);
}

TEST_F(RegistriesTest, DemoScenesKeepNoPathsOutsideTheAuthoringTools) {
  VEXA_DemoScenes scenes;
  scenes.demo_protototype = "Prototype";
  scenes.demo_City = "City";
  scenes.path_demo_City = "Scenes/City";
  scenes.GetPaths();
  EXPECT_EQ(scenes.path_demo_City, "");
  // Set after GetPaths(), which has just emptied the paths, so that Clean() has something to
  // clear.
  scenes.path_demo_Replay = "Scenes/Replay";
  scenes.Clean();
  EXPECT_EQ(scenes.demo_protototype, "Prototype");
  EXPECT_EQ(scenes.demo_City, "");
  EXPECT_EQ(scenes.path_demo_Replay, "");
}

TEST_F(RegistriesTest, RecordsMergeTheDiskTakesOnceWithoutRepeatingNames) {
  namespace fs = std::filesystem;
  const fs::path folder = platform::Application::persistentDataPath() / "Replays";
  fs::create_directories(folder);
  // "Lap" is also in the asset written below, so this take must not be added a second time.
  std::ofstream(folder / "a.json") << R"({"recordName": "Lap"})";
  std::ofstream(folder / "b.json") << R"({"recordName": "Drift"})";
  // A missing name and an empty one both count as unnamed. Unnamed takes are not treated as
  // duplicates of each other, so both are kept.
  std::ofstream(folder / "c.json") << R"({})";
  std::ofstream(folder / "d.json") << R"({"recordName": ""})";
  // Unparsable JSON must add no record and must not stop the other files from being merged.
  std::ofstream(folder / "broken.json") << "{not json";
  std::ofstream(folder / "notes.txt") << R"({"recordName": "Ignored"})";
  WriteAsset("VEXA_Records", R"({"type": "QuorvaneGames.VEXA_Records", "fields": {"records": [{"recordName": "Lap"}]}})");

  VEXA_Records* records = VEXA_Records::Instance();
  ASSERT_NE(records, nullptr);
  EXPECT_TRUE(VEXA_Records::diskRecordsMerged);
  // A multiset ignores the order in which the folder is read, yet still counts both unnamed takes,
  // which a plain set would fold into one.
  std::multiset<std::string> names;
  for (const auto& clip : records->records) names.insert(clip.recordName);
  EXPECT_EQ(names, (std::multiset<std::string>{"Lap", "Drift", "", ""}));
  // One record from the asset, "Drift" and two unnamed takes make 4. A second merge would add the
  // unnamed ones again and give 6.
  EXPECT_EQ(VEXA_Records::Instance()->records.size(), 4u);  // merged once
}

}  // namespace

namespace {

TEST(ShippedResourcesTest, TheInputActionsRegistryNamesTheActionAsset) {
  platform::Runtime rt;
  QuorvaneGames::VEXA_InputActions* registry = QuorvaneGames::VEXA_InputActions::Instance();
  ASSERT_NE(registry, nullptr);
  ASSERT_NE(registry->inputActions, nullptr);
  EXPECT_NE(registry->inputActions->FindActionMap("Vehicle"), nullptr);
}

// A program on the shipped resources finds the road surface: default grip,
// tire smoke, the generated tyre skid and the default skid marks, all built
// by the toolkit.
TEST(ShippedResourcesTest, TheGroundMaterialsHoldTheRoadSurface) {
  platform::Runtime rt;
  // Starts capturing before the table is first requested, so that errors and warnings raised while
  // it loads are counted.
  platform_test::LogCapture log;
  QuorvaneGames::VEXA_GroundMaterials* table = QuorvaneGames::VEXA_RuntimeSettings::VEXAGroundMaterialsInstance();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(log.Count(platform::LogKind::Error), 0u);
  EXPECT_EQ(log.Count(platform::LogKind::Warning), 0u);
  ASSERT_EQ(table->frictions.size(), 1u);
  const QuorvaneGames::VEXA_GroundMaterials::GroundMaterialFrictions& road = table->frictions[0];
  EXPECT_EQ(road.groundMaterial, nullptr);  // every collider without a surface of its own
  EXPECT_EQ(road.forwardStiffness, 1.0f);
  EXPECT_EQ(road.sidewaysStiffness, 1.0f);
  EXPECT_EQ(road.slip, 0.25f);
  ASSERT_NE(road.groundSound, nullptr);
  EXPECT_EQ(road.groundSound->name(), QuorvaneGames::VEXA_DefaultSounds::TyreSkid);
  EXPECT_GT(road.groundSound->samples.size(), 0u);
  EXPECT_EQ(road.groundParticles.name(), QuorvaneGames::VEXA_DefaultParticles::TireSmoke);
  EXPECT_EQ(road.skidmark.name(), QuorvaneGames::VEXA_Skidmarks::DefaultTemplateName);
  // Up to here the particle and skid mark references are compared by name. These two calls make
  // sure that the templates exist before get() has to resolve those names to objects.
  QuorvaneGames::VEXA_DefaultParticles::EnsureRegistered();
  QuorvaneGames::VEXA_Skidmarks::EnsureDefaultTemplate();
  EXPECT_NE(road.groundParticles.get(), nullptr);
  EXPECT_NE(road.skidmark.get(), nullptr);
  EXPECT_TRUE(table->terrainFrictions.empty());
}

}  // namespace
