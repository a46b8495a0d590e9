#pragma once
// The interface's event system, as far as input needs it now: the current
// event system, its selected object, and whether a text field has keyboard
// focus (so typing never drives the car or triggers a shortcut). The canvas
// interface builds on these.

#include "platform/scene/component.h"
#include "platform/scene/ref.h"

namespace platform {

class GameObject;

class EventSystem : public Behaviour {
  PLATFORM_TYPE(EventSystem, Behaviour, "platform.EventSystem", -1000)

 public:
  EventSystem() = default;
  EventSystem(const EventSystem& other) : Behaviour(other) {}

  // The event system enabled last that is still enabled; nullptr when none.
  static EventSystem* current();

  GameObject* currentSelectedGameObject() const { return selected_.get(); }
  void SetSelectedGameObject(GameObject* selected) { selected_ = selected; }

  // True when the current event system has a selected object that carries a
  // text field with keyboard focus. Allocates nothing.
  static bool IsTypingInTextField();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  Ref<GameObject> selected_;  // runtime state: a copy starts with no selection
};

// The focus part of a text-entry field; the interface's text fields derive
// from it and set the flag while they take keystrokes.
class TextInputField : public Behaviour {
  PLATFORM_TYPE(TextInputField, Behaviour, "platform.TextInputField", 0)

 public:
  TextInputField() = default;
  TextInputField(const TextInputField& other) : Behaviour(other) {}

  bool isFocused() const { return focused_; }
  void SetFocused(bool focused) { focused_ = focused; }

 protected:
  void OnDisable() override { focused_ = false; }

 private:
  bool focused_ = false;  // runtime state: a copy starts unfocused
};

}  // namespace platform
