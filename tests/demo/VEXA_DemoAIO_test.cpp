// The demo hub and its scene buttons over a small set of registered scenes:
// a menu scene that builds a hub, and one plain scene per registry path. The
// layouts a load switches to, the loading screen through an asynchronous
// load and a refused one, a second menu load, the greyed add-on groups, and
// what a click of each scene value does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_DemoScenes.h"
#include "vexa/demo/VEXA_DemoAIO.h"
#include "vexa/demo/VEXA_UI_SceneSelector.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/platform/storage/resources.h"
#include "vexa/platform/ui/widgets.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using QuorvaneGames::VEXA_DemoAIO;
using QuorvaneGames::VEXA_DemoScenes;
using QuorvaneGames::VEXA_UI_SceneSelector;
using DemoScene = VEXA_UI_SceneSelector::DemoScene;
using platform::GameObject;

// Loads scenes registered in code and checks which path is active, which panels show and what was
// logged. The fixture's constructor registers the scenes and writes their paths into the registry;
// a test then opens the menu scene, whose builder makes the hub, and goes through the hub's
// LoadScene or a selector's OnClick. Frames must run between a request and the check of the active
// path, because a load through the hub is spread over frames. The builder runs again when the menu
// path is loaded, so one test can own more than one hub, and builtHubs_ records them in order.
constexpr const char* kHubMenuPath = "Scenes/HubMenu";

class DemoHubTest : public platform_test::RuntimeTest {
 protected:
  DemoHubTest() {
    // The builder captures the fixture, so a repeated load of the menu calls BuildMenu on the same
    // object and adds to the same builtHubs_.
    platform::SceneManager::RegisterScene("HubMenu", kHubMenuPath, [this](platform::Scene&) { BuildMenu(); });
    // One plain scene per registry path, "Scenes/Hub<value>".
    for (int value = 1; value < VEXA_UI_SceneSelector::kDemoSceneCount; ++value) {
      // The paths written out in the registry below must match this spelling exactly. Hub10 to
      // Hub14 and Hub16 are registered as well, though no registry path set here points at them.
      const std::string path = "Scenes/Hub" + std::to_string(value);
      platform::SceneManager::RegisterScene("Hub" + std::to_string(value), path, [](platform::Scene&) {
        GameObject::Create("Plain");
      });
    }
    VEXA_DemoScenes* registry = VEXA_DemoScenes::Instance();
    // Without a registry the constructor ends early with no paths set, and it reports nothing
    // itself; the tests that expect a scene to load are the ones to fail.
    if (registry == nullptr) return;
    registry->Clean();
    registry->path_city_AIO = kHubMenuPath;
    registry->path_demo_City = "Scenes/Hub1";
    registry->path_demo_CarSelection = "Scenes/Hub2";
    registry->path_demo_Damage = "Scenes/Hub3";
    registry->path_demo_Transport = "Scenes/Hub4";
    registry->path_demo_BlankMobile = "Scenes/Hub5";
    registry->path_demo_APIBlank = "Scenes/Hub6";
    registry->path_demo_Customization = "Scenes/Hub7";
    registry->path_demo_OverrideInputs = "Scenes/Hub8";
    registry->path_demo_CityWithTraffic = "Scenes/Hub15";
    registry->path_demo_CityWithAI = "Scenes/Hub17";
    registry->path_demo_StabilityTest = "Scenes/Hub18";
    registry->path_demo_FeatureLab = "Scenes/Hub19";
    registry->path_demo_Replay = "Scenes/Hub20";
    registry->path_demo_protototype = "Scenes/Hub9";  // no button loads it
  }

