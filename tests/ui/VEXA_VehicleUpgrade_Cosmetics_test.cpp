// Cosmetic managers: paint through the car's own material copies, spoilers,
// sirens, decals and neon by index, and hiding and showing them all.
#include <string>

#include <gtest/gtest.h>

#include "vexa/platform/render/decal_projector.h"
#include "vexa/platform/runtime/runtime.h"
#include "tests/support/log_capture.h"
#include "tests/ui/customization_fixture.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Decal.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Neon.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Siren.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Spoiler.h"

namespace {

using namespace QuorvaneGames;
using customization_test::CustomizationTest;
using platform::Color;
using platform::GameObject;
using platform::LogKind;

// Adds two small readers to the shared fixture. The tests below run in one order: Register()
// first, then Spawn(), then calls on the managers reached through CustomizerOf(). Results are read
// from drawn materials, active flags and the car's loadout, so an expected value has to be read
// before the call that changes it.
class CosmeticUpgradeTest : public CustomizationTest {
 protected:
  // Dereferences bodyRenderer unchecked, so it may be used only on a spoiler whose renderer is
  // set.
  static platform::MeshRenderer& Wing(VEXA_VehicleUpgrade_Spoiler& spoiler) { return *spoiler.bodyRenderer; }
  // Reads the object's own active flag, so a switched-off parent does not make a part count as
  // hidden.
  static bool Shown(const platform::Component& c) { return c.gameObject().activeSelf(); }
};

TEST_F(CosmeticUpgradeTest, PaintWritesOnlyTheCarsOwnCopiesAndTheSpoilersWhenOneIsFitted) {
  Register();
  VEXA_CarController* car = Spawn();
  VEXA_CarController* other = Spawn();
  VEXA_Customizer& customizer = CustomizerOf(*car);
  VEXA_VehicleUpgrade_SpoilerManager& spoilers = *customizer.SpoilerManager();
  // Taken from spoiler 0 but compared with spoiler 1 further down, which relies on both starting
  // in the same colour.
  const Color stockWing = Wing(*spoilers.spoilers[0]).drawnMaterial(0)->color;
  // Copied by value before painting. A reference to body.color would follow a stray write and hide
  // it from the checks below.
  const Color stock = body.color;
  const Color blue(0.1f, 0.2f, 0.9f, 1.0f);

  customizer.PaintManager()->Paint(blue);  // no spoiler fitted: spoilers keep their colour
  EXPECT_EQ(BodyColor(*car), blue);
  EXPECT_EQ(body.color, stock);           // the shared material is never written
  EXPECT_EQ(BodyColor(*other), stock);    // nor another car's
  EXPECT_EQ(Wing(*spoilers.spoilers[1]).drawnMaterial(0)->color, stockWing);
  EXPECT_EQ(customizer.GetLoadout()->paint, blue);

  spoilers.Upgrade(1);  // fitting one paints it with the loadout's paint, and so every spoiler
  for (const auto& spoiler : spoilers.spoilers) EXPECT_EQ(Wing(*spoiler).drawnMaterial(0)->color, blue);
  spoilers.spoilers[0]->index = -1;  // a spoiler without a paint slot is never painted
  // Spoiler 0 keeps the blue of the earlier pass while spoiler 1 turns green, so the missing paint
  // slot excludes that one spoiler and not the whole pass.
  customizer.PaintManager()->Paint(Color::green());
  EXPECT_EQ(Wing(*spoilers.spoilers[0]).drawnMaterial(0)->color, blue);
  EXPECT_EQ(Wing(*spoilers.spoilers[1]).drawnMaterial(0)->color, Color::green());

  // Two colours were painted since the start, so the stock colour has to come from a value kept
  // before the first paint, not from the previous colour.
  customizer.PaintManager()->Restore();
  EXPECT_EQ(BodyColor(*car), stock);
}

TEST_F(CosmeticUpgradeTest, NoPaintKeepsStockColoursAndRimColourIsThePaintPlusAThird) {
  // Set before Register() and to zero, so the rim values checked at the end can come only from
  // painting.
  body.SetColor("_RimColor", Color(0, 0, 0, 0));
  // The paint field stays at its default, which counts as no paint. A spoiler is chosen as well,
  // because fitting one normally paints it.
  VEXA_CustomizationLoadout noPaint;
  noPaint.spoiler = 0;
  Store(WriteLoadoutText(noPaint));
  Register();
  VEXA_CarController* car = Spawn();
  VEXA_Customizer& customizer = CustomizerOf(*car);
  EXPECT_EQ(BodyColor(*car), body.color);
  EXPECT_TRUE(Shown(*customizer.SpoilerManager()->spoilers[0]));
  // Compares material pointers, not colours: an unpainted wing still draws the shared material
  // itself.
  EXPECT_EQ(Wing(*customizer.SpoilerManager()->spoilers[0]).drawnMaterial(0),
            Wing(*customizer.SpoilerManager()->spoilers[0]).sharedMaterials[0]);  // not painted, no copy made

  customizer.PaintManager()->Paint(Color(0.2f, 0.3f, 0.4f, 0.5f));
  const platform::Material* drawn =
      car->transform().Find("Body")->gameObject().GetComponent<platform::MeshRenderer>()->drawnMaterial(0);
  const Color rim = drawn->GetColor("_RimColor");
  // Painting adds 0.35 to each channel of the paint, alpha included: red 0.2 gives 0.55 and alpha
  // 0.5 gives 0.85.
  EXPECT_FLOAT_EQ(rim.r, 0.55f);
  EXPECT_FLOAT_EQ(rim.g, 0.65f);
  EXPECT_FLOAT_EQ(rim.b, 0.75f);
  EXPECT_FLOAT_EQ(rim.a, 0.85f);
}

TEST_F(CosmeticUpgradeTest, PartsAreChosenByIndexAndBadIndicesAreReported) {
  // The callback edits the car before any is spawned, so the spawned cars have three spoilers and
  // two sirens. The saved indices 5 and 4 are still past the end of those lists.
  Register([](GameObject& root) {
    // A third spoiler and a second siren.
    auto* spoilers = root.GetComponentInChildren<VEXA_VehicleUpgrade_SpoilerManager>(true);
    GameObject* third = GameObject::Create("Spoiler_Third", &spoilers->transform());
    third->AddComponent<VEXA_VehicleUpgrade_Spoiler>();
    third->SetActive(false);
    // Rebuilds the spoiler list after the child is added; the new part has to be in the list to be
    // reachable by index.
    spoilers->GetAllSpoilers();
    auto* sirens = root.GetComponentInChildren<VEXA_VehicleUpgrade_SirenManager>(true);
    GameObject* second = GameObject::Create("SirenSecond", &sirens->transform());
    second->AddComponent<VEXA_VehicleUpgrade_Siren>();
    sirens->GetAllSirens();
  });
  struct Case {
    const char* stored;   // loadout text stored before the car wakes
    const char* message;  // the one line it logs
    LogKind kind;
  };
  const Case saved[] = {
      {R"({"spoiler":5})", "VEXA: the saved spoiler 5 no longer exists on this vehicle; no spoiler is fitted.",
       LogKind::Warning},
      {R"({"siren":4})", "VEXA: the saved siren 4 no longer exists on this vehicle; no siren is fitted.",
       LogKind::Warning},
      {R"({"decalIndexBack":9})", "VEXA: the saved decal 9 is no longer in the decal list; that slot is left empty.",
       LogKind::Warning},
      {R"({"neonIndex":7})", "VEXA: the saved neon 7 is no longer in the neon list; no neon is fitted.",
       LogKind::Warning},
  };
  for (const Case& c : saved) {
    // The text must be stored and the log capture opened before Spawn(), because the loadout is
    // read, and the complaint logged, while the car starts up.
    Store(c.stored);
    platform_test::LogCapture log;
    VEXA_CarController* car = Spawn();
    EXPECT_EQ(log.Count(c.kind, c.message), 1u) << c.stored;
    // Adding both kinds proves that the expected line is the sole complaint, so a bad index in one
    // slot raises nothing from the other managers.
    EXPECT_EQ(log.Count(LogKind::Warning) + log.Count(LogKind::Error), 1u) << c.stored;
    platform::DestroyImmediate(&car->gameObject());
  }
  // Clears what the last case left behind; otherwise the next car would start from a stored
  // loadout with a bad index.
  platform::Prefs::DeleteKey(kSaveName);

  VEXA_CarController* car = Spawn();
  VEXA_Customizer& customizer = CustomizerOf(*car);
  VEXA_VehicleUpgrade_SpoilerManager& spoilers = *customizer.SpoilerManager();
  VEXA_VehicleUpgrade_SirenManager& sirens = *customizer.SirenManager();
  spoilers.Upgrade(1);
  // Upgrade(1) has just saved. Deleting the key here means a stored value found after the two bad
  // calls could come only from them.
  platform::Prefs::DeleteKey(kSaveName);
  platform_test::LogCapture log;
  // A bad index in a direct call is an error and leaves the fitted part alone, whereas a bad saved
  // index is a warning and leaves the slot empty.
  spoilers.Upgrade(7);
  sirens.Upgrade(4);
  EXPECT_EQ(log.Count(LogKind::Error, "VEXA: this vehicle has no spoiler 7."), 1u);
  EXPECT_EQ(log.Count(LogKind::Error, "VEXA: siren index 4 does not exist on this vehicle."), 1u);
  EXPECT_EQ(spoilers.spoilerIndex, 1);
  EXPECT_TRUE(Shown(*spoilers.spoilers[1]));
  EXPECT_FALSE(HasStored());

  // Minus one is a valid request meaning no spoiler: the parts are hidden, and the choice is
  // recorded and saved like any other.
  spoilers.Upgrade(-1);
  for (const auto& spoiler : spoilers.spoilers) EXPECT_FALSE(Shown(*spoiler));
  EXPECT_EQ(customizer.GetLoadout()->spoiler, -1);
  EXPECT_TRUE(HasStored());
}

TEST_F(CosmeticUpgradeTest, DecalsAndNeonTakeAnyMaterialAndRecordItsIndex) {
  Register();
  VEXA_CarController* car = Spawn();
  VEXA_Customizer& customizer = CustomizerOf(*car);
  VEXA_VehicleUpgrade_DecalManager& decals = *customizer.DecalManager();
  VEXA_VehicleUpgrade_NeonManager& neon = *customizer.NeonManager();

  // The first argument is the slot, 0 for front and 1 for back. The recorded number is the
  // material's position in the decal list, here also 1.
  decals.Upgrade(1, decals.decals[1]);
  EXPECT_TRUE(Shown(*decals.decalBack));
  EXPECT_EQ(decals.decalBack->Projector()->material, decals.decals[1]);
  EXPECT_EQ(customizer.GetLoadout()->decalIndexBack, 1);
  decals.Upgrade(0, decals.decal_Null);  // shown, transparent, recorded as none
  EXPECT_TRUE(Shown(*decals.decalFront));
  EXPECT_EQ(decals.decalFront->Projector()->material, decals.decal_Null);
  EXPECT_EQ(customizer.GetLoadout()->decalIndexFront, -1);

  neon.Upgrade(neon.neons[0]);
  EXPECT_TRUE(Shown(*neon.Neon()));
  EXPECT_EQ(customizer.GetLoadout()->neonIndex, 0);
  // Unlike a decal, which stays shown with its transparent material, the neon object is switched
  // off when it is given neon_Null.
  neon.Upgrade(neon.neon_Null);
  EXPECT_FALSE(Shown(*neon.Neon()));
  EXPECT_EQ(customizer.GetLoadout()->neonIndex, -1);

  // A saved neon index naming the transparent material: no neon, no warning.
  neon.neons.push_back(neon.neon_Null);
  // The appended entry is last, so size minus one is a valid index. That separates this case from
  // an index past the end, which does warn.
  customizer.GetLoadout()->neonIndex = static_cast<int>(neon.neons.size()) - 1;
  platform_test::LogCapture log;
  // Runs the start-up path again so that it reads the index just written to the loadout. The
  // result is normalised to -1, the value for no neon.
  neon.Initialize();
  EXPECT_FALSE(Shown(*neon.Neon()));
  EXPECT_EQ(neon.index, -1);
  EXPECT_EQ(log.Count(LogKind::Warning), 0u);
}

TEST_F(CosmeticUpgradeTest, HideAllThenShowAllShowsPartsAndBlankProjectorsWithoutTouchingTheLoadout) {
  VEXA_CustomizationLoadout fitted;
  fitted.spoiler = 0;
  fitted.siren = 0;
  fitted.decalIndexLeft = 1;
  fitted.neonIndex = 1;
  Store(WriteLoadoutText(fitted));
  Register();
  VEXA_CarController* car = Spawn();
  VEXA_Customizer& customizer = CustomizerOf(*car);
  VEXA_VehicleUpgrade_DecalManager& decals = *customizer.DecalManager();
  // Proves that the stored decal was really applied. Without it, the later check for the
  // transparent material could pass on a slot that had never been filled.
  ASSERT_EQ(decals.decalLeft->Projector()->material, decals.decals[1]);
  // The stored choices, with the set-up record the car filled in at start.
  const std::string loaded = WriteLoadoutText(*customizer.GetLoadout());
  customizer.HideAll();
  EXPECT_FALSE(Shown(*customizer.SpoilerManager()->spoilers[0]));
  EXPECT_FALSE(Shown(*decals.decalLeft));
  // ShowAll is not the reverse of HideAll: the loadout names spoiler 0 and siren 0, yet each
  // spoiler and siren is shown, and the projectors get their transparent materials.
  customizer.ShowAll();
  for (const auto& spoiler : customizer.SpoilerManager()->spoilers) EXPECT_TRUE(Shown(*spoiler));
  for (const auto& siren : customizer.SirenManager()->sirens) EXPECT_TRUE(Shown(*siren));
  for (const auto* decal : {decals.decalFront.get(), decals.decalBack.get(), decals.decalLeft.get(),
                            decals.decalRight.get()}) {
    EXPECT_TRUE(Shown(*decal));
    EXPECT_EQ(decal->decalRenderer->material, decals.decal_Null);
  }
  EXPECT_TRUE(Shown(*customizer.NeonManager()->Neon()));
  EXPECT_EQ(customizer.NeonManager()->Neon()->neonRenderer->material, customizer.NeonManager()->neon_Null);
  // Comparing the whole serialized text catches a change to any field that is written out, not
  // just to the four set above.
  EXPECT_EQ(WriteLoadoutText(*customizer.GetLoadout()), loaded);
}

TEST_F(CosmeticUpgradeTest, ProjectorValidationInheritsScaleAndTakesTheDefaultMaterial) {
  Register();
  VEXA_CarController* car = Spawn();
  VEXA_VehicleUpgrade_Decal& decal = *CustomizerOf(*car).DecalManager()->decalBack;
  platform::DecalProjector& projector = *decal.Projector();
  // The next three values all differ from what validation enforces, so each check below fails if
  // its setting is left alone.
  projector.scaleMode = platform::DecalScaleMode::ScaleInvariant;
  projector.pivot = {0.0f, 0.0f, 0.5f};
  projector.drawDistance = 1000.0f;
  platform::Material fallback, stock, own;
  // The name is what sets these two materials apart. One called "Decal Default" is replaced by the
  // settings' fallback even though it is not null, while "Stripe" is kept as a deliberate choice.
  stock.SetName("Decal Default");
  own.SetName("Stripe");
  decal.VEXASettings()->defaultDecalMaterial = &fallback;
  projector.material = nullptr;
  decal.OnValidate();
  EXPECT_EQ(projector.scaleMode, platform::DecalScaleMode::InheritFromHierarchy);
  EXPECT_EQ(projector.pivot, platform::Vector3());
  EXPECT_EQ(projector.drawDistance, 500.0f);
  EXPECT_EQ(projector.material, &fallback);
  projector.material = &stock;
  decal.OnValidate();
  EXPECT_EQ(projector.material, &fallback);
  projector.material = &own;
  decal.OnValidate();
  EXPECT_EQ(projector.material, &own);
}

}  // namespace
