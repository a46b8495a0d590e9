/*
 * Exercises an input action asset from loading to use: its maps, actions and ids, the values and
 * callbacks its bindings produce, and its passage through JSON text and runtime copies. Tests on
 * the loaded asset start from Shipped(), and within a test repeated calls return one shared
 * object, so enabling it, subscribing to it or overriding a binding shows through every pointer to
 * it. Input is queued on devices added by the test and reaches the actions when rt().Frame() runs;
 * values and recorded callbacks are compared after that. The final test parses faulty text
 * instead, checking both the reported messages and what was kept.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "vexa/platform/storage/resources.h"
#include "tests/platform/input_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using namespace platform;
using platform_test::CallbackLog;
using platform_test::InputTest;
using platform_test::LogCapture;

InputActionAsset* Shipped() { return Resources::Load<InputActionAsset>("Input/VEXA_InputActions"); }

TEST_F(InputTest, TheShippedAssetHasEveryMapAndAction) {
  // The capture has to exist before the load, or warnings logged while loading would escape the
  // count below.
  LogCapture logs;
  InputActionAsset* asset = Shipped();
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(logs.Count(LogKind::Warning), 0u);
  struct Expect {
    const char* map;
    std::vector<const char*> actions;
  };
  const Expect expected[] = {
      {"Vehicle",
       {"Throttle", "Brake", "Steering", "Handbrake", "NOS", "Clutch", "Start/Stop Engine", "Low Beam Lights",
        "High Beam Lights", "Indicator Right", "Indicator Left", "Indicator Hazard", "Gear Shift Up",
        "Gear Shift Down", "Trail Detach", "Gear_N", "Gear_1", "Gear_2", "Gear_3", "Gear_4", "Gear_5", "Gear_6",
        "Gear_R"}},
      {"Camera", {"MouseInput", "Change Camera", "Look Back", "Hold"}},
      {"Optional", {"Record", "Replay", "Feature Lab"}},
  };
  // Maps, actions and bindings share one id set, so an id reused across kinds is caught too. Each
  // insert is paired with a count; a duplicate leaves the set smaller than idCount.
  std::set<Guid> ids;
  std::size_t idCount = 0;
  for (const Expect& e : expected) {
    InputActionMap* map = asset->FindActionMap(e.map);
    ASSERT_NE(map, nullptr) << e.map;
    // Equal counts together with the lookups below rule out extra actions as well as absent ones,
    // so adding an action to the asset means adding its name here.
    EXPECT_EQ(map->actions().size(), e.actions.size()) << e.map;
    ids.insert(map->id());
    ++idCount;
    for (const char* name : e.actions) {
      InputAction* a = map->FindAction(name);
      ASSERT_NE(a, nullptr) << e.map << "/" << name;
      EXPECT_FALSE(a->bindings().empty()) << name;
      ids.insert(a->id());
      ++idCount;
      for (const InputBinding& b : a->bindings()) {
        ids.insert(b.id);
        ++idCount;
      }
    }
  }
  EXPECT_EQ(ids.size(), idCount);  // every id distinct
  EXPECT_EQ(asset->FindAction("throttle"), nullptr);  // names are exact
  EXPECT_EQ(asset->FindAction("Camera/Look Back"), asset->FindActionMap("Camera")->FindAction("Look Back"));

  // Loading again gives the same object with the same ids.
  EXPECT_EQ(Shipped(), asset);
}

TEST_F(InputTest, TheShippedBindingsDrive) {
  InputActionAsset* asset = Shipped();
  ASSERT_NE(asset, nullptr);
  // The asset is enabled before a device exists, so its bindings must also pick up devices added
  // later.
  asset->Enable();
  Keyboard& kb = input().AddDevice<Keyboard>();
  Gamepad& pad = input().AddDevice<Gamepad>();
  Mouse& mouse = input().AddDevice<Mouse>();
  HShifter& shifter = input().AddDevice<HShifter>();
  input().QueueValue(pad.rightTrigger(), 0.8f);
  input().Press(kb[Key::A]);
  input().QueueDelta(mouse.delta(), Vector2(3.0f, -2.0f));
  input().Press(shifter.gate(3));
  // Attached before the frame, because callbacks fire while the frame processes the queued press.
  CallbackLog gear;
  gear.Attach(*asset->FindAction("Vehicle/Gear_3"));
  rt().Frame();
  EXPECT_EQ(asset->FindAction("Vehicle/Throttle")->ReadValue<float>(), 0.8f);
  // A is the only steering key held, so the axis goes fully to its negative side, -1.
  EXPECT_EQ(asset->FindAction("Vehicle/Steering")->ReadValue<float>(), -1.0f);
  InputAction* orbit = asset->FindAction("Camera/MouseInput");
  EXPECT_EQ(orbit->ReadValue<Vector2>(), Vector2(3.0f, -2.0f));
  // The delta was queued on the mouse, whose device kind is Pointer.
  EXPECT_EQ(orbit->activeControl()->device().kind(), InputDeviceKind::Pointer);
  EXPECT_EQ(gear.lines, (std::vector<std::string>{"started /HShifter/gear3", "performed /HShifter/gear3"}));
  asset->Disable();
  EXPECT_FALSE(asset->enabled());
}

// Records gate presses and releases as "<action> performed <device kind>".
struct GateLog {
  std::vector<std::string> lines;
  void Performed(const InputAction::CallbackContext& c) { Add(c, "performed"); }
  void Canceled(const InputAction::CallbackContext& c) { Add(c, "released"); }
  void Add(const InputAction::CallbackContext& c, const char* what) {
    // The device kind at the end shows which control drove the change: the shifter gives "Gear_2
    // performed Other", a key gives "Gear_3 performed Keyboard".
    lines.push_back(c.action().name() + " " + what + " " + std::string(DeviceKindName(c.control()->device().kind())));
  }
};

TEST_F(InputTest, GateChangesArriveInTheOrderTheShifterSentThem) {
  InputActionAsset* asset = Shipped();
  ASSERT_NE(asset, nullptr);
  GateLog log;
  // Both actions write to one log, which is what makes the order between different actions
  // visible.
  for (const char* name : {"Vehicle/Gear_2", "Vehicle/Gear_3"}) {
    InputAction* a = asset->FindAction(name);
    a->performed.Subscribe(&log, &GateLog::Performed);
    a->canceled.Subscribe(&log, &GateLog::Canceled);
  }
  asset->Enable();
  HShifter& shifter = input().AddDevice<HShifter>();
  Keyboard& kb = input().AddDevice<Keyboard>();
  input().Press(shifter.gate(2));
  rt().Frame();
  // Gate 3 engaged before gate 2's release arrives, within one frame.
  input().Press(shifter.gate(3));
  // The release is queued after the press, so "Gear_3 performed" must be logged ahead of "Gear_2
  // released" although both fall in the same frame.
  input().Release(shifter.gate(2));
  rt().Frame();
  // While the gate holds the action, a key of the same action adds nothing.
  input().Press(kb[Key::Digit3]);
  rt().Frame();
  input().Release(kb[Key::Digit3]);
  // The key is let go while the gate still holds the action, so only the gate's release ends it
  // and one "released" entry appears.
  input().Release(shifter.gate(3));
  rt().Frame();
  // Nothing holds Gear_3 now, so the same key that was ignored before performs the action.
  input().Press(kb[Key::Digit3]);
  rt().Frame();
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Gear_2 performed Other", "Gear_3 performed Other",
                                                 "Gear_2 released Other", "Gear_3 released Other",
                                                 "Gear_3 performed Keyboard"}));
}

TEST_F(InputTest, FileFormatRoundTrip) {
  InputActionAsset* shipped = Shipped();
  ASSERT_NE(shipped, nullptr);
  // Set on the source before it is written out, so that the check on the copy can show that
  // overrides stay out of the text.
  shipped->FindAction("Vehicle/Throttle")->ApplyBindingOverride(0, "<Keyboard>/t");  // not part of the file
  InputActionAsset copy;
  ASSERT_TRUE(copy.LoadFromJsonText(shipped->ToJsonText()));
  EXPECT_EQ(copy.ToJsonText(), shipped->ToJsonText());
  EXPECT_FALSE(copy.FindAction("Vehicle/Throttle")->bindings()[0].overridePath.has_value());
  const InputAction* steer = copy.FindAction("Vehicle/Steering");
  // Three is the least an axis composite needs: the composite entry itself followed by its two
  // parts.
  ASSERT_GE(steer->bindings().size(), 3u);
  EXPECT_TRUE(steer->bindings()[0].isComposite);
  EXPECT_TRUE(steer->bindings()[1].isPartOfComposite);
  EXPECT_EQ(steer->bindings()[1].name, "negative");
  // Back pointers must lead to the copy, not to the asset that the text came from.
  EXPECT_EQ(copy.FindActionMap("Vehicle")->asset(), &copy);
  EXPECT_EQ(steer->actionMap(), copy.FindActionMap("Vehicle"));

  // A runtime copy keeps ids and overrides but none of the state.
  shipped->Enable();
  // Cloned while the source is enabled and carries the override, so the checks can tell what is
  // copied from what starts afresh.
  InputActionAsset* clone = InstantiateAsset(*shipped);
  ASSERT_NE(clone, nullptr);
  EXPECT_FALSE(clone->enabled());
  EXPECT_EQ(clone->FindAction("Vehicle/Throttle")->bindings()[0].overridePath, "<Keyboard>/t");
  EXPECT_EQ(clone->FindAction("Vehicle/Throttle")->id(), shipped->FindAction("Vehicle/Throttle")->id());
  EXPECT_EQ(clone->FindAction("Vehicle/Throttle")->actionMap()->asset(), clone);
}

TEST_F(InputTest, BadFieldsAreReported) {
  // Holds five faults: a map id that is no guid, an unknown action type, a binding that reuses its
  // action's id, a second action A and a second map M.
  const char* text = R"({"maps": [
    {"name": "M", "id": "not-a-guid", "actions": [
      {"name": "A", "id": "11111111-1111-4111-8111-111111111111", "type": "Toggle",
       "bindings": [{"id": "11111111-1111-4111-8111-111111111111", "path": "<Keyboard>/a"}]},
      {"name": "A", "id": "22222222-2222-4222-8222-222222222222"}]},
    {"name": "M"}]})";
  InputActionAsset asset;
  const JsonResult result = asset.LoadFromJsonText(text);
  // A failed result does not mean an empty asset. Parsing carries on past each fault and gathers
  // the messages into one text, and the usable parts remain.
  EXPECT_FALSE(result);
  for (const char* fragment : {"map 'M': no valid id", "action type 'Toggle'", "is used twice; a new one is made",
                               "action name 'M/A' is used twice", "map name 'M' is used twice"})
    EXPECT_NE(result.message.find(fragment), std::string::npos) << fragment << "\n" << result.message;
  // The second M is dropped rather than merged or renamed.
  ASSERT_EQ(asset.actionMaps().size(), 1u);
  const InputAction* a = asset.FindAction("M/A");
  ASSERT_NE(a, nullptr);
  // The unknown type "Toggle" falls back to Value. The A that is kept is the first one, since only
  // that one has a binding to read below.
  EXPECT_EQ(a->type(), InputActionType::Value);
  EXPECT_NE(a->bindings()[0].id, a->id());
  // The unreadable map id is replaced by a fresh one, so the map still has an identity.
  EXPECT_FALSE(asset.actionMaps()[0]->id().isEmpty());
}

}  // namespace