  // The hub of the menu scene: its panels, two buttons in each add-on group.
  void BuildMenu() {
    GameObject* root = GameObject::Create("VEXA_DemoAIO");
    // The root is held inactive until the hub's references and button lists are filled, so nothing
    // that depends on the hub being active runs against empty ones. Keep the activation as the
    // last step.
    root->SetActive(false);
    auto* hub = root->AddComponent<VEXA_DemoAIO>();
    auto panel = [root](const char* name) {
      return platform::Ref<GameObject>(GameObject::Create(name, &root->transform()));
    };
    hub->content = panel("Content");
    hub->loading = panel("Loading");
    hub->loading->SetActive(false);
    hub->credits = panel("Credits");
    // Left visible together with the content and the credits, a mix that matches neither layout
    // LoadScene produces. The refused load can therefore be told apart from one that applied the
    // home layout, which hides this button.
    hub->back = panel("Back");
    hub->photonInfo = panel("PhotonInfo");
    hub->tolvenbyInfo = panel("TolvenbyInfo");
    hub->cityTrafficInfo = panel("CityTrafficInfo");
    for (auto* group : {&hub->photonButtons, &hub->tolvenbyButtons, &hub->cityTrafficButtons})
      for (int i = 0; i < 2; ++i) {
        platform::Ref<GameObject> button = panel("Button");
        auto* selectable = button->AddComponent<platform::Button>();
        // Each group starts in the opposite of the state expected later: traffic greyed, the two
        // others open. The notices are set up the same way round, so the start-up test passes only
        // if the hub itself changes both.
        selectable->interactable = group == &hub->cityTrafficButtons ? false : true;
        group->push_back(button);
      }
    hub->photonInfo->SetActive(false);
    hub->tolvenbyInfo->SetActive(false);
    // Recorded before the root is activated, since a second hub does not survive its start-up. The
    // reference reads null once its hub is destroyed, which a raw pointer could not show.
    builtHubs_.emplace_back(hub);
    root->SetActive(true);
  }

  // The menu scene loaded and running: its hub is the process's.
  VEXA_DemoAIO* OpenMenu() {
    // This load goes by scene name and straight to the scene manager, as no hub exists yet to
    // carry it. The result can be null, so callers assert on it before use.
    platform::SceneManager::LoadScene("HubMenu");
    rt().RunFrames(2);
    return VEXA_DemoAIO::Instance();
  }
  static std::string ActivePath() { return platform::SceneManager::GetActiveScene()->path(); }
  // Reads the panel's own flag only; a panel under an inactive parent would still count as shown.
  static bool Shown(const platform::Ref<GameObject>& object) { return object->activeSelf(); }

  // Makes a new button for each call, so no click depends on what an earlier one left in its
  // selector.
  VEXA_UI_SceneSelector* Selector(DemoScene value) {
    auto* selector = GameObject::Create("SceneButton")->AddComponent<VEXA_UI_SceneSelector>();
    selector->demoScene = value;
    return selector;
  }

  std::vector<platform::Ref<VEXA_DemoAIO>> builtHubs_;
};

TEST_F(DemoHubTest, TheMenuPathShowsTheHomeLayoutAndAnyOtherPathTheBackButton) {
  VEXA_DemoAIO* hub = OpenMenu();
  ASSERT_NE(hub, nullptr);
  struct Load {
    const char* path;
    bool home;
  };
  // The order covers leaving the menu, returning to it, two plain scenes in a row (Hub20, then
  // Hub3) and a second return, so a layout that merely toggled on each load would fail at Hub3.
  const Load loads[] = {{"Scenes/Hub1", false}, {kHubMenuPath, true}, {"Scenes/Hub20", false}, {"Scenes/Hub3", false},
                        {kHubMenuPath, true}};
  for (const Load& load : loads) {
    hub->LoadScene(load.path);
    // Checked before any frame runs: the layout has to change inside LoadScene, not when the new
    // scene arrives.
    EXPECT_EQ(Shown(hub->content), load.home) << load.path;
    EXPECT_EQ(Shown(hub->credits), load.home) << load.path;
    EXPECT_EQ(Shown(hub->back), !load.home) << load.path;
    rt().RunFrames(4);
    EXPECT_EQ(ActivePath(), load.path);
    // The hub has to outlive the scene that built it. On the menu rows this also shows that the
    // freshly built hub has not replaced it.
    EXPECT_EQ(VEXA_DemoAIO::Instance(), hub) << load.path;
  }
}

TEST_F(DemoHubTest, TheLoadingScreenStaysUpEveryFrameUntilTheNewSceneIsActive) {
  VEXA_DemoAIO* hub = OpenMenu();
  ASSERT_NE(hub, nullptr);
  // Kept only to compare addresses in the loop below; it is not read after the menu has been
  // unloaded.
  platform::Scene* menu = platform::SceneManager::GetActiveScene();
  hub->LoadScene("Scenes/Hub1");
  EXPECT_TRUE(Shown(hub->loading));
  int framesWaited = 0;
  // The limit of 10 frames turns a load that never finishes into a failed expectation instead of
  // an endless loop.
  while (platform::SceneManager::GetActiveScene() == menu && framesWaited < 10) {
    EXPECT_TRUE(Shown(hub->loading)) << "frame " << framesWaited;
    rt().Frame();
    ++framesWaited;
  }
  EXPECT_GE(framesWaited, 2);  // the load took frames, and the screen was up in each
  EXPECT_EQ(ActivePath(), "Scenes/Hub1");
  EXPECT_FALSE(Shown(hub->loading));  // hidden in the frame the scene became active
}

