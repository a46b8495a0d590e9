// Fuzz target for the stored mobile control layout: arbitrary values (of any
// kind, huge, negative, infinite or no number) under the version key and the
// "_x" and "_y" keys of controls that exist and of names that do not are
// loaded into a small canvas of controls. Loading must not crash, and every
// control must end with finite anchors and anchored position, its pivot at a
// fraction inside its clamp range (at its middle when the control is larger
// than the room). A layout of another version must be gone after the load.
//
// Input: one byte choosing the version entry (none, the int of the next four
// bytes, 1, a float, a text), then records of six bytes: the name (a control
// or a stranger), the key's ending, the kind of value, and four bytes of
// value (a float's bits, an int, or text).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "vexa/drivers/mobile/VEXA_UIController.h"
#include "vexa/drivers/mobile/VEXA_UI_MobileLayoutManager.h"
#include "fuzz/fuzz_temp_folder.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/key_value_store.h"
#include "vexa/platform/ui/rect_transform.h"

namespace {

using Manager = QuorvaneGames::VEXA_UI_MobileLayoutManager;
using platform::Prefs;
using platform::RectTransform;
using platform::Vector2;

struct ControlSpec {
  const char* name;
  Vector2 position, size, pivot, scale;
};

// A 400 x 300 room: a plain button, a mirrored and stretched one with its
// pivot in a corner, one wider than the room, one whose name holds a quote.
constexpr ControlSpec kControls[] = {
    {"Throttle", {300, 80}, {100, 100}, {0.5f, 0.5f}, {1, 1}},
    {"Stick", {100, 200}, {50, 80}, {0.0f, 1.0f}, {-1.5f, 2.0f}},
    {"Bar", {200, 150}, {600, 40}, {0.5f, 0.5f}, {1, 1}},
    {"Nos'; --", {60, 60}, {30, 30}, {1.0f, 0.0f}, {1, 1}},
};
constexpr const char* kStrangers[] = {"Ghost", "", "Throttle_x"};
constexpr float kRoomWidth = 400, kRoomHeight = 300;

struct Harness {
  Harness() {
    platform::RuntimeOptions options;
    options.dataFolder = folder.path();
    options.freshDataFolder = false;
    runtime = std::make_unique<platform::Runtime>(options);
    platform::GameObject* root = platform::GameObject::Create("Room");
    RectTransform* room = root->AddComponent<RectTransform>();
    room->SetLayout({0, 0}, {0, 0}, {0, 0}, {0, 0}, {kRoomWidth, kRoomHeight});
    for (const ControlSpec& spec : kControls) {
      platform::GameObject* object = platform::GameObject::Create(spec.name, &root->transform());
      RectTransform* rect = object->AddComponent<RectTransform>();
      // The room's lower left corner is its local origin (pivot 0, 0).
      rect->SetLayout({0, 0}, {0, 0}, spec.pivot, spec.position, spec.size);
      rect->SetLocalScale({spec.scale.x, spec.scale.y, 1});
      object->AddComponent<QuorvaneGames::VEXA_UIController>();
    }
    platform::GameObject* editor = platform::GameObject::Create("Layout Editor");
    editor->SetActive(false);
    manager = editor->AddComponent<Manager>();
    manager->controlsContainer = room;
    editor->SetActive(true);
    if (manager->controls.size() != std::size(kControls)) std::abort();
  }
  fuzzing::TempFolder folder;
  std::unique_ptr<platform::Runtime> runtime;
  Manager* manager = nullptr;
};

void Check(bool condition) {
  if (!condition) std::abort();
}

bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The pivot's fraction on one axis lies in its clamp range, or at its middle.
void CheckAxis(float fraction, float extent, float pivot, float padding, float room) {
  const float lo = (extent * pivot + padding) / room;
  const float hi = 1.0f - (extent * (1.0f - pivot) + padding) / room;
  constexpr float kSlack = 1e-4f;
  if (lo > hi)
    Check(std::fabs(fraction - (lo + hi) * 0.5f) <= kSlack);
  else
    Check(fraction >= lo - kSlack && fraction <= hi + kSlack);
}

std::string Name(std::uint8_t selector) {
  const std::size_t n = std::size(kControls) + std::size(kStrangers);
  const std::size_t i = selector % n;
  return i < std::size(kControls) ? kControls[i].name : kStrangers[i - std::size(kControls)];
}

void Write(const std::string& key, std::uint8_t kind, const std::uint8_t (&bytes)[4]) {
  switch (kind % 3) {
    case 0: {
      float f;
      std::memcpy(&f, bytes, sizeof f);
      (void)Prefs::SetFloat(key, f);
      break;
    }
    case 1: {
      std::int32_t i;
      std::memcpy(&i, bytes, sizeof i);
      (void)Prefs::SetInt(key, i);
      break;
    }
    default:
      (void)Prefs::SetString(key, std::string(reinterpret_cast<const char*>(bytes), 4));
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  Manager& manager = *harness.manager;
  Check(Prefs::DeleteAll().ok());
  for (const Manager::ControlEntry& entry : manager.controls) Manager::Restore(*entry.rect, entry.factory);

  std::size_t at = 0;
  std::uint8_t bytes[4] = {};
  auto take = [&](std::uint8_t (&out)[4]) {
    for (std::uint8_t& b : out) b = at < size ? data[at++] : 0;
  };
  const std::uint8_t version = size > 0 ? data[at++] : 0;
  bool versionOne = false;
  switch (version % 5) {
    case 0:
      break;
    case 1: {
      take(bytes);
      std::int32_t v;
      std::memcpy(&v, bytes, sizeof v);
      versionOne = v == Manager::LayoutVersion;
      Check(Prefs::SetInt(Manager::versionKey, v).ok());
      break;
    }
    case 2:
      versionOne = true;
      Check(Prefs::SetInt(Manager::versionKey, Manager::LayoutVersion).ok());
      break;
    case 3:
      take(bytes);
      Write(std::string(Manager::versionKey), 0, bytes);
      break;
    default:
      take(bytes);
      Write(std::string(Manager::versionKey), 2, bytes);
      break;
  }
  while (at + 6 <= size) {
    const std::string name = Name(data[at]);
    const std::uint8_t ending = data[at + 1];
    const std::uint8_t kind = data[at + 2];
    at += 3;
    take(bytes);
    const char* suffix = ending % 3 == 0 ? "_x" : (ending % 3 == 1 ? "_y" : "_z");
    Write(std::string(Manager::prefPrefix) + name + suffix, kind, bytes);
  }
  const bool hadVersion = Prefs::HasKey(Manager::versionKey);

  manager.LoadLayout();

  if (hadVersion && !versionOne) {
    Check(!Prefs::HasKey(Manager::versionKey));
    for (const ControlSpec& spec : kControls) {
      Check(!Prefs::HasKey(std::string(Manager::prefPrefix) + spec.name + "_x"));
      Check(!Prefs::HasKey(std::string(Manager::prefPrefix) + spec.name + "_y"));
    }
  }
  for (std::size_t i = 0; i < manager.controls.size(); ++i) {
    const RectTransform& rect = *manager.controls[i].rect;
    const ControlSpec& spec = kControls[i];
    Check(Finite(rect.anchorMin()) && Finite(rect.anchorMax()) && Finite(rect.anchoredPosition()));
    const Vector2 n = manager.GetNormalized(&rect);
    CheckAxis(n.x, spec.size.x * std::fabs(spec.scale.x), spec.pivot.x, manager.edgePadding, kRoomWidth);
    CheckAxis(n.y, spec.size.y * std::fabs(spec.scale.y), spec.pivot.y, manager.edgePadding, kRoomHeight);
    Check(rect.rect().size() == spec.size);
  }
  return 0;
}
