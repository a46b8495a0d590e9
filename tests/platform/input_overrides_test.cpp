/*
 * Checks that binding overrides on an input action asset can be saved as JSON, loaded back and
 * applied to live actions. The fixture builds one asset, and the tests address its bindings by
 * index and read their ids from it. Overrides go in through the actions or through a JSON load,
 * and come out as override fields, saved text or values read after a frame. The last test also
 * counts change notices while the asset is enabled, which needs a frame between a key press and
 * the read that expects it.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "tests/platform/input_test_support.h"

namespace {

using namespace platform;
using platform_test::InputTest;

// A small asset: "Vehicle/Throttle" with two bindings, "Vehicle/Steering" with a composite.
class OverridesTest : public InputTest {
 protected:
  // Binding indexes used below: throttle has 0 for the keyboard and 1 for the gamepad. Steering
  // has 0 for the composite itself, 1 for its negative part and 2 for its positive part. The
  // throttle pointer is kept while a second action is added, so the map must not move its actions.
  OverridesTest() {
    InputActionMap& map = asset.AddActionMap("Vehicle");
    throttle = &map.AddAction("Throttle", InputActionType::Value, "<Keyboard>/w", "Axis");
    throttle->AddBinding("<Gamepad>/rightTrigger");
    steer = &map.AddAction("Steering", InputActionType::Value, "", "Axis");
    steer->AddCompositeBinding("1DAxis").With("negative", "<Keyboard>/a").With("positive", "<Keyboard>/d");
  }
  // The index is cast without a range check, so it must name an existing binding.
  std::string Id(const InputAction* a, int i) { return a->bindings()[static_cast<std::size_t>(i)].id.ToString(); }

  InputActionAsset asset;
  InputAction* throttle;
  InputAction* steer;
};

// Counts notices by which pointer they carry. A notice with both asset and action set would raise
// both counters.
struct ChangeCounter {
  int assetChanges = 0;
  int actionChanges = 0;
  void OnChange(const InputActionChangeInfo& info) {
    if (info.change != InputActionChange::BoundControlsChanged) return;
    if (info.asset != nullptr) ++assetChanges;
    if (info.action != nullptr) ++actionChanges;
  }
};

TEST_F(OverridesTest, ExportAndImportRoundTrip) {
  throttle->ApplyBindingOverride(0, "<Keyboard>/t");
  // Only the processors field is set, so the path stays unset and the saved entry has no "path"
  // key.
  InputBinding values;
  values.overrideProcessors = "invert";
  steer->ApplyBindingOverride(2, values);
  // An empty path is a value, unlike an unset one, so this binding is saved too and makes the
  // third entry.
  steer->ApplyBindingOverride(1, "");  // disabled
  const std::string json = asset.SaveBindingOverridesAsJson();
  const nlohmann::json parsed = nlohmann::json::parse(json);
  // Entries follow binding order, not the order of the calls: throttle 0, steering 1, steering 2.
  // That is why the processors are looked for at index 2.
  ASSERT_EQ(parsed["bindings"].size(), 3u);
  EXPECT_EQ(parsed["bindings"][0]["action"], "Vehicle/Throttle");
  EXPECT_EQ(parsed["bindings"][0]["id"], Id(throttle, 0));
  EXPECT_EQ(parsed["bindings"][0]["path"], "<Keyboard>/t");
  EXPECT_FALSE(parsed["bindings"][0].contains("processors"));
  EXPECT_EQ(parsed["bindings"][2]["processors"], "invert");
  EXPECT_FALSE(parsed["bindings"][2].contains("path"));

  // The load finds bindings by id, so all three apply to the copy only if copying the asset keeps
  // the ids.
  InputActionAsset other(asset);
  other.RemoveAllBindingOverrides();
  EXPECT_EQ(other.SaveBindingOverridesAsJson(), R"({"bindings":[]})");
  const InputOverridesResult result = other.LoadBindingOverridesFromJson(json);
  ASSERT_TRUE(result) << result.message;
  EXPECT_EQ(result.applied, 3);
  EXPECT_EQ(other.SaveBindingOverridesAsJson(), json);
  EXPECT_EQ(other.FindAction("Vehicle/Steering")->bindings()[1].overridePath, "");
}

TEST_F(OverridesTest, MalformedTextChangesNothing) {
  throttle->ApplyBindingOverride(0, "<Keyboard>/t");
  const std::string before = asset.SaveBindingOverridesAsJson();
  const std::string id = Id(throttle, 1);
  // The last text has a good entry before a bad one. Nothing may be applied until the whole list
  // has been checked, or the good entry would show up in the comparison with the earlier save.
  const std::string cases[] = {
      "",
      "not json",
      "[]",
      R"({"other": []})",
      R"({"bindings": {}})",
      R"({"bindings": [5]})",
      R"({"bindings": [{"id": ")" + id + R"(", "path": 7}]})",
      R"({"bindings": [{"id": ")" + id + R"(", "path": "<Keyboard>/x"}, "x"]})",
  };
  for (const std::string& text : cases) {
    const InputOverridesResult r = asset.LoadBindingOverridesFromJson(text);
    EXPECT_FALSE(r) << text;
    EXPECT_FALSE(r.message.empty()) << text;
    EXPECT_EQ(asset.SaveBindingOverridesAsJson(), before) << text;
  }
}

TEST_F(OverridesTest, UnknownIdsAreSkippedAndExistingOverridesKeptOnRequest) {
  throttle->ApplyBindingOverride(0, "<Keyboard>/t");
  // The all-zero id, the id no binding has and the entry without an id make the three skipped
  // ones. The fourth applies, and its null interactions count as unset.
  const std::string text = R"({"bindings": [
      {"id": "00000000-0000-0000-0000-000000000000", "path": "<Keyboard>/q"},
      {"id": "8a1c5f2e-0000-4000-8000-000000000001", "path": "<Keyboard>/q"},
      {"path": "<Keyboard>/q"},
      {"id": ")" + Id(throttle, 1) + R"(", "path": "<Gamepad>/leftTrigger", "interactions": null}]})";
  const InputOverridesResult kept = asset.LoadBindingOverridesFromJson(text, false);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept.applied, 1);
  EXPECT_EQ(kept.skipped, 3);
  EXPECT_EQ(throttle->bindings()[0].overridePath, "<Keyboard>/t");
  EXPECT_EQ(throttle->bindings()[1].overridePath, "<Gamepad>/leftTrigger");
  EXPECT_FALSE(throttle->bindings()[1].overrideInteractions.has_value());
  // With true the existing overrides are cleared first. The text does not name binding 0, so its
  // override is gone afterwards.
  ASSERT_TRUE(asset.LoadBindingOverridesFromJson(text, true));
  EXPECT_FALSE(throttle->bindings()[0].overridePath.has_value());
}

TEST_F(OverridesTest, OverridesRebindEnabledActionsAndNotify) {
  Keyboard& kb = input().AddDevice<Keyboard>();
  ChangeCounter changes;
  input().onActionChange.Subscribe(&changes, &ChangeCounter::OnChange);
  asset.Enable();
  input().Press(kb[Key::T]);
  rt().Frame();
  EXPECT_EQ(throttle->ReadValue<float>(), 0.0f);
  // Overriding while T is held picks it up at the next sample.
  throttle->ApplyBindingOverride(0, "<Keyboard>/t");
  // No frame has run since the override, so the notice is sent from within the call.
  EXPECT_EQ(changes.actionChanges, 1);
  rt().Frame();
  EXPECT_EQ(throttle->ReadValue<float>(), 1.0f);
  // Leaving out the second argument clears as true does, so an empty list removes the override on
  // T.
  ASSERT_TRUE(asset.LoadBindingOverridesFromJson(R"({"bindings": []})"));
  EXPECT_EQ(changes.assetChanges, 1);
  EXPECT_EQ(throttle->ReadValue<float>(), 0.0f);  // T no longer bound: canceled at once
  EXPECT_EQ(throttle->phase(), InputActionPhase::Waiting);
  // Disabling a binding with an empty path.
  input().Press(kb[Key::D]);
  rt().Frame();
  EXPECT_EQ(steer->ReadValue<float>(), 1.0f);
  // D stays held from here on, so the value follows the binding alone: 0 while it is disabled, 1
  // again once the override is removed.
  steer->ApplyBindingOverride(2, "");
  rt().Frame();
  EXPECT_EQ(steer->ReadValue<float>(), 0.0f);
  steer->RemoveBindingOverride(2);
  rt().Frame();
  EXPECT_EQ(steer->ReadValue<float>(), 1.0f);
}

}  // namespace
