#pragma once
// InputField: a single-line text field. It keeps its text, writes it into
// its label (inside a text viewport that clips it to its rectangle), shows
// its placeholder graphic exactly while the text is empty, and tints its
// target graphic as every control does. A pointer press on it focuses it
// (through the TextInputField on its object, which keeps typing from
// driving the car); a press elsewhere, Enter or keypad Enter ends the edit
// (the end-edit event once) and drops the selection. While focused it takes
// the keyboard's typed text of each frame (control characters and line
// breaks are left out), Backspace deletes the last character, and the label
// shows a caret bar after the text.

#include <string>
#include <string_view>

#include "vexa/platform/scene/event.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/ui/widgets.h"

namespace platform {

class TextInputField;

class InputField : public Selectable {
  PLATFORM_TYPE(InputField, Selectable, "platform.InputField", 0)

 public:
  InputField() = default;
  InputField(const InputField& other)
      : Selectable(other),
        textComponent(other.textComponent),
        placeholder(other.placeholder),
        textViewport(other.textViewport),
        text_(other.text_) {}

  Ref<Text> textComponent;          // the label it writes
  Ref<Graphic> placeholder;         // shown while the text is empty
  Ref<RectTransform> textViewport;  // clips the label to its rectangle (a mask is added on start)
  Event<const std::string&> onValueChanged;  // the text changed; listeners are run-time state
  Event<const std::string&> onEndEdit;       // an edit ended, with the text

  const std::string& text() const { return text_; }
  // Raises onValueChanged when the text changed. Control characters and
  // line breaks are left out.
  void SetText(std::string_view text);
  // The same without raising the change event.
  void SetTextWithoutNotify(std::string_view text);

  bool isFocused() const;
  // Selects the field and gives it the keyboard focus.
  void ActivateInputField();
  // Ends the edit: the focus goes, the end-edit event fires (once per
  // edit) and the selection is dropped.
  void DeactivateInputField();

  void OnPointerDown(PointerEventData& eventData) override;
  void OnDeselect(BaseEventData& eventData) override;

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  TextInputField& Focus();
  void Focus(bool focused);
  void EndEdit(bool dropSelection);
  // Appends the printable part of `typed`; true when anything was added.
  bool Append(std::string_view typed);
  // Writes the label and the placeholder from the text and the focus.
  void Show();

  std::string text_;
  std::string shown_;  // run-time scratch: the label's text with its caret
};

}  // namespace platform
