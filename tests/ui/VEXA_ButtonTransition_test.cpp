// The canvas-wide button transitions, the text highlighter and the page
// fader, driven through the event system at 60 frames per second of
// unscaled time.
#include <gtest/gtest.h>

#include <vector>

#include "vexa/drivers/mobile/VEXA_UIController.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/ui.h"
#include "tests/support/runtime_fixture.h"
#include "vexa/ui/VEXA_UI_ButtonTextHighlighter.h"
#include "vexa/ui/VEXA_UI_ButtonTransition.h"
#include "vexa/ui/VEXA_UI_PageFader.h"

namespace {

using namespace QuorvaneGames;
using platform::Color;
using platform::GameObject;
using platform::Vector2;

// The middle of the 1280 x 720 screen set by the fixture, where a control with no offset is
// centred.
constexpr Vector2 kCentre{640.0f, 360.0f};
constexpr int kLeft = platform::EventSystem::kMouseLeftId;

// Gives each test a screen of known size, an event system and an empty canvas. Tests build their
// controls first, then add the transition owner, send pointer events and step frames by hand.
class ButtonTransitionTest : public platform_test::RuntimeTest {
 protected:
  ButtonTransitionTest() {
    platform::Screen::SetSize(1280, 720);
    events = GameObject::Create("EventSystem")->AddComponent<platform::EventSystem>();
    canvas = GameObject::Create("Canvas")->AddComponent<platform::Canvas>();
    rt().Frame();  // the first frame behind, so every later one is 1/60 s
  }
  // Runs even when a failed ASSERT leaves a test early, so a stopped time scale is put back in
  // that case too.
  ~ButtonTransitionTest() override { platform::Time::SetTimeScale(1.0f); }

  // The 0.5 pairs anchor the rect by its centre to its parent's centre, so an offset of {-300, 0}
  // on the canvas puts the centre at x = 340.
  GameObject* Rect(GameObject& parent, const char* name, Vector2 position, Vector2 size) {
    GameObject* object = GameObject::Create(name, &parent.transform());
    object->AddComponent<platform::RectTransform>()->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position,
                                                               size);
    return object;
  }
  // A button with a face image and a label of that colour.
  template <class T = platform::Button>
  T* Control(GameObject& parent, const char* name, Vector2 position = {}, Color label = {0.2f, 0.2f, 0.2f, 1.0f}) {
    // Without an offset this covers x 560 to 720 and y 330 to 390, so kCentre hits it and {5, 5}
    // misses it.
    GameObject* object = Rect(parent, name, position, {160.0f, 60.0f});
    auto* face = object->AddComponent<platform::Image>();
    auto* control = object->AddComponent<T>();
    control->targetGraphic = face;
    GameObject* text = Rect(*object, "Label", {}, {140.0f, 40.0f});
    text->AddComponent<platform::RichText>()->color = label;
    return control;
  }
  static VEXA_UI_ButtonTransitionHandler* HandlerOf(const platform::Component* control) {
    return control->gameObject().GetComponent<VEXA_UI_ButtonTransitionHandler>();
  }
  static float Scale(const platform::Component* control) { return control->transform().localScale().x; }
  // Finds the rich label through its Text base type. Control adds it as the first child, so text
  // added later does not take its place.
  static platform::Text* LabelOf(const platform::Component* control) {
    return control->gameObject().GetComponentInChildren<platform::Text>(true);
  }
  // Adding the owner scans the controls that exist at that moment, so call this after building
  // them; later changes to what is included need Refresh.
  VEXA_UI_ButtonTransition* AddTransition() {
    return canvas->gameObject().AddComponent<VEXA_UI_ButtonTransition>();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt().Frame();
  }

  platform::EventSystem* events;
  platform::Canvas* canvas;
};

