/*
 * Builds the panel hierarchy in a live runtime and lets tests press its widgets and read back what
 * it shows. MakePanel or MakePanelWithCar has to run first, because the look-ups, clicks and row
 * queries dereference the pointers it fills. Widget paths start at the lab object, while the row
 * queries walk the lists held by the panel and the host. FreshRuntime replaces the runtime those
 * pointers came from, so the panel must be made again after it.
 */
#pragma once
// The feature lab panel on a 1920 x 1080 canvas of constant pixel size, with
// the host on the same object, and clicks through the event system at a
// widget's screen centre.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/featurelab/VEXA_FeatureLabUI.h"
#include "vexa/featurelab/VEXA_FeatureLabUIFactory.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/ui.h"
#include "tests/featurelab/featurelab_kit_fixture.h"
#include "tests/featurelab/featurelab_test_support.h"

namespace featurelab_test {

using platform::Button;
using platform::CanvasGroup;
using platform::GameObject;
using platform::RectTransform;
using platform::RichText;
using platform::Vector2;

class LabPanelTest : public FeatureLabTest {
 protected:
  LabPanelTest() { platform::Screen::SetSize(1920, 1080); }
  // The flag is static and outlives the runtime, so a test that leaves photo mode on would pass it
  // to the next one.
  ~LabPanelTest() override { VEXA_PhotoMode::IsActive = false; }

  // Starts over in a new runtime, set up as the fixture sets up its first one.
  void FreshRuntime() {
    // The old runtime is destroyed first; assigning the new one directly would construct it while
    // the old one still exists.
    runtime_.reset();
    runtime_ = std::make_unique<platform::Runtime>();
    platform::Time::SetFixedDeltaTime(0.02f);
    platform::Time::SetCaptureDeltaTime(0.02f);
    platform::Screen::SetSize(1920, 1080);
    settings = VEXA_RuntimeSettings::VEXASettingsInstance();
    settings->overrideBehavior = false;
    VEXA_SceneManager::Instance();
  }

  // A constant-pixel-size canvas holding the host and the panel, started.
  VEXA_FeatureLabUI* MakePanel(bool withEventSystem = true) {
    GameObject* canvasObject = GameObject::Create("Canvas");
    canvas = canvasObject->AddComponent<platform::Canvas>();
    canvasObject->AddComponent<platform::CanvasScaler>();
    if (withEventSystem) {
      GameObject* eventObject = GameObject::Create("SceneEvents");
      eventObject->AddComponent<platform::EventSystem>();
    }
    labObject = GameObject::Create("VEXA_FeatureLab", &canvasObject->transform());
    QuorvaneGames::VEXA_FeatureLabUIFactory::Fill(*labObject->AddComponent<RectTransform>());
    host = labObject->AddComponent<VEXA_FeatureLab>();
    ui = labObject->AddComponent<VEXA_FeatureLabUI>();
    Steps(1);
    return ui;
  }
  // A player car with captured defaults, then the panel.
  VEXA_FeatureLabUI* MakePanelWithCar() {
    car = SpawnPlayer();
    MakePanel();
    // SpawnPlayer's own frames ran before the host existed, so the host needs these to capture the
    // car's defaults.
    Steps(4);
    return ui;
  }

  GameObject* Obj(const std::string& path) const {
    platform::Transform* found = labObject->transform().Find(path);
    // A missing path records a failure and yields nullptr, which Get hands on. Readers such as
    // Count and ScreenRect dereference at once, so their path must exist.
    EXPECT_NE(found, nullptr) << path;
    return found != nullptr ? &found->gameObject() : nullptr;
  }
  template <class T>
  T* Get(const std::string& path) const {
    GameObject* object = Obj(path);
    return object != nullptr ? object->GetComponent<T>() : nullptr;
  }
  // The rectangle's screen corners (lower left, upper right).
  std::pair<Vector2, Vector2> ScreenRect(const std::string& path) const {
    // Layout is brought up to date first, so the corners reflect changes made since the last
    // frame.
    canvas->UpdateLayout();
    platform::Vector3 corners[4];
    Get<RectTransform>(path)->GetWorldCorners(corners);
    return {{corners[0].x, corners[0].y}, {corners[2].x, corners[2].y}};
  }
  void ClickAt(Vector2 at) {
    platform::EventSystem* events = platform::EventSystem::current();
    // A fatal assertion leaves only this function; the calling test carries on.
    ASSERT_NE(events, nullptr);
    events->PointerMove(platform::EventSystem::kMouseLeftId, at);
    events->PointerDown(platform::EventSystem::kMouseLeftId, at);
    events->PointerUp(platform::EventSystem::kMouseLeftId, at);
    Steps(1);
  }
  void Click(const std::string& path) {
    const auto [low, high] = ScreenRect(path);
    // Corners (100, 200) and (300, 240) give a click at (200, 220).
    ClickAt((low + high) * 0.5f);
  }
  const VEXA_FeatureLabUI::Row& RowOf(const std::string& id) const {
    for (const VEXA_FeatureLabUI::Row& row : ui->Rows())
      if (row.entry->id == id) return row;
    // An unknown id fails the test but still returns the first row, so the panel must hold at
    // least one.
    ADD_FAILURE() << "no row " << id;
    return ui->Rows().front();
  }
  std::vector<std::string> ShownRows() const {
    std::vector<std::string> shown;
    for (const VEXA_FeatureLabUI::Row& row : ui->Rows())
      if (row.root->gameObject().activeSelf()) shown.push_back(row.entry->id);
    return shown;
  }
  // Reads the host's entries in their order without asking the panel, which gives an independent
  // list to compare with ShownRows.
  std::vector<std::string> RowsOf(VEXA_FeatureLabCategory category) const {
    std::vector<std::string> ids;
    for (const auto& entry : host->Entries())
      if (entry->category == category) ids.push_back(entry->id);
    return ids;
  }
  std::string Count() const { return Get<RichText>("Panel/Count")->text; }
  std::string ToastText() const { return Get<RichText>("Toast/Text")->text; }
  float ToastAlpha() const { return Get<CanvasGroup>("Toast")->alpha; }
  void Type(const std::string& text) { Get<platform::InputField>("Panel/Search")->SetText(text); }

  // These are non-owning and null until a panel is made; car is set only by MakePanelWithCar.
  platform::Canvas* canvas = nullptr;
  GameObject* labObject = nullptr;
  VEXA_FeatureLab* host = nullptr;
  VEXA_FeatureLabUI* ui = nullptr;
  VEXA_CarController* car = nullptr;
};

}  // namespace featurelab_test
