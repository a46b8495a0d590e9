// The single-line input field, headless: focus by a press, typed text from
// the simulated keyboard, Backspace, the placeholder, the events and the
// ways an edit ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexa/platform/input/input.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/ui.h"
#include "tests/platform/ui_input_field_fixture.h"

namespace {

using namespace platform;
using platform_test::InputFieldTest;

TEST_F(InputFieldTest, APressFocusesTypingFillsItAndBackspaceDeletes) {
  EXPECT_FALSE(field->isFocused());
  Click(kFieldCentre);
  ASSERT_TRUE(field->isFocused());
  EXPECT_TRUE(EventSystem::IsTypingInTextField());
  Type("abc");
  EXPECT_EQ(field->text(), "abc");
  EXPECT_EQ(label->text, "abc|");  // the caret at the end while focused
  EXPECT_FALSE(placeholder->enabled());
  Tap(Key::Backspace);
  EXPECT_EQ(field->text(), "ab");
  // Three characters typed in one frame raise one change event, not three. Reading the log also
  // empties it for the checks below.
  EXPECT_EQ(Log(), (std::vector<std::string>{"changed abc", "changed ab"}));
  Click({20, 20});  // a press elsewhere ends the edit, once
  Click({30, 20});
  EXPECT_FALSE(field->isFocused());
  EXPECT_FALSE(EventSystem::IsTypingInTextField());
  EXPECT_EQ(label->text, "ab");
  EXPECT_EQ(Log(), (std::vector<std::string>{"end ab"}));
  Type("zz");  // unfocused: typing reaches it no more
  EXPECT_EQ(field->text(), "ab");
}

TEST_F(InputFieldTest, EnterOrKeypadEnterEndsTheEditAndDropsTheSelection) {
  // The second round starts from the field the first one left without focus, so it also shows that
  // a new edit can begin after Enter.
  for (Key enter : {Key::Enter, Key::NumpadEnter}) {
    SCOPED_TRACE(KeyControlName(enter));
    Click(kFieldCentre);
    ASSERT_TRUE(field->isFocused());
    Tap(enter);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(events->currentSelectedGameObject(), nullptr);
    // Nothing was typed, so the entry is the word and its space with an empty text behind it.
    EXPECT_EQ(Log(), (std::vector<std::string>{"end "}));
  }
}

TEST_F(InputFieldTest, ThePlaceholderShowsExactlyWhileTheTextIsEmpty) {
  EXPECT_TRUE(placeholder->enabled());
  // Setting the text from code raises the change event even without focus, hence the "changed x"
  // in the log below.
  field->SetText("x");
  EXPECT_FALSE(placeholder->enabled());
  Click(kFieldCentre);
  Tap(Key::Backspace);
  EXPECT_EQ(field->text(), "");
  EXPECT_TRUE(placeholder->enabled());  // also while focused
  Tap(Key::Backspace);                  // nothing left to delete: no change
  EXPECT_EQ(Log(), (std::vector<std::string>{"changed x", "changed "}));
}

TEST_F(InputFieldTest, SettingTheTextWithoutItsEventRaisesNothing) {
  // Only the event is skipped: both the stored text and the label are updated.
  field->SetTextWithoutNotify("quiet");
  EXPECT_EQ(field->text(), "quiet");
  EXPECT_EQ(label->text, "quiet");
  field->SetText("quiet");  // unchanged: no event either
  EXPECT_TRUE(Log().empty());
}

TEST_F(InputFieldTest, ControlCharactersAndLineBreaksAreLeftOutAndBackspaceTakesAWholeCharacter) {
  Click(kFieldCentre);
  // The line feed, carriage return, tab and delete character are dropped, while the last two bytes
  // form one UTF-8 character and stay.
  Type("a\nb\r\tc\x7F\xC3\xA9");
  EXPECT_EQ(field->text(), "abc\xC3\xA9");
  // One Backspace has to remove both bytes, as removing one would leave a broken sequence behind.
  Tap(Key::Backspace);
  EXPECT_EQ(field->text(), "abc");
  // The filter applies to text set from code as well as to typed text.
  field->SetText("x\ny");
  EXPECT_EQ(field->text(), "xy");
}

TEST_F(InputFieldTest, ANonInteractableFieldTakesNoFocus) {
  // The press is refused the focus, and without focus the typed text has nowhere to go.
  field->interactable = false;
  Click(kFieldCentre);
  EXPECT_FALSE(field->isFocused());
  Type("abc");
  EXPECT_EQ(field->text(), "");
}

TEST_F(InputFieldTest, TheTextViewportIsMaskedSoALongTextDrawsInsideIt) {
  Click(kFieldCentre);
  // Two hundred letters are far wider than the viewport's 190, so unclipped text would run out of
  // it.
  Type(std::string(200, 'W'));
  ScreenDrawList list;
  canvas->Draw(list);
  // The fixture adds no mask to the viewport, so this one has to come from the field's own setup.
  const Rect viewport = field->textViewport->gameObject().GetComponent<RectMask2D>()->canvasRect();
  // Guards the loop against passing with nothing checked, which would happen if no command were
  // clipped.
  bool any = false;
  for (const ScreenDrawList::Command& c : list.commands()) {
    if (!c.clipped) continue;
    any = true;
    EXPECT_LE(c.clip.xMax(), viewport.xMax() + 1e-3f);
    EXPECT_GE(c.clip.xMin(), viewport.xMin() - 1e-3f);
  }
  EXPECT_TRUE(any);
}

}  // namespace