// Six frames are 0.1 s and must still fall short of 1.02; the seventh, at about 0.117 s, must land
// on it. The exact comparison requires the last step to set the target itself, not a value close
// to it.
TEST_F(ButtonTransitionTest, AHoveredButtonReachesItsHoverScaleOnTheSeventhFrameAlsoWithTheGameStopped) {
  // The second pass stops game time, so the transition can finish only if it runs on unscaled
  // time.
  for (const float timeScale : {1.0f, 0.0f}) {
    SCOPED_TRACE(timeScale);
    platform::Time::SetTimeScale(timeScale);
    auto* button = Control(canvas->gameObject(), "Play");
    VEXA_UI_ButtonTransition* owner = AddTransition();
    ASSERT_NE(HandlerOf(button), nullptr);
    EXPECT_TRUE(HandlerOf(button)->hiddenInInspector());  // made by code, not authored
    EXPECT_EQ(owner->activeHandlerCount(), 0u);
    events->PointerMove(kLeft, kCentre);
    EXPECT_TRUE(HandlerOf(button)->hovering);
    Frames(6);
    EXPECT_GT(Scale(button), 1.0f);
    EXPECT_LT(Scale(button), 1.02f);
    Frames(1);
    EXPECT_EQ(Scale(button), 1.02f);
    EXPECT_EQ(owner->activeHandlerCount(), 0u);  // settled: no longer ticked
    // Moving the pointer away ends the hover, so the next pass begins with a new pointer entry on
    // its own button.
    events->PointerMove(kLeft, {5.0f, 5.0f});
    // The owner sits on the canvas object, so this removes the canvas with its button, and the
    // member must then be pointed at a new one.
    DestroyImmediate(&owner->gameObject());
    canvas = GameObject::Create("Canvas")->AddComponent<platform::Canvas>();
  }
}

TEST_F(ButtonTransitionTest, WithNoDurationAStateChangeCompletesInOneFrame) {
  auto* button = Control(canvas->gameObject(), "Play");
  VEXA_UI_ButtonTransition* owner = AddTransition();
  // Set before the first state change, so hover and press both complete within a single frame.
  owner->duration = 0.0f;
  events->PointerMove(kLeft, kCentre);
  Frames(1);
  EXPECT_EQ(Scale(button), 1.02f);
  // The label is brightened in the same frame (Brightness mode, 1.3).
  EXPECT_NEAR(LabelOf(button)->color.r, 0.26f, 1e-6f);
  events->PointerDown(kLeft, kCentre);
  Frames(1);
  EXPECT_EQ(Scale(button), 0.97f);
  // 0.15 is 0.75 of the authored 0.2. The press tint starts from the base colour; applied to the
  // hovered 0.26 it would give 0.195.
  EXPECT_NEAR(LabelOf(button)->color.r, 0.15f, 1e-6f);
  EXPECT_EQ(owner->activeHandlerCount(), 0u);
}

TEST_F(ButtonTransitionTest, AControlThatTurnsNonInteractableWhileHoveredDropsToScaleOneAndDimsItsLabels) {
  auto* button = Control(canvas->gameObject(), "Save");
  VEXA_UI_ButtonTransition* owner = AddTransition();
  owner->disabledLabelAlpha = 0.6f;
  events->PointerMove(kLeft, kCentre);
  Frames(10);
  ASSERT_EQ(Scale(button), 1.02f);
  // A plain field write raises no pointer event, so the change has to be noticed during the
  // following frames, although the hover has already settled.
  button->interactable = false;
  Frames(20);
  EXPECT_EQ(Scale(button), 1.0f);
  // The pointer has not moved; losing interactability alone must clear the hover.
  EXPECT_FALSE(HandlerOf(button)->hovering);
  const Color label = LabelOf(button)->color;
  EXPECT_FLOAT_EQ(label.a, 0.6f);
  // Red is back at its authored value, so the hover brightening is gone and the dimming touches
  // alpha alone.
  EXPECT_FLOAT_EQ(label.r, 0.2f);
  // Interactable again: the label gets its alpha back.
  button->interactable = true;
  Frames(20);
  EXPECT_FLOAT_EQ(LabelOf(button)->color.a, 1.0f);
}