TEST_F(DemoHubTest, ARefusedPathHidesTheLoadingScreenAtOnceAndKeepsTheLayout) {
  VEXA_DemoAIO* hub = OpenMenu();
  ASSERT_NE(hub, nullptr);
  // The capture has to exist before the call, because the error is expected during LoadScene
  // itself.
  platform_test::LogCapture log;
  hub->LoadScene("Scenes/NotInThisBuild");
  EXPECT_TRUE(log.Contains(platform::LogKind::Error, "Scenes/NotInThisBuild"));
  EXPECT_FALSE(Shown(hub->loading));
  EXPECT_TRUE(Shown(hub->content));
  EXPECT_TRUE(Shown(hub->credits));
  EXPECT_TRUE(Shown(hub->back));  // the menu scene's own state, left as it was
  // Four frames are enough for an accepted load in the other tests, so an unchanged path here
  // means that nothing was left pending.
  rt().RunFrames(4);
  EXPECT_EQ(ActivePath(), kHubMenuPath);
}

TEST_F(DemoHubTest, TheMenuLoadedAgainDestroysItsNewHubAndKeepsTheFirst) {
  VEXA_DemoAIO* first = OpenMenu();
  ASSERT_NE(first, nullptr);
  first->LoadScene("Scenes/Hub1");
  rt().RunFrames(4);
  first->LoadScene(kHubMenuPath);
  rt().RunFrames(4);
  // Two builds: one from OpenMenu and one from the return to the menu path. The visit to Hub1 in
  // between builds no hub.
  ASSERT_EQ(builtHubs_.size(), 2u);
  EXPECT_EQ(builtHubs_[0].get(), first);
  EXPECT_EQ(builtHubs_[1].get(), nullptr);  // the second hub and its object are gone
  EXPECT_EQ(VEXA_DemoAIO::Instance(), first);
  EXPECT_EQ(platform::FindObjectsOfType<VEXA_DemoAIO>(true).size(), 1u);
  // The first hub still follows scene changes.
  first->LoadScene("Scenes/Hub2");
  rt().RunFrames(4);
  EXPECT_FALSE(Shown(first->loading));
  EXPECT_EQ(ActivePath(), "Scenes/Hub2");
}

TEST_F(DemoHubTest, AtStartTheMissingAddOnsAreGreyedWithTheirNoticesAndTrafficIsOpen) {
  VEXA_DemoAIO* hub = OpenMenu();
  ASSERT_NE(hub, nullptr);
  struct Group {
    // The members are references into the hub, so the table shows its current lists and notices
    // without copying them, and is valid only while the hub lives.
    const std::vector<platform::Ref<GameObject>>& buttons;
    const platform::Ref<GameObject>& info;
    bool open;
  };
  const Group groups[] = {{hub->photonButtons, hub->photonInfo, false},
                          {hub->tolvenbyButtons, hub->tolvenbyInfo, false},
                          {hub->cityTrafficButtons, hub->cityTrafficInfo, true}};
  for (const Group& group : groups) {
    // The lookup by the base type Selectable finds the Button that BuildMenu added.
    for (const auto& button : group.buttons) EXPECT_EQ(button->GetComponent<platform::Selectable>()->interactable, group.open);
    EXPECT_EQ(Shown(group.info), !group.open);
  }
}

