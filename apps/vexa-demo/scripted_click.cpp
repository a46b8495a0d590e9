/*
 * Replays scripted input, such as clicks, scrolls, typed text and key taps, at set moments of
 * unscaled time. ParseClick turns a text into an entry, and BeginFrame, meant to be called once
 * per frame, walks all entries and performs those that are due. Keys and text go through the input
 * system's keyboard, while clicks and scrolls go to the event system at the centre of a canvas
 * object found by name. The done flag on an entry keeps it from running twice.
 */
#include "apps/vexa-demo/scripted_click.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/input/input.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/event_system.h"
#include "vexa/platform/ui/rect_transform.h"

namespace demo_app {

bool ParseClick(std::string_view text, ScriptedClick& click, ScriptedClick::Kind kind) {
  // Splits at the last '@', so the name may contain one itself: "a@b@3" is the name "a@b" at 3 s.
  // An empty name or an empty time is refused.
  const std::size_t at = text.rfind('@');
  if (at == std::string_view::npos || at == 0 || at + 1 >= text.size()) return false;
  const std::string_view number = text.substr(at + 1);
  double seconds = 0.0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), seconds);
  // The number has to reach the end of the text, so "2.5s" fails. The entry is written only after
  // all checks, and a refused text leaves it unchanged.
  if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(seconds) || seconds < 0.0)
    return false;
  click.name = std::string(text.substr(0, at));
  click.seconds = seconds;
  click.done = false;
  click.kind = kind;
  return true;
}

namespace {

// The first active object with a rectangle at that name or path of names:
// an object named after the path's first part, then the rest below it.
platform::RectTransform* FindRect(const std::string& name) {
  const std::size_t slash = name.find('/');
  // Without a slash the length is npos and this is the whole name. "Bar/Exit" looks for an object
  // named Bar and then for Exit below it.
  const std::string_view first = std::string_view(name).substr(0, slash);
  for (platform::RectTransform* rect : platform::FindObjectsOfType<platform::RectTransform>()) {
    if (rect->gameObject().name() != first) continue;
    platform::Transform& own = rect->transform();
    platform::Transform* target = slash == std::string::npos ? &own : own.Find(name.substr(slash + 1));
    // Goes on to the next match instead of giving up, so a hidden object does not mask an active
    // one of the same name.
    if (target == nullptr || !target->gameObject().activeInHierarchy()) continue;
    if (auto* found = target->gameObject().GetComponent<platform::RectTransform>()) return found;
  }
  return nullptr;
}

platform::Keyboard& ScriptedKeyboard() {
  platform::InputSystem& input = platform::InputSystem::Current();
  platform::Keyboard* keyboard = input.GetCurrent<platform::Keyboard>();
  // Adds a keyboard when none is present, so taps and typed text also work in a run without a real
  // device.
  return keyboard != nullptr ? *keyboard : input.AddDevice<platform::Keyboard>();
}

}  // namespace

void ScriptedClicks::BeginFrame() {
  const double now = static_cast<double>(platform::Time::unscaledTime());
  // Each entry is tested against its own time, so the list needs no order and several entries can
  // run in the same frame.
  for (ScriptedClick& click : clicks_) {
    if (click.done || now < click.seconds) continue;
    if (click.kind == ScriptedClick::Kind::Tap) {
      platform::InputControl* key = ScriptedKeyboard().TryGetChildControl(click.name);
      if (key == nullptr) {
        click.done = true;
        platform::Debug::LogWarning(fmt::format("Tap: the keyboard has no key '{}'", click.name));
      } else if (!click.pressed) {
        // A tap takes two frames. The entry stays open after the press, so the next call releases
        // the key, and code that polls the keyboard in between sees it held.
        platform::InputSystem::Current().Press(*key);
        click.pressed = true;
        platform::Debug::Log(fmt::format("Tap: '{}' after {:.2f} s", click.name, now));
      } else {
        platform::InputSystem::Current().Release(*key);
        click.done = true;
      }
      continue;
    }
    // Set before the attempt: a click whose target is missing logs a warning and is not tried
    // again.
    click.done = true;
    if (click.kind == ScriptedClick::Kind::Type) {
      platform::InputSystem::Current().QueueText(ScriptedKeyboard(), click.name);
      platform::Debug::Log(fmt::format("Type: '{}' after {:.2f} s", click.name, now));
      continue;
    }
    platform::EventSystem* events = platform::EventSystem::current();
    platform::RectTransform* rect = FindRect(click.name);
    if (events == nullptr || rect == nullptr) {
      platform::Debug::LogWarning(fmt::format("{}: no active canvas object '{}' to {} at {:.2f} s",
                                              click.kind == ScriptedClick::Kind::Scroll ? "Scroll" : "Click",
                                              click.name,
                                              click.kind == ScriptedClick::Kind::Scroll ? "scroll" : "click", now));
      continue;
    }
    platform::Vector3 corners[4];
    rect->GetWorldCorners(corners);
    // Corners 0 and 2 lie diagonally opposite, so their midpoint is the centre: (100, 20) and
    // (300, 80) give (200, 50).
    const platform::Vector2 centre((corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f);
    if (click.kind == ScriptedClick::Kind::Scroll) {
      // Moves the pointer there first, so that the scroll goes to what lies under the target's
      // centre.
      events->PointerMove(platform::EventSystem::kMousePointerId, centre);
      events->Scroll(platform::EventSystem::kMousePointerId, platform::Vector2(0.0f, -120.0f));  // a notch toward the user
      platform::Debug::Log(fmt::format("Scroll: '{}' at ({:.0f}, {:.0f}) after {:.2f} s", click.name,
                                       static_cast<double>(centre.x), static_cast<double>(centre.y), now));
      continue;
    }
    events->PointerDown(platform::EventSystem::kMousePointerId, centre);
    const platform::PointerEventData* pointer = events->FindPointer(platform::EventSystem::kMousePointerId);
    // Read between press and release, while the pointer's raycast belongs to this press. The log
    // can thus name a different object from the one asked for, such as one that covers it.
    const platform::GameObject* hit = pointer != nullptr ? pointer->pointerCurrentRaycast.gameObject.get() : nullptr;
    events->PointerUp(platform::EventSystem::kMousePointerId, centre);
    platform::Debug::Log(fmt::format("Click: '{}' at ({:.0f}, {:.0f}) after {:.2f} s, on '{}'", click.name,
                                     static_cast<double>(centre.x), static_cast<double>(centre.y), now,
                                     hit != nullptr ? hit->name() : std::string("nothing")));
  }
}

}  // namespace demo_app