TEST_F(ButtonTransitionTest, APressedLabelBlendsTowardThePressColour) {
  auto* button = Control(canvas->gameObject(), "Exit");
  VEXA_UI_ButtonTransition* owner = AddTransition();
  owner->labelTintMode = VEXA_UI_ButtonTransition::LabelTintMode::BlendToColor;
  events->PointerDown(kLeft, kCentre);
  // Half a second, far longer than the seven frames a default transition takes, so the settled
  // colour is compared.
  Frames(30);
  const Color label = LabelOf(button)->color;
  EXPECT_NEAR(label.r, 0.68f, 1e-4f);
  EXPECT_NEAR(label.g, 0.5036f, 1e-4f);
  EXPECT_NEAR(label.b, 0.2162f, 1e-4f);
  EXPECT_FLOAT_EQ(label.a, 1.0f);  // the accent's alpha is not taken
  // Released while still over it: the hover accent (white, half way).
  events->PointerUp(kLeft, kCentre);
  Frames(30);
  // Half way from the authored 0.2 to white is 0.2 + 0.5 * 0.8 = 0.6. Blending on from the pressed
  // 0.68 would settle at 0.84 instead.
  EXPECT_NEAR(LabelOf(button)->color.r, 0.6f, 1e-4f);
}

TEST_F(ButtonTransitionTest, ARightClickNeitherPressesNorDeselectsALeftClickDeselects) {
  auto* button = Control(canvas->gameObject(), "Speed");
  AddTransition();
  VEXA_UI_ButtonTransitionHandler* handler = HandlerOf(button);
  // Selected from code so that the right click has a selection it could wrongly clear.
  events->SetSelectedGameObject(&button->gameObject());
  EXPECT_TRUE(handler->selected);
  events->PointerDown(platform::EventSystem::kMouseRightId, kCentre);
  EXPECT_FALSE(handler->pressing);
  events->PointerUp(platform::EventSystem::kMouseRightId, kCentre);
  EXPECT_EQ(events->currentSelectedGameObject(), &button->gameObject());
  EXPECT_TRUE(handler->selected);
  // A left click selects it while pressed and the click clears the selection.
  events->PointerDown(kLeft, kCentre);
  EXPECT_TRUE(handler->pressing);
  events->PointerUp(kLeft, kCentre);
  EXPECT_FALSE(handler->pressing);
  // The click drops the selection, while the hover stays because the pointer is still over the
  // button.
  EXPECT_EQ(events->currentSelectedGameObject(), nullptr);
  EXPECT_FALSE(handler->selected);
  EXPECT_TRUE(handler->hovering);
}

TEST_F(ButtonTransitionTest, OnlyTargetedControlsGetAHandler) {
  GameObject& root = canvas->gameObject();
  auto* plain = Control(root, "Plain", {-300.0f, 0.0f});
  auto* none = Control(root, "None", {-100.0f, 0.0f});
  // This and the two extra components below are exclusion marks, placed before the owner is added
  // because its scan reads them then.
  none->transition = platform::Selectable::Transition::None;
  auto* touch = Control(root, "Throttle", {100.0f, 0.0f});
  touch->gameObject().AddComponent<VEXA_UIController>();
  auto* highlighted = Control(root, "Highlighted", {300.0f, 0.0f});
  highlighted->gameObject().AddComponent<VEXA_UI_ButtonTextHighlighter>();
  auto* toggle = Control<platform::Toggle>(root, "Toggle", {0.0f, 200.0f});
  auto* slider = Control<platform::Slider>(root, "Slider", {0.0f, -200.0f});
  GameObject* hidden = Rect(root, "Hidden Page", {}, {10.0f, 10.0f});
  auto* inactive = Control(*hidden, "Inactive");
  // Switched off after its button was built, so the button is inactive through its parent and not
  // by its own setting.
  hidden->SetActive(false);

  VEXA_UI_ButtonTransition* owner = AddTransition();
  EXPECT_NE(HandlerOf(plain), nullptr);
  EXPECT_EQ(HandlerOf(none), nullptr);
  EXPECT_EQ(HandlerOf(touch), nullptr);
  EXPECT_EQ(HandlerOf(highlighted), nullptr);
  EXPECT_NE(HandlerOf(toggle), nullptr);
  EXPECT_EQ(HandlerOf(slider), nullptr);  // other selectables are off by default
  EXPECT_NE(HandlerOf(inactive), nullptr);  // inactive controls are scanned too
  owner->includeOtherSelectables = true;
  // Scans again with the changed flag; the controls that already have handlers keep them without
  // being counted twice.
  owner->Refresh();
  EXPECT_NE(HandlerOf(slider), nullptr);
  // Plain, Toggle, Inactive and now Slider.
  EXPECT_EQ(owner->handlerCount(), 4u);
  // A second owner skips controls that already have a handler.
  auto* second = Rect(root, "Second", {}, {10.0f, 10.0f})->AddComponent<VEXA_UI_ButtonTransition>();
  EXPECT_EQ(second->handlerCount(), 0u);
}

