#pragma once
// The small action asset the rebinding-store fuzz target and its unit tests
// load stored overrides into: two actions, three bindings with fixed ids.
#include <string_view>

namespace rebind_store_fixture {

inline constexpr std::string_view kThrottleKey = "11111111-1111-4111-8111-111111111111";
inline constexpr std::string_view kThrottlePad = "22222222-2222-4222-8222-222222222222";
inline constexpr std::string_view kBrakeKey = "33333333-3333-4333-8333-333333333333";

inline constexpr std::string_view kAssetFields = R"({"maps": [{"name": "Vehicle", "id": "aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa",
  "actions": [
    {"name": "Throttle", "id": "bbbbbbbb-bbbb-4bbb-8bbb-bbbbbbbbbbbb", "type": "Value", "bindings": [
      {"id": "11111111-1111-4111-8111-111111111111", "path": "<Keyboard>/w"},
      {"id": "22222222-2222-4222-8222-222222222222", "path": "<Gamepad>/rightTrigger"}]},
    {"name": "Brake", "id": "cccccccc-cccc-4ccc-8ccc-cccccccccccc", "type": "Value", "bindings": [
      {"id": "33333333-3333-4333-8333-333333333333", "path": "<Keyboard>/s"}]}]}]})";

}  // namespace rebind_store_fixture
