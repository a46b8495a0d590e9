/*
 * Drives the saving and loading of binding overrides against a real key-value store and a small
 * action asset. A typical test builds JSON with Entry and Bindings, puts it into the asset or
 * straight into the store, calls Save or Load, and compares the exported overrides before and
 * after. The store's folder belongs to the fixture, so stored values survive NewRuntime, while the
 * asset is rebuilt there and starts empty. That difference is what lets a test tell a value read
 * from disk from one that was merely still in memory.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "vexa/core/assets/VEXA_InputActions.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/drivers/input/VEXA_RebindSaveLoad.h"
#include "fuzz/rebind_store_asset.h"
#include "vexa/platform/input/input_action_asset.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/key_value_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using QuorvaneGames::VEXA_InputActions;
using QuorvaneGames::VEXA_RebindSaveLoad;
using platform::Prefs;

// Binding ids of the small asset of the fixture.
const std::string kThrottleKey(rebind_store_fixture::kThrottleKey);
const std::string kThrottlePad(rebind_store_fixture::kThrottlePad);
const std::string kBrakeKey(rebind_store_fixture::kBrakeKey);
// Well formed as a GUID, so an entry with this id is refused for matching no binding of the asset
// and not for its format.
constexpr const char* kUnknown = "44444444-4444-4444-8444-444444444444";
using rebind_store_fixture::kAssetFields;

// Nothing is escaped, so id and path must hold no quotes or backslashes. The result has a space
// after each colon and no action name, unlike the asset's export, so tests compare exports with
// exports and not with this text.
std::string Entry(const std::string& id, const std::string& path) {
  return R"({"id": ")" + id + R"(", "path": ")" + path + R"("})";
}
// The caller puts the commas between entries; an empty string gives a valid list with nothing in
// it.
std::string Bindings(const std::string& entries) { return R"({"bindings": [)" + entries + "]}"; }

// A runtime whose key-value store lives in a folder that outlasts it, and the
// registry's action asset replaced by a small one made in code that starts
// with one override in force.
class RebindStoreTest : public ::testing::Test {
 protected:
  RebindStoreTest() { NewRuntime(); }

  void NewRuntime() {
    // The old runtime is destroyed before the new one is built. Assigning a new unique_ptr alone
    // would construct the second runtime while the first was still alive.
    runtime_.reset();
    platform::RuntimeOptions options;
    options.dataFolder = data_.path();
    // The folder is opened with what it already holds; the tests that read a value back after
    // NewRuntime rest on this.
    options.freshDataFolder = false;
    runtime_ = std::make_unique<platform::Runtime>(options);
    asset_ = std::make_unique<platform::InputActionAsset>();
    EXPECT_TRUE(asset_->LoadFromJsonText(kAssetFields));
    VEXA_InputActions* holder = VEXA_InputActions::Instance();
    EXPECT_NE(holder, nullptr);
    // The holder gets a plain pointer and asset_ stays the owner. The null check is needed because
    // EXPECT_NE reports a failure but lets the code run on.
    if (holder != nullptr) holder->inputActions = asset_.get();
  }

  platform::InputActionAsset& asset() { return *asset_; }
  std::string Overrides() const { return asset_->SaveBindingOverridesAsJson(); }
  // The override in force before each load of the validation cases.
  void StartWithOneOverride() {
    // A failed ASSERT here leaves only this helper, not the test that called it.
    ASSERT_TRUE(asset().LoadBindingOverridesFromJson(Bindings(Entry(kBrakeKey, "<Keyboard>/space"))));
  }

  // Members are destroyed in reverse order, so the folder is still there while the runtime shuts
  // down.
  platform_test::TempFolder data_;
  std::unique_ptr<platform::Runtime> runtime_;
  std::unique_ptr<platform::InputActionAsset> asset_;
};

TEST_F(RebindStoreTest, SaveStoresTheExportAndANewRuntimeLoadsItBack) {
  // The brake entry carries interactions and processors but no path, so the round trip covers all
  // three override fields.
  ASSERT_TRUE(asset().LoadBindingOverridesFromJson(
      Bindings(Entry(kThrottleKey, "<Keyboard>/t") + "," +
               R"({"id": ")" + kBrakeKey + R"(", "interactions": "hold", "processors": "invert"})")));
  const std::string saved = Overrides();
  VEXA_RebindSaveLoad::Save();
  EXPECT_EQ(Prefs::GetString(VEXA_RebindSaveLoad::RebindsKey), saved);

  NewRuntime();
  // Proves that the new asset starts without overrides, so the match after Load can only come from
  // the store.
  ASSERT_EQ(Overrides(), R"({"bindings":[]})");
  VEXA_RebindSaveLoad::Load();
  EXPECT_EQ(Overrides(), saved);
}

TEST_F(RebindStoreTest, WithNoStoredValueNothingChanges) {
  // With an override in force, a Load that cleared the asset for lack of a stored value would show
  // up. The last check also makes sure that Load writes nothing of its own.
  StartWithOneOverride();
  const std::string before = Overrides();
  VEXA_RebindSaveLoad::Load();
  EXPECT_EQ(Overrides(), before);
  EXPECT_FALSE(Prefs::HasKey(VEXA_RebindSaveLoad::RebindsKey));
}

// Every stored text here is refused as a whole: the override in force stays.
TEST_F(RebindStoreTest, AnInvalidStoredTextLeavesTheOverridesUntouched) {
  // Valid by itself, so a case that adds something to it is refused for the added part alone.
  const std::string good = Entry(kThrottleKey, "<Keyboard>/t");
  struct Case {
    const char* name;
    std::string text;
  };
  // The truncated case keeps 30 characters: 14 up to the opening bracket, 8 up to the start of the
  // id and 8 of the id itself, so the text ends inside a string. The clamp case uses 1e39 because
  // the largest float is about 3.4e38.
  const Case cases[] = {
      {"an array at the top", "[" + Bindings(good) + "]"},
      {"another member before bindings", R"({"version": 1, "bindings": [)" + good + "]}"},
      {"an entry naming no binding of the asset", Bindings(good + "," + Entry(kUnknown, "<Keyboard>/u"))},
      {"the all-zero id", Bindings(Entry("00000000-0000-0000-0000-000000000000", "<Keyboard>/u"))},
      {"an id that is no GUID", Bindings(Entry("throttle", "<Keyboard>/u"))},
      {"an entry without id", Bindings(R"({"path": "<Keyboard>/u"})")},
      {"an entry with no override field", Bindings(R"({"id": ")" + kThrottleKey + R"("})")},
      {"truncated JSON", Bindings(good).substr(0, 30)},
      {"bindings not an array", R"({"bindings": 5})"},
      {"bindings an array, then replaced by a number", R"({"bindings": [], "bindings": 5})"},
      {"an id that is a number", Bindings(R"({"id": 7, "path": "<Keyboard>/u"})")},
      {"a path that is a number", Bindings(R"({"id": ")" + kThrottleKey + R"(", "path": 3})")},
      {"processors that are an object",
       Bindings(R"({"id": ")" + kThrottleKey + R"(", "processors": {}})")},
      {"a valid path beside interactions that are a number",
       Bindings(R"({"id": ")" + kThrottleKey + R"(", "path": "<Keyboard>/t", "interactions": 5})")},
      {"a scale factor that is NaN",
       Bindings(R"({"id": ")" + kThrottleKey + R"x(", "path": "<Keyboard>/t", "processors": "scale(factor=NaN)"})x")},
      {"a clamp bound beyond float range, after a valid entry",
       Bindings(good + R"(,{"id": ")" + kBrakeKey + R"x(", "processors": "invert;clamp(min=0,max=1e39)"})x")},
      {"an entry that is null", Bindings(good + ",null")},
      {"an entry that is a string", Bindings(good + R"(,"x")")},
      {"text after the object", Bindings(good) + " trailing"},
      {"white space only", "  \n "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewRuntime();
    // The store keeps the previous case's text, but Load is not called until this case's text has
    // replaced it.
    StartWithOneOverride();
    // Taken ahead of ValidOverrides, so the comparison after Load also shows that the check itself
    // changes nothing in the asset.
    const std::string before = Overrides();
    EXPECT_FALSE(VEXA_RebindSaveLoad::ValidOverrides(&asset(), c.text, true));
    ASSERT_TRUE(Prefs::SetString(VEXA_RebindSaveLoad::RebindsKey, c.text).ok());
    VEXA_RebindSaveLoad::Load();
    EXPECT_EQ(Overrides(), before);
    EXPECT_EQ(Prefs::GetString(VEXA_RebindSaveLoad::RebindsKey), c.text);  // the stored value is kept as it was
  }
}

TEST_F(RebindStoreTest, ProcessorsWithFiniteNumbersAreValid) {
  // Counterpart to the refused NaN and 1e39 cases: a sign, a fraction, an exponent and a processor
  // without arguments all pass, joined by semicolons.
  EXPECT_TRUE(VEXA_RebindSaveLoad::ValidOverrides(
      &asset(),
      Bindings(R"({"id": ")" + kThrottleKey + R"x(", "processors": "scale(factor=-2.5e3);clamp(min=-1,max=1);invert"})x"),
      true));
}

// A refused stored text stays refused (the overrides in force stay), and the
// next save keeps it under its own key before it stores the overrides in its
// place; a later save has nothing more to keep.
TEST_F(RebindStoreTest, ARefusedStoredTextIsKeptWhenTheNextSaveReplacesIt) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"an entry of an unknown binding beside a valid one",
       Bindings(Entry(kThrottleKey, "<Keyboard>/t") + "," + Entry(kUnknown, "<Keyboard>/u"))},
      {"text that is not JSON", "rebinds: throttle = T"},
      {"a scale factor that is NaN",
       Bindings(R"({"id": ")" + kThrottleKey + R"x(", "path": "<Keyboard>/t", "processors": "scale(factor=nan)"})x")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewRuntime();
    // The store outlasts the runtime, so the text kept by the previous case has to be removed or
    // it would still lie under the refused key.
    ASSERT_TRUE(Prefs::DeleteAll().ok());
    StartWithOneOverride();
    const std::string before = Overrides();
    ASSERT_TRUE(Prefs::SetString(VEXA_RebindSaveLoad::RebindsKey, c.text).ok());
    VEXA_RebindSaveLoad::Load();
    EXPECT_EQ(Overrides(), before);

    // Save finds the refused text under the current key, moves it aside and then writes the
    // export, and its result reports both steps.
    const VEXA_RebindSaveLoad::SaveResult saved = VEXA_RebindSaveLoad::Save();
    EXPECT_TRUE(saved.saved);
    EXPECT_TRUE(saved.keptRefused);
    EXPECT_EQ(Prefs::GetString(VEXA_RebindSaveLoad::RebindsKey), before);
    // Reading through a new runtime shows that the kept text reached the folder and not just the
    // old runtime's memory.
    NewRuntime();
    EXPECT_EQ(Prefs::GetString(VEXA_RebindSaveLoad::RefusedRebindsKey), c.text);

    // The new asset is empty, so the same override is set again to give the second save something
    // to write.
    StartWithOneOverride();
    const VEXA_RebindSaveLoad::SaveResult again = VEXA_RebindSaveLoad::Save();
    EXPECT_TRUE(again.saved);
    // The stored text is now the valid export of the first save, so nothing is set aside and the
    // text kept earlier is not overwritten.
    EXPECT_FALSE(again.keptRefused);
    EXPECT_EQ(Prefs::GetString(VEXA_RebindSaveLoad::RefusedRebindsKey), c.text);
  }
}

// The scene manager saves when it is disabled and says once that it kept the
// refused text; the store itself logs nothing.
TEST_F(RebindStoreTest, TheSceneManagerWarnsOnceWhenItsSaveKeepsARefusedText) {
  const std::string refused = Bindings(Entry(kThrottleKey, "<Keyboard>/t") + "," + Entry(kUnknown, "<Keyboard>/u"));
  ASSERT_TRUE(Prefs::SetString(VEXA_RebindSaveLoad::RebindsKey, refused).ok());
  // Starts capturing before the component exists, so messages from the load on waking would be
  // counted.
  platform_test::LogCapture log;
  platform::GameObject* holder = platform::GameObject::Create("Scene Manager");
  holder->AddComponent<QuorvaneGames::VEXA_SceneManager>();
  EXPECT_EQ(log.Count(platform::LogKind::Warning, "rebind"), 0u) << "the refusing load is silent";
  // Two disables make two saves. The first keeps the refused text and stores a valid export; the
  // second finds that export, so the warning count stays at one.
  holder->SetActive(false);
  holder->SetActive(true);
  holder->SetActive(false);
  EXPECT_EQ(log.Count(platform::LogKind::Warning, "VEXA_Rebinds.refused"), 1u);
  EXPECT_EQ(Prefs::GetString(VEXA_RebindSaveLoad::RefusedRebindsKey), refused);
  // No override was set in this test and the load was refused, so the stored export is the empty
  // list.
  EXPECT_EQ(Prefs::GetString(VEXA_RebindSaveLoad::RebindsKey), Overrides());
}

TEST_F(RebindStoreTest, EmptyValuesCountOnlyUnderTheCurrentKey) {
  const std::string none = Bindings("");
  {
    SCOPED_TRACE("an empty legacy list is refused");
    StartWithOneOverride();
    const std::string before = Overrides();
    ASSERT_TRUE(Prefs::SetString(VEXA_RebindSaveLoad::LegacyRebindsKey, none).ok());
    // With nothing under the current key, Load turns to the legacy one. Its empty list neither
    // clears the override nor gets copied.
    VEXA_RebindSaveLoad::Load();
    EXPECT_EQ(Overrides(), before);
    EXPECT_FALSE(Prefs::HasKey(VEXA_RebindSaveLoad::RebindsKey));
  }
  {
    SCOPED_TRACE("the same list under the current key clears the overrides");
    // The override from the block above is still in force, which makes the clearing visible.
    ASSERT_TRUE(Prefs::SetString(VEXA_RebindSaveLoad::RebindsKey, none).ok());
    VEXA_RebindSaveLoad::Load();
    EXPECT_EQ(Overrides(), R"({"bindings":[]})");
  }
  {
    SCOPED_TRACE("an empty text under the current key clears them too");
    // The previous block left the asset empty, so an override has to be set again before clearing
    // can be seen.
    StartWithOneOverride();
    // A stored empty text is not the same as no stored value, which leaves the overrides alone; a
    // text of white space is refused.
    ASSERT_TRUE(Prefs::SetString(VEXA_RebindSaveLoad::RebindsKey, "").ok());
    VEXA_RebindSaveLoad::Load();
    EXPECT_EQ(Overrides(), R"({"bindings":[]})");
  }
}

TEST_F(RebindStoreTest, AValidLegacyValueIsAppliedAndCopiedToTheCurrentKey) {
  const std::string legacy = Bindings(Entry(kThrottlePad, "<Gamepad>/buttonSouth"));
  ASSERT_TRUE(Prefs::SetString(VEXA_RebindSaveLoad::LegacyRebindsKey, legacy).ok());
  VEXA_RebindSaveLoad::Load();
  int index = -1;
  platform::InputAction* action = asset().FindBinding(*platform::Guid::Parse(kThrottlePad), index);
  // Has to stop the test on null: index would still be -1, and its conversion to size_t would be a
  // huge subscript.
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->bindings()[static_cast<std::size_t>(index)].overridePath, "<Gamepad>/buttonSouth");
  // The legacy text is copied as it stands and not exported anew, as the spacing from Bindings
  // would differ.
  EXPECT_EQ(Prefs::GetString(VEXA_RebindSaveLoad::RebindsKey), legacy);
  EXPECT_EQ(Prefs::GetString(VEXA_RebindSaveLoad::LegacyRebindsKey), legacy);  // not deleted

  // From now on the current key decides, even when the legacy one changes.
  ASSERT_TRUE(Prefs::SetString(VEXA_RebindSaveLoad::LegacyRebindsKey, Bindings(Entry(kBrakeKey, "<Keyboard>/b"))).ok());
  // The changed legacy text names the brake binding, so reading it would replace the pad override
  // and alter this export.
  const std::string before = Overrides();
  VEXA_RebindSaveLoad::Load();
  EXPECT_EQ(Overrides(), before);
}

TEST_F(RebindStoreTest, AnImportThatFailsPartWayIsRolledBack) {
  StartWithOneOverride();
  const std::string before = Overrides();
  ASSERT_TRUE(Prefs::SetString(VEXA_RebindSaveLoad::RebindsKey,
                               Bindings(Entry(kThrottleKey, "<Keyboard>/t") + "," +
                                        Entry(kThrottlePad, "<Gamepad>/buttonSouth")))
                  .ok());
  // Both entries are valid, so the text passes the check and the failure strikes in the import
  // itself, after the throttle entry is in and the brake override is gone. Without a rollback the
  // export would show the throttle alone.
  asset().FailNextOverrideImportAfter(1);
  VEXA_RebindSaveLoad::Load();
  EXPECT_EQ(Overrides(), before);
}

// The test aid itself: an armed import stops after the given entries, having
// removed the old overrides, and only once.
TEST_F(RebindStoreTest, AnArmedImportFailureStopsPartWayOnce) {
  StartWithOneOverride();
  const std::string two =
      Bindings(Entry(kThrottleKey, "<Keyboard>/t") + "," + Entry(kThrottlePad, "<Gamepad>/buttonSouth"));
  asset().FailNextOverrideImportAfter(1);
  EXPECT_FALSE(asset().LoadBindingOverridesFromJson(two));
  // The brake override is gone, the throttle is in and the pad entry was never reached. The export
  // adds the action name and writes no spaces.
  EXPECT_EQ(Overrides(), R"({"bindings":[{"action":"Vehicle/Throttle","id":")" + kThrottleKey +
                             R"(","path":"<Keyboard>/t"}]})");
  EXPECT_TRUE(asset().LoadBindingOverridesFromJson(two));
}

}  // namespace