TEST_F(ButtonTransitionTest, LabelsOfANestedControlAreTintedOnlyByItsOwnHandler) {
  auto* outer = Control(canvas->gameObject(), "Outer", {}, {0.5f, 0.5f, 0.5f, 1.0f});
  // Enlarged to x 340 to 940 and y 210 to 510 so it surrounds the inner button and still leaves
  // free area to hover.
  outer->GetComponent<platform::RectTransform>()->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {},
                                                            {600.0f, 300.0f});
  auto* inner = Control(outer->gameObject(), "Inner", {200.0f, 0.0f}, {0.4f, 0.4f, 0.4f, 1.0f});
  // A legacy label of the outer control, and a face label that is its target graphic.
  GameObject* legacy = Rect(outer->gameObject(), "Legacy", {-200.0f, 0.0f}, {60.0f, 30.0f});
  legacy->AddComponent<platform::Text>()->color = {0.5f, 0.5f, 0.5f, 1.0f};
  AddTransition();
  VEXA_UI_ButtonTransitionHandler* outerHandler = HandlerOf(outer);
  VEXA_UI_ButtonTransitionHandler* innerHandler = HandlerOf(inner);
  // Its own label and the legacy one. The inner button comes between them in child order, and its
  // label must be skipped.
  ASSERT_EQ(outerHandler->labels.size(), 2u);
  EXPECT_EQ(outerHandler->labels[0].get(), LabelOf(outer));
  EXPECT_EQ(outerHandler->labels[1].get(), legacy->GetComponent<platform::Text>());
  ASSERT_EQ(innerHandler->labels.size(), 1u);
  EXPECT_EQ(innerHandler->labels[0].get(), LabelOf(inner));
  EXPECT_FALSE(outerHandler->IsOwnLabel(LabelOf(inner)));

  // Hovering the outer control alone brightens only its labels.
  events->PointerMove(kLeft, kCentre + Vector2(-100.0f, 100.0f));
  // The pointer is at (540, 460), inside the outer button but outside the inner one, which covers
  // x 760 to 920 and y 330 to 390.
  Frames(30);
  // 0.5 * 1.3 = 0.65; the inner label would show 0.52 if it were tinted as well.
  EXPECT_NEAR(LabelOf(outer)->color.r, 0.65f, 1e-5f);
  EXPECT_FLOAT_EQ(LabelOf(inner)->color.r, 0.4f);
}

TEST_F(ButtonTransitionTest, ACanvasOfSettledControlsTicksNoHandler) {
  // The rows are 25 apart but 160 wide, so neighbours overlap; their centres run from x = 140 to
  // 1115 at y = 60.
  for (int i = 0; i < 40; ++i)
    Control(canvas->gameObject(), "Row", {-500.0f + 25.0f * static_cast<float>(i), -300.0f});
  VEXA_UI_ButtonTransition* owner = AddTransition();
  EXPECT_EQ(owner->handlerCount(), 40u);
  Frames(5);
  EXPECT_EQ(owner->activeHandlerCount(), 0u);
  // A hovered one is ticked until it settles, then leaves the list again.
  events->PointerMove(kLeft, {140.0f, 60.0f});
  // The pointer is at the centre of row 0, which rows 1 to 3 also cover, so the check asks for at
  // least one moving handler without saying which.
  EXPECT_GE(owner->activeHandlerCount(), 1u);
  Frames(10);
  EXPECT_EQ(owner->activeHandlerCount(), 0u);
}

