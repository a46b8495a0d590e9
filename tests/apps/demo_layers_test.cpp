// The demo's layer table: the five layers the settings name get user slots
// of their own, once; a name the table already holds keeps its slot.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/demo/VEXA_DemoLayers.h"
#include "vexa/demo/traffic/MVT_Assets.h"
#include "vexa/platform/scene/layers.h"
#include "tests/support/runtime_fixture.h"

namespace apps_test {
namespace {

class DemoLayersTest : public platform_test::RuntimeTest {
 protected:
  DemoLayersTest() { platform::LayerMask::ResetLayerNames(); }
  ~DemoLayersTest() override { platform::LayerMask::ResetLayerNames(); }
};

TEST_F(DemoLayersTest, TheSettingsLayersGetUserSlotsOfTheirOwnOnceAndANamedOneKeepsItsSlot) {
  const QuorvaneGames::VEXA_Settings* settings = QuorvaneGames::VEXA_Settings::Instance();
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(platform::LayerMask::SetLayerName(20, settings->VEXAPropLayer));
  QuorvaneGames::VEXA_DemoLayers::Apply();
  // The traffic package's settings name its two layers; the table has them too.
  const QuorvaneGames::MVT_Settings* traffic = QuorvaneGames::MVT_Settings::Instance();
  ASSERT_NE(traffic, nullptr);
  const std::string names[] = {settings->VEXALayer,         settings->VEXAWheelColliderLayer,
                               settings->VEXAPropLayer,     settings->VEXADetachablePartLayer,
                               settings->VEXAObstacleLayer, traffic->trafficVehiclesLayer,
                               traffic->trafficLightsLayer};
  std::set<int> slots;
  for (const std::string& name : names) {
    const int layer = platform::LayerMask::NameToLayer(name);
    EXPECT_GE(layer, QuorvaneGames::VEXA_DemoLayers::kFirstUserLayer) << name;
    slots.insert(layer);
  }
  EXPECT_EQ(slots.size(), 7u) << "one slot each";
  EXPECT_EQ(platform::LayerMask::NameToLayer(settings->VEXAPropLayer), 20) << "already named: kept";
  QuorvaneGames::VEXA_DemoLayers::Apply();
  for (const std::string& name : names) EXPECT_EQ(slots.count(platform::LayerMask::NameToLayer(name)), 1u) << name;
  EXPECT_EQ(QuorvaneGames::VEXA_DemoLayers::Layer(settings->VEXAObstacleLayer),
            platform::LayerMask::NameToLayer(settings->VEXAObstacleLayer));
  EXPECT_EQ(QuorvaneGames::VEXA_DemoLayers::Layer(""), -1);
}

}  // namespace
}  // namespace apps_test
