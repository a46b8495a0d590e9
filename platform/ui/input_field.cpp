/*
 * Keeps one line of text in text_ and mirrors it to the label: typing, Backspace and the setters
 * change the text and then call Show, which rewrites the label and toggles the placeholder. The
 * focus flag lives in the TextInputField on the same object, which the private Focus adds on
 * demand. Update applies each frame's keys while the field is focused, and an edit ends through
 * EndEdit, whose focus check lets the end event fire once per edit.
 */
#include "vexa/platform/ui/input_field.h"

#include "vexa/platform/input/devices.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/event_system.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/platform/ui/rect_mask.h"
#include "vexa/platform/ui/rect_transform.h"

namespace platform {

namespace {

constexpr std::string_view kCaret = "|";

// Bytes from 0x80 up pass, so multi-byte UTF-8 characters survive this byte-by-byte filter.
bool Printable(unsigned char c) { return c >= 0x20 && c != 0x7F; }

// Drops the last UTF-8 character of `s` (its lead byte and continuation bytes).
void PopCharacter(std::string& s) {
  // For "é" (C3 A9), A9 is a continuation byte and is dropped, then C3 is dropped and ends the
  // loop.
  while (!s.empty()) {
    const auto c = static_cast<unsigned char>(s.back());
    s.pop_back();
    if ((c & 0xC0) != 0x80) return;
  }
}

}  // namespace

bool InputField::Append(std::string_view typed) {
  const std::size_t before = text_.size();
  for (char c : typed)
    if (Printable(static_cast<unsigned char>(c))) text_.push_back(c);
  return text_.size() != before;
}

void InputField::SetText(std::string_view text) {
  // Compared after filtering, so a new text that differs only by control characters raises no
  // event.
  const std::string before = text_;
  SetTextWithoutNotify(text);
  if (text_ != before) onValueChanged.Invoke(text_);
}

void InputField::SetTextWithoutNotify(std::string_view text) {
  text_.clear();
  Append(text);
  Show();
}

TextInputField& InputField::Focus() {
  if (auto* field = gameObject().GetComponent<TextInputField>()) return *field;
  return *gameObject().AddComponent<TextInputField>();
}

void InputField::Focus(bool focused) {
  TextInputField& field = Focus();
  if (field.isFocused() == focused) return;
  field.SetFocused(focused);
  Show();
}

bool InputField::isFocused() const {
  const auto* field = gameObject().GetComponent<TextInputField>();
  return field != nullptr && field->isFocused();
}

void InputField::ActivateInputField() {
  if (!IsInteractable()) return;
  if (EventSystem* events = EventSystem::current()) events->SetSelectedGameObject(&gameObject());
  Focus(true);
}

void InputField::DeactivateInputField() { EndEdit(true); }

void InputField::EndEdit(bool dropSelection) {
  if (!isFocused()) return;
  // The focus goes before the selection: if clearing the selection leads back here through
  // OnDeselect, the check above returns and onEndEdit is not raised twice.
  Focus(false);
  if (dropSelection)
    if (EventSystem* events = EventSystem::current(); events != nullptr && events->currentSelectedGameObject() == &gameObject())
      events->SetSelectedGameObject(nullptr);
  onEndEdit.Invoke(text_);
}

void InputField::OnPointerDown(PointerEventData& eventData) {
  Selectable::OnPointerDown(eventData);
  if (eventData.button == PointerEventData::InputButton::Left && IsInteractable()) Focus(true);
}

void InputField::OnDeselect(BaseEventData& eventData) {
  Selectable::OnDeselect(eventData);
  // The selection is already going: ending the edit must not change it again.
  EndEdit(false);
}

void InputField::Start() {
  if (RectTransform* viewport = textViewport.get(); viewport != nullptr && viewport->gameObject().GetComponent<RectMask2D>() == nullptr)
    viewport->gameObject().AddComponent<RectMask2D>();
}

void InputField::OnEnable() {
  Selectable::OnEnable();
  Show();
}

void InputField::OnDisable() {
  if (isFocused()) EndEdit(true);
  Selectable::OnDisable();
}

void InputField::Update() {
  Selectable::Update();
  if (!isFocused()) return;
  if (!IsInteractable()) {
    EndEdit(true);
    return;
  }
  const Keyboard* keyboard = Keyboard::current();
  if (keyboard == nullptr) return;
  bool changed = Append(keyboard->text());
  // Runs after the append, so when both arrive in one frame Backspace removes the last character
  // just typed.
  if ((*keyboard)[Key::Backspace].wasPressedThisFrame() && !text_.empty()) {
    PopCharacter(text_);
    changed = true;
  }
  if (changed) {
    Show();
    onValueChanged.Invoke(text_);
  }
  // Comes last so that onEndEdit carries the characters typed in the same frame as Enter.
  if ((*keyboard)[Key::Enter].wasPressedThisFrame() || (*keyboard)[Key::NumpadEnter].wasPressedThisFrame()) EndEdit(true);
}

void InputField::Show() {
  if (Graphic* hint = placeholder.get(); hint != nullptr && hint->enabled() != text_.empty()) hint->SetEnabled(text_.empty());
  Text* label = textComponent.get();
  if (label == nullptr) return;
  shown_ = text_;
  if (isFocused()) shown_.append(kCaret);
  if (label->text != shown_) label->text = shown_;
}

}  // namespace platform