TEST_F(ButtonTransitionTest, DisablingTheOwnerSettlesMovingControlsAtTheirBase) {
  auto* button = Control(canvas->gameObject(), "Play");
  // Scaled before the owner is added, so 2 is the base that the hover factor multiplies.
  button->transform().SetLocalScale({2.0f, 2.0f, 1.0f});
  VEXA_UI_ButtonTransition* owner = AddTransition();
  events->PointerMove(kLeft, kCentre);
  // Two frames leave the hover unfinished, so the owner is disabled while the handler is still
  // active.
  Frames(2);
  EXPECT_GT(Scale(button), 2.0f);
  owner->SetEnabled(false);
  EXPECT_EQ(owner->activeHandlerCount(), 0u);
  // No frame runs after disabling, so the scale must be restored within the call. The whole vector
  // is compared to show that z stays at 1.
  EXPECT_EQ(button->transform().localScale(), platform::Vector3(2.0f, 2.0f, 1.0f));
  EXPECT_FLOAT_EQ(LabelOf(button)->color.r, 0.2f);
}

TEST_F(ButtonTransitionTest, TheHighlighterFadesItsTextOnHoverAndReplaysItsAnimation) {
  GameObject* object = Rect(canvas->gameObject(), "Menu Button", {}, {200.0f, 60.0f});
  object->AddComponent<platform::Image>();
  object->AddComponent<platform::Button>();
  auto* animator = object->AddComponent<platform::Animator>();
  // Created before the rich label, so a search that took the first text of either kind would pick
  // the wrong one.
  GameObject* legacy = Rect(*object, "Legacy", {}, {10.0f, 10.0f});
  legacy->AddComponent<platform::Text>();  // not the rich label it looks for
  GameObject* label = Rect(*object, "Label", {}, {180.0f, 40.0f});
  auto* text = label->AddComponent<platform::RichText>();
  text->color = {1.0f, 1.0f, 1.0f, 1.0f};
  auto* highlighter = object->AddComponent<VEXA_UI_ButtonTextHighlighter>();
  EXPECT_EQ(highlighter->text.get(), text);
  platform::Time::SetTimeScale(0.0f);  // on unscaled time
  events->PointerMove(kLeft, kCentre);
  // Checked before a frame has run: the animation starts in the pointer event itself.
  EXPECT_EQ(animator->playCount(), 1u);
  Frames(1);  // 1/6 of the way at speed 10
  EXPECT_NEAR(text->color.r, 1.0f - 1.0f / 6.0f, 1e-5f);
  Frames(60);
  // Fades are checked against bounds, unlike the disable below, which must restore the exact
  // colour.
  EXPECT_LT(text->color.r, 0.01f);
  events->PointerMove(kLeft, {5.0f, 5.0f});
  Frames(60);
  EXPECT_GT(text->color.r, 0.99f);
  // Disabling puts the default colour back at once.
  events->PointerMove(kLeft, kCentre);
  Frames(3);
  // Three frames into a fade with the pointer still over the button, disabling must end both the
  // fade and the hover without another frame.
  highlighter->SetEnabled(false);
  EXPECT_EQ(text->color, Color(1.0f, 1.0f, 1.0f, 1.0f));
  EXPECT_FALSE(highlighter->hovering);
}

// Reuses the canvas and frame stepping for pages, whose fades are timed in twelfths: the default
// 0.2 s is 12 frames.
class PageFaderTest : public ButtonTransitionTest {
 protected:
  // A page with a canvas group at that alpha and a fader, active.
  VEXA_UI_PageFader* Page(GameObject& parent, float alpha) {
    GameObject* page = Rect(parent, "Page", {}, {400.0f, 400.0f});
    // The alpha is set before the fader is added, because the fader wakes at once, stores this
    // value as its target and sets the group to 0.
    page->AddComponent<platform::CanvasGroup>()->alpha = alpha;
    return page->AddComponent<VEXA_UI_PageFader>();
  }
  static float Alpha(const VEXA_UI_PageFader* fader) { return fader->canvasGroup->alpha; }
};

