// The customizer: loading and saving the stored loadout, refusing bad stored
// texts, the save-key registry, Delete and the moments the loadout applies.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/platform/runtime/runtime.h"
#include "tests/support/log_capture.h"
#include "tests/ui/customization_fixture.h"
#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/wheels/VEXA_WheelCollider.h"
#include "vexa/ui/VEXA_VehicleUpgrade_CustomizationManager.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Decal.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Neon.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Siren.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Spoiler.h"
#include "vexa/ui/VEXA_VehicleUpgrade_UpgradeManager.h"
#include "vexa/ui/VEXA_VehicleUpgrade_WheelManager.h"

namespace {

using namespace QuorvaneGames;
using customization_test::CustomizationTest;
using platform::Color;
using platform::LogKind;

// Alpha 1 makes this a real paint, well above the tolerance under which a colour counts as none.
const Color kBlue(0.1f, 0.2f, 0.9f, 1.0f);

// Goes through WriteLoadoutText, so a stored text has the very form that Save writes. Paint and
// spoiler 1 can both be seen on the car, which lets tests tell a loaded record from an applied
// one.
std::string BlueLoadoutText(int engineLevel = 0) {
  VEXA_CustomizationLoadout loadout;
  loadout.paint = kBlue;
  loadout.spoiler = 1;
  loadout.engineLevel = engineLevel;
  return WriteLoadoutText(loadout);
}

// Adds nothing to the base fixture; it gives these tests their own suite name.
class CustomizerTest : public CustomizationTest {};

TEST_F(CustomizerTest, SavesOneCompactTextUnderTheSaveNameAndLoadsItBack) {
  Register();
  VEXA_CarController* car = Spawn();
  VEXA_Customizer& customizer = CustomizerOf(*car);
  EXPECT_EQ(customizer.saveFileName, kSaveName);
  EXPECT_FALSE(HasStored());  // nothing is written at start

  // The pointer reaches the customizer's own record, so these edits count at once but are not
  // stored until Save.
  VEXA_CustomizationLoadout* loadout = customizer.GetLoadout();
  loadout->paint = Color(0.2f, 0.4f, 0.6f, 1.0f);
  loadout->wheel = 1;
  loadout->customizationData->suspensionSpringForceFront = 61234.5f;
  customizer.Save();
  EXPECT_EQ(Stored(), WriteLoadoutText(*loadout));

  // Puts a default record in place first. Without this the comparison below would pass even if
  // Load did nothing.
  customizer.loadout.emplace();
  customizer.Load();
  EXPECT_EQ(WriteLoadoutText(*customizer.GetLoadout()), Stored());

  Store("null");  // parses to nothing: no loadout until the next GetLoadout
  customizer.Load();
  // Looks at the member itself, because GetLoadout on the next line creates a default record and
  // would hide the empty state.
  EXPECT_FALSE(customizer.loadout.has_value());
  EXPECT_EQ(WriteLoadoutText(*customizer.GetLoadout()), WriteLoadoutText(VEXA_CustomizationLoadout()));
}

TEST_F(CustomizerTest, BadStoredTextsAreRefusedWithOneWarningAndLeaveEverythingAsAuthored) {
  // The edit is made on the registered object, so each car spawned from it starts with engineLevel
  // 2. That differs from the default 0, which separates "kept as authored" from "reset to
  // defaults".
  Register([](platform::GameObject& root) {
    root.GetComponentInChildren<VEXA_Customizer>(true)->loadout->engineLevel = 2;  // authored
  });
  // Three of the texts carry a valid spoiler 1 ahead of the bad field. A reader that applied
  // fields as it went would leave spoiler at 1 instead of -1.
  const std::vector<std::string> texts = {
      R"({"paint":{"r":0.2,"g":0.4,)",
      "[]",
      "5",
      R"({"spoiler":1,"paint":"red"})",
      R"({"spoiler":1,"customizationData":{"suspensionSpringForceFront":"NaN"}})",
      R"({"spoiler":1,"customizationData":{"suspensionSpringForceFront":1e39}})",
      std::string(1 << 20, '?'),
  };
  for (const std::string& text : texts) {
    // Both the text and the log capture must be in place before Spawn, since the customizer loads,
    // and warns, while the car is coming up.
    Store(text);
    platform_test::LogCapture log;
    VEXA_CarController* car = Spawn();
    VEXA_Customizer& customizer = CustomizerOf(*car);
    const std::string shown = text.substr(0, 40);
    // Read together, the three counts say there is exactly one warning and that it names both the
    // component and the save key.
    EXPECT_EQ(log.Count(LogKind::Warning), 1u) << shown;
    EXPECT_EQ(log.Count(LogKind::Warning, "VEXA_Customizer on 'Customizer'"), 1u) << shown;
    EXPECT_EQ(log.Count(LogKind::Warning, std::string("under '") + kSaveName + "'"), 1u) << shown;
    EXPECT_EQ(customizer.GetLoadout()->engineLevel, 2) << shown;
    EXPECT_EQ(customizer.GetLoadout()->spoiler, -1) << shown;
    // From here on the checks leave the record and look at the managers and the body, so a refused
    // text may not show on the car either.
    EXPECT_EQ(customizer.UpgradeManager()->EngineLevel(), 2) << shown;
    EXPECT_EQ(customizer.SpoilerManager()->spoilerIndex, -1) << shown;
    EXPECT_EQ(BodyColor(*car), body.color) << shown;
    EXPECT_EQ(Stored(), text) << shown;  // left until the next save replaces it
    // The cars all use kSaveName, so this one is removed, and its key released, before the next
    // pass spawns another.
    platform::DestroyImmediate(&car->gameObject());
  }
}

TEST_F(CustomizerTest, LoadingChangesNothingShownUntilTheManagersInitializeAgain) {
  Register();
  VEXA_CarController* car = Spawn();
  VEXA_Customizer& customizer = CustomizerOf(*car);
  const std::string authored = WriteLoadoutText(*customizer.GetLoadout());
  // With no key stored, Load must keep the current record and not replace it with defaults.
  customizer.Load();  // no stored key: the authored loadout stays
  EXPECT_EQ(WriteLoadoutText(*customizer.GetLoadout()), authored);

  Store(BlueLoadoutText());
  // Load swaps the record and nothing more: paint reads blue in the loadout while the body keeps
  // its old colour and spoiler 1 stays hidden. The Initialize below is what carries the record to
  // the managers.
  customizer.Load();
  EXPECT_EQ(customizer.GetLoadout()->paint, kBlue);
  EXPECT_EQ(BodyColor(*car), body.color);
  EXPECT_FALSE(customizer.SpoilerManager()->spoilers[1]->gameObject().activeSelf());
  customizer.Initialize();
  EXPECT_EQ(BodyColor(*car), kBlue);
  EXPECT_TRUE(customizer.SpoilerManager()->spoilers[1]->gameObject().activeSelf());
}

TEST_F(CustomizerTest, WithoutAutoSaveChangesReachTheLoadoutButOnlySaveStoresThem) {
  // Switched off on the registered object, before a car exists, so the spawned customizer never
  // runs with autoSave on.
  Register([](platform::GameObject& root) { root.GetComponentInChildren<VEXA_Customizer>(true)->autoSave = false; });
  VEXA_CarController* car = Spawn();
  VEXA_Customizer& customizer = CustomizerOf(*car);
  customizer.SpoilerManager()->Upgrade(0);
  customizer.UpgradeManager()->UpgradeEngine();
  // The managers write their change into the loadout whether or not it gets stored; here spoiler
  // goes to 0 and the engine from level 0 to 1.
  EXPECT_EQ(customizer.GetLoadout()->spoiler, 0);
  EXPECT_EQ(customizer.GetLoadout()->engineLevel, 1);
  EXPECT_FALSE(HasStored());
  customizer.Save();
  EXPECT_EQ(Stored(), WriteLoadoutText(*customizer.GetLoadout()));
}

TEST_F(CustomizerTest, DeleteRemovesTheKeyRestoresEveryManagerAndSavesNothing) {
  // Stored before the car exists, so it comes up blue, with spoiler 1 and engine level 3, and
  // Delete has something to undo.
  Store(BlueLoadoutText(3));
  Register();
  VEXA_CarController* car = Spawn();
  VEXA_Customizer& customizer = CustomizerOf(*car);
  VEXA_Engine* engine = car->Engine().get();
  // Taken from defEngine and not from the engine, whose torque the stored level 3 has already
  // raised.
  const float stockTorque = customizer.UpgradeManager()->Engine()->defEngine;
  // A precondition: if the car were not blue now, finding the body colour after Delete would prove
  // nothing.
  ASSERT_EQ(BodyColor(*car), kBlue);
  customizer.DecalManager()->Upgrade(1, customizer.DecalManager()->decals[0]);
  customizer.SirenManager()->Upgrade(0);
  customizer.WheelManager()->UpdateWheel(0);
  ASSERT_TRUE(HasStored());

  // Moves the camber off stock, so the wheel check below can tell whether Delete really put the
  // set-up back.
  customizer.CustomizationManager()->SetFrontCambers(2.0f);
  customizer.Delete();
  // Delete resets the managers as well, and this car saves on change. None of those resets may
  // write the key again after its removal.
  EXPECT_FALSE(HasStored());
  // A default loadout whose set-up record holds the car's stock set-up.
  VEXA_CustomizationLoadout stock;
  *stock.customizationData = *customizer.CustomizationManager()->customizationDataDefault;
  EXPECT_EQ(WriteLoadoutText(*customizer.GetLoadout()), WriteLoadoutText(stock));
  // Checks the wheel collider itself, as a restored record alone would not show that the car was
  // set back too.
  EXPECT_EQ(car->FrontAxle()->leftWheelCollider->camber, stock.customizationData->cambersFront);
  EXPECT_EQ(BodyColor(*car), body.color);
  EXPECT_EQ(engine->maximumTorqueAsNM, stockTorque);
  EXPECT_EQ(customizer.WheelManager()->wheelIndex, -1);
  EXPECT_TRUE(customizer.WheelManager()->instantiatedWheels.empty());
  for (const auto& spoiler : customizer.SpoilerManager()->spoilers) EXPECT_FALSE(spoiler->gameObject().activeSelf());
  EXPECT_FALSE(customizer.SirenManager()->sirens[0]->gameObject().activeSelf());
  EXPECT_FALSE(customizer.DecalManager()->decalBack->gameObject().activeSelf());
  EXPECT_FALSE(customizer.NeonManager()->Neon()->gameObject().activeSelf());

  // Index 0 here, not the 1 that was stored before, so the text compared below cannot be a
  // leftover.
  customizer.SpoilerManager()->Upgrade(0);  // a change stores the loadout again
  ASSERT_TRUE(HasStored());
  EXPECT_EQ(Stored(), WriteLoadoutText(*customizer.GetLoadout()));
}

TEST_F(CustomizerTest, SaveKeysAreRegisteredByTheLastToWakeAndReleasedOnlyByTheirOwner) {
  Register();
  VEXA_CarController* first = Spawn();
  VEXA_CarController* second = Spawn();
  // Both cars carry the same save name, and the one that woke later takes over the entry.
  EXPECT_EQ(VEXA_Customizer::ActiveSaveKeyOwner(kSaveName), &CustomizerOf(*second));
  // The first car no longer owns the key, so its release must leave the second car's entry alone.
  CustomizerOf(*first).ReleaseSaveKey();
  EXPECT_EQ(VEXA_Customizer::ActiveSaveKeyOwner(kSaveName), &CustomizerOf(*second));
  platform::DestroyImmediate(&second->gameObject());
  // Destroying the owner clears the entry. It does not fall back to the first car, even though
  // that one still exists under the same name.
  EXPECT_EQ(VEXA_Customizer::ActiveSaveKeyOwner(kSaveName), nullptr);

  // An empty name gets a fresh 32-digit key each time, with a warning naming it.
  Register([](platform::GameObject& root) { root.GetComponentInChildren<VEXA_Customizer>(true)->saveFileName = ""; },
           {}, "Unnamed");
  platform_test::LogCapture log;
  const std::string a = CustomizerOf(*Spawn()).saveFileName;
  const std::string b = CustomizerOf(*Spawn()).saveFileName;
  // 32 lowercase hexadecimal digits; the next check rejects any other character, dashes and
  // capitals included.
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
  // The message holds key a, so the warning for b does not match and the count is exactly 1
  // although two cars were spawned.
  EXPECT_EQ(log.Count(LogKind::Warning, "VEXA_Customizer on 'Customizer' had an empty saveFileName - assigned a "
                                        "unique runtime key '" + a + "'"),
            1u);
}

TEST_F(CustomizerTest, AFirstAddNamesTheSaveKeyAfterTheVehicle) {
  Register();
  VEXA_CarController* car = Spawn();
  auto* added = platform::GameObject::Create("Second", &car->transform())->AddComponent<VEXA_Customizer>();
  // Reset is called by hand to stand for the first add. The name comes from the car and not from
  // "Second", the object that holds the component, and it includes the "(Clone)" of a spawned
  // copy.
  added->Reset();
  EXPECT_EQ(added->saveFileName, "TestVehicle(Clone)");
}

TEST_F(CustomizerTest, TheAuthoredLoadoutTravelsIntoCopies) {
  Register([](platform::GameObject& root) {
    // A reference into the registered object's own loadout; a copy taken here would leave the
    // spawned car with the defaults.
    VEXA_CustomizationLoadout& authored = *root.GetComponentInChildren<VEXA_Customizer>(true)->loadout;
    authored.siren = 0;
    authored.customizationData->initialized = true;  // applied as authored, not captured from the car
    authored.customizationData->cambersFront = -1.5f;
  });
  VEXA_CarController* car = Spawn();
  VEXA_Customizer& customizer = CustomizerOf(*car);
  EXPECT_EQ(customizer.GetLoadout()->siren, 0);
  EXPECT_EQ(customizer.GetLoadout()->customizationData->cambersFront, -1.5f);
  // The camber must reach the wheel as well as the record, since the record could travel without
  // ever being applied.
  EXPECT_EQ(car->FrontAxle()->leftWheelCollider->camber, -1.5f);
  EXPECT_TRUE(customizer.SirenManager()->sirens[0]->gameObject().activeSelf());
}

TEST_F(CustomizerTest, TheLoadoutAppliesAtTheMomentTheInitializeMethodNames) {
  struct Case {
    VEXA_Customizer::InitializeMethod method;
    bool paintAtWake;  // paint (and the cosmetic managers) before the object starts
  };
  const Case cases[] = {
      {VEXA_Customizer::InitializeMethod::Wake, true},
      {VEXA_Customizer::InitializeMethod::Enable, true},
      {VEXA_Customizer::InitializeMethod::Begin, false},
      {VEXA_Customizer::InitializeMethod::DelayedPhysicsStep, false},
  };
  for (const Case& c : cases) {
    const int method = static_cast<int>(c.method);
    Register([c](platform::GameObject& root) { root.GetComponentInChildren<VEXA_Customizer>(true)->initializeMethod = c.method; },
             {}, "Method" + std::to_string(method));
    Store(BlueLoadoutText(5));
    // Passing false leaves the car awake but not started, the one moment at which Wake and Enable
    // can be told from the two later methods.
    VEXA_CarController* car = Spawn(false);
    VEXA_Customizer& customizer = CustomizerOf(*car);
    // Read before the frame below, while the engine level is still 0, so this is the torque
    // without an upgrade.
    const float stock = car->Engine()->maximumTorqueAsNM;
    // Comparing the match with the flag tests both directions: Wake and Enable must already show
    // blue, Begin and DelayedPhysicsStep must not yet.
    EXPECT_EQ(BodyColor(*car) == kBlue, c.paintAtWake) << method;
    EXPECT_EQ(customizer.UpgradeManager()->EngineLevel(), 0) << method;  // levels wait for the start
    rt().Frame();  // started, and one physics step taken
    EXPECT_EQ(BodyColor(*car), kBlue) << method;
    EXPECT_EQ(customizer.UpgradeManager()->EngineLevel(), 5) << method;
    // Level 5 adds 15 percent, so an engine of 200 Nm would give 230. The factor is applied once,
    // whichever method is set.
    EXPECT_FLOAT_EQ(car->Engine()->maximumTorqueAsNM, stock * 1.15f) << method;

    // Only Enable applies again when the object comes back.
    customizer.PaintManager()->PaintWithoutSave(Color::green());
    car->gameObject().SetActive(false);
    car->gameObject().SetActive(true);
    EXPECT_EQ(BodyColor(*car) == kBlue, c.method == VEXA_Customizer::InitializeMethod::Enable) << method;
    platform::DestroyImmediate(&car->gameObject());
  }
}

TEST_F(CustomizerTest, ManagersWithoutACustomizerLogAndDoNothing) {
  Register();
  VEXA_CarController* car = Spawn();
  VEXA_Customizer& customizer = CustomizerOf(*car);
  // The managers are fetched through the customizer, so the pointers have to be taken before it is
  // destroyed.
  VEXA_VehicleUpgrade_SpoilerManager* spoilers = customizer.SpoilerManager();
  VEXA_VehicleUpgrade_UpgradeManager* upgrades = customizer.UpgradeManager();
  VEXA_VehicleUpgrade_PaintManager* paint = customizer.PaintManager();
  // Destroys the component alone; the car and its managers live on, which is the state under test.
  platform::DestroyImmediate(&customizer);
  platform_test::LogCapture log;
  EXPECT_EQ(spoilers->Loadout(), nullptr);
  const std::function<void()> operations[] = {
      [&] { spoilers->Upgrade(0); },
      [&] { upgrades->UpgradeEngine(); },
      [&] { paint->Paint(kBlue); },
      [&] { spoilers->Save(); },
  };
  for (const auto& operation : operations) {
    // Cleared for each operation, so an error logged by an earlier one cannot satisfy the check
    // for the next.
    log.Clear();
    operation();
    // At least one and not exactly one: an operation may look for the customizer more than once
    // and log each time.
    EXPECT_GE(log.Count(LogKind::Error, "Customizer component couldn't found on the TestVehicle(Clone)!"), 1u);
  }
  // Covers the explicit Save among the operations too: without a customizer nothing reaches the
  // store.
  EXPECT_FALSE(HasStored());
}

}  // namespace