TEST_F(DemoHubTest, EachSceneValueLoadsItsPathOrAnswersWithItsNotice) {
  // With a hub present the loads go through it and take several frames, which is why each click is
  // followed by four.
  ASSERT_NE(OpenMenu(), nullptr);
  struct Click {
    DemoScene value;
    const char* loads;  // nullptr: nothing loads
    platform::LogKind kind;
    const char* logged;  // nullptr: nothing is logged
  };
  using K = platform::LogKind;
  const Click clicks[] = {
      {DemoScene::City, "Scenes/Hub1", K::Log, nullptr},
      {DemoScene::AIO, kHubMenuPath, K::Log, nullptr},
      {DemoScene::CitySelectVehicle, "Scenes/Hub2", K::Log, nullptr},
      {DemoScene::Damage, "Scenes/Hub3", K::Log, nullptr},
      {DemoScene::Transport, "Scenes/Hub4", K::Log, nullptr},
      {DemoScene::Blank, "Scenes/Hub5", K::Log, nullptr},
      {DemoScene::BlankAPI, "Scenes/Hub6", K::Log, nullptr},
      {DemoScene::BlankCustomization, "Scenes/Hub7", K::Log, nullptr},
      {DemoScene::BlankOverrideInputs, "Scenes/Hub8", K::Log, nullptr},
      {DemoScene::PhotonLobby, nullptr, K::Log, nullptr},
      {DemoScene::PhotonCity, nullptr, K::Log, nullptr},
      {DemoScene::CityEnterExitFPS, nullptr, K::Warning, VEXA_UI_SceneSelector::kLegacyRetired},
      {DemoScene::CityEnterExitTPS, nullptr, K::Warning, VEXA_UI_SceneSelector::kLegacyRetired},
      {DemoScene::BlankEnterExitFPS, nullptr, K::Error, VEXA_UI_SceneSelector::kTolvenbyMissing},
      {DemoScene::BlankEnterExitTPS, nullptr, K::Error, VEXA_UI_SceneSelector::kTolvenbyMissing},
      {DemoScene::CityTraffic, "Scenes/Hub15", K::Log, nullptr},
      {DemoScene::Mirror, nullptr, K::Log, nullptr},
      {DemoScene::CityAI, "Scenes/Hub17", K::Log, nullptr},
      {DemoScene::StabilityTest, "Scenes/Hub18", K::Log, nullptr},
      {DemoScene::FeatureLab, "Scenes/Hub19", K::Log, nullptr},
      {DemoScene::Replay, "Scenes/Hub20", K::Log, nullptr},
  };
  for (const Click& click : clicks) {
    // Rows run one after another from wherever the last one ended. PhotonLobby follows
    // BlankOverrideInputs, for example, so it has to leave Scenes/Hub8 active.
    const std::string before = ActivePath();
    // A new capture for each row keeps the counts below to the lines of a single click.
    platform_test::LogCapture log;
    Selector(click.value)->OnClick();
    rt().RunFrames(4);
    const int value = static_cast<int>(click.value);
    EXPECT_EQ(ActivePath(), click.loads != nullptr ? std::string(click.loads) : before) << value;
    if (click.logged == nullptr) {
      // A click that loads may still write plain log lines; only warnings and errors are ruled out
      // here. Rows that neither load nor log are held to complete silence further down.
      EXPECT_EQ(log.Count(K::Warning) + log.Count(K::Error), 0u) << value;
    } else {
      EXPECT_EQ(log.Count(click.kind, click.logged), 1u) << value;
      // The total of one line, next to the match on its kind and text, rules out a second message
      // of any kind.
      EXPECT_EQ(log.lines().size(), 1u) << value;
    }
    if (click.loads == nullptr && click.logged == nullptr) {
      EXPECT_TRUE(log.lines().empty()) << value;
    }
  }
}

TEST_F(DemoHubTest, WithoutARegistryAClickLogsWhatToImportAndLoadsNothing) {
  ASSERT_NE(OpenMenu(), nullptr);
  platform_test::TempFolder empty;
  platform::ResourceStore* store = platform::ResourceStore::Current();
  // The constructor has already fetched the registry, so the loaded one is released and the store
  // is pointed at an empty folder. The assertion then proves that the lookup really fails before
  // the click is tried.
  store->Release(VEXA_DemoScenes::Instance());
  store->SetRoot(empty.path());
  ASSERT_EQ(VEXA_DemoScenes::Instance(), nullptr);
  platform_test::LogCapture log;
  Selector(DemoScene::City)->OnClick();
  rt().RunFrames(4);
  EXPECT_EQ(log.Count(platform::LogKind::Error, VEXA_UI_SceneSelector::kNoRegistry), 1u);
  EXPECT_EQ(ActivePath(), kHubMenuPath);
}

TEST_F(DemoHubTest, WithoutAHubTheSceneLoadsDirectly) {
  // Starts in a plain scene, so BuildMenu never runs in this test and no hub can exist when the
  // button is clicked.
  platform::SceneManager::LoadScene("Hub3");
  rt().RunFrames(2);
  ASSERT_EQ(VEXA_DemoAIO::Instance(), nullptr);
  Selector(DemoScene::Replay)->OnClick();
  rt().RunFrames(2);
  EXPECT_EQ(ActivePath(), "Scenes/Hub20");
  EXPECT_EQ(VEXA_DemoAIO::Instance(), nullptr);
}

}  // namespace