TEST_F(PageFaderTest, AnEnabledPageFadesFromZeroToItsAuthoredAlphaOverItsDurationAlsoWithTheGameStopped) {
  for (const float timeScale : {1.0f, 0.0f}) {
    SCOPED_TRACE(timeScale);
    platform::Time::SetTimeScale(timeScale);
    VEXA_UI_PageFader* fader = Page(canvas->gameObject(), 0.8f);
    EXPECT_FLOAT_EQ(fader->defAlpha, 0.8f);
    EXPECT_EQ(Alpha(fader), 0.0f);
    Frames(6);  // 0.1 s: half way
    EXPECT_NEAR(Alpha(fader), 0.4f, 1e-4f);
    // Eleven of twelve frames give about 0.73, so the fade must not finish early.
    Frames(5);
    EXPECT_LT(Alpha(fader), 0.8f);
    Frames(1);  // 0.2 s
    EXPECT_FLOAT_EQ(Alpha(fader), 0.8f);
    EXPECT_EQ(fader->fading(), VEXA_UI_PageFader::Fade::None);
    // Shown again later: again from 0, to the alpha it first woke with.
    fader->gameObject().SetActive(false);
    fader->gameObject().SetActive(true);
    EXPECT_EQ(Alpha(fader), 0.0f);
    Frames(12);
    EXPECT_FLOAT_EQ(Alpha(fader), 0.8f);
    DestroyImmediate(&fader->gameObject());
  }
}

TEST_F(PageFaderTest, FadingOutEndsInactiveAndAnInactivePageIsDeactivatedAtOnce) {
  VEXA_UI_PageFader* fader = Page(canvas->gameObject(), 1.0f);
  // Lets the fade-in finish, so the fade-out starts from full alpha.
  Frames(12);
  fader->FadeOutAndDisable();
  Frames(6);
  // The page has to stay active during the fade; it is switched off when the twelfth frame brings
  // alpha to 0.
  EXPECT_TRUE(fader->gameObject().activeSelf());
  EXPECT_NEAR(Alpha(fader), 0.5f, 1e-4f);
  Frames(6);
  EXPECT_FALSE(fader->gameObject().activeSelf());
  EXPECT_EQ(Alpha(fader), 0.0f);

  // A page without a canvas group gets one at its first wake.
  GameObject* bare = Rect(canvas->gameObject(), "Bare Page", {}, {10.0f, 10.0f});
  VEXA_UI_PageFader* bareFader = bare->AddComponent<VEXA_UI_PageFader>();
  ASSERT_NE(bare->GetComponent<platform::CanvasGroup>(), nullptr);
  // The group the fader creates starts at alpha 1, which becomes the page's target.
  EXPECT_EQ(bareFader->defAlpha, 1.0f);
  EXPECT_EQ(Alpha(bareFader), 0.0f);

  // A page active itself but under an inactive parent goes at once.
  GameObject* hiddenParent = Rect(canvas->gameObject(), "Hidden", {}, {10.0f, 10.0f});
  VEXA_UI_PageFader* inner = Page(*hiddenParent, 1.0f);
  hiddenParent->SetActive(false);
  inner->FadeOutAndDisable();
  // No frame is stepped between the call and this check, and activeSelf looks at the page's own
  // flag, not at its hidden parent.
  EXPECT_FALSE(inner->gameObject().activeSelf());
}

TEST_F(PageFaderTest, APageEnabledAgainDuringAFadeOutFadesInFromZero) {
  VEXA_UI_PageFader* fader = Page(canvas->gameObject(), 1.0f);
  Frames(12);
  fader->FadeOutAndDisable();
  Frames(3);
  // Three of twelve frames: 1 - 3/12 = 0.75.
  EXPECT_NEAR(Alpha(fader), 0.75f, 1e-4f);
  // Switching off and on in the middle of the fade must drop the fade-out and start a new fade-in.
  fader->gameObject().SetActive(false);
  fader->gameObject().SetActive(true);
  EXPECT_EQ(Alpha(fader), 0.0f);
  EXPECT_EQ(fader->fading(), VEXA_UI_PageFader::Fade::In);
  // Thirty frames outlast the nine the old fade-out had left, so a leftover one would have hidden
  // the page by now.
  Frames(30);  // the old fade-out no longer runs: the page stays
  EXPECT_TRUE(fader->gameObject().activeSelf());
  // The target is still the alpha stored at the first wake, not the 0.75 the page had when it was
  // switched off.
  EXPECT_FLOAT_EQ(Alpha(fader), 1.0f);
}

}  // namespace
