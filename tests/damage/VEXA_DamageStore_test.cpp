// Stored damage on the floating test vehicle: a save, repair and load gives
// the damage back exactly; older records restore only meshes, wheel poses and
// lamps; records that no longer fit or do not read are refused with the
// vehicle unchanged; a failed store write keeps what was stored; vehicles
// without a saveName never share a key.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "vexa/damage/VEXA_DamageData.h"
#include "vexa/damage/VEXA_DetachablePart.h"
#include "vexa/effects/VEXA_Light.h"
#include "vexa/platform/physics/configurable_joint.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/storage/key_value_store.h"
#include "tests/damage/damage_test_support.h"
#include "tests/support/log_capture.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Prefs;
using platform::Vector3;

// The car has one of each thing a record holds: a mesh, wheels, a lamp and a detachable part.
// Crash damages them all, so a field lost in saving or loading shows up as a difference.
class DamageStoreTest : public damage_test::DamageTest {
 protected:
  // Cars built in the same test share this mesh, which lets a test alter the authored geometry
  // between two cars.
  DamageStoreTest() { box_ = Keep(platform::ProceduralMesh::Box()); }

  VEXA_CarController* Car(const char* name = "StoreCar") {
    // A local copy lets the lambda capture the pointer alone instead of the fixture.
    platform::Mesh* box = box_;
    VEXA_CarController* car = Vehicle([box](GameObject& root, VEXA_Damage& damage) {
      damage.wheelDamageMode = VEXA_Damage::WheelDamageMode::Mechanical;
      damage.deformationDirectionMode = VEXA_Damage::DeformationDirectionMode::Corrected;
      AddPart(root, "Front", box, {0.0f, 0.5f, 1.5f});
      GameObject::Create("HeadLamp", &root.transform())->transform().SetLocalPosition({0.0f, 0.5f, 2.0f});
      root.transform().Find("HeadLamp")->gameObject().AddComponent<VEXA_Light>();
      GameObject* hood = GameObject::Create("Hood", &root.transform());
      hood->AddComponent<platform::Rigidbody>();
      // The hood's joint is tied to the root's body before the detachable part is added.
      hood->AddComponent<platform::ConfigurableJoint>()->SetConnectedBody(root.GetComponent<platform::Rigidbody>());
      hood->AddComponent<VEXA_DetachablePart>();
    });
    // The name has to be set before the steps, because an empty saveName is filled from it and the
    // storage key is built from that. "StoreCar" leads to the key "StoreCar_DamageData".
    car->gameObject().SetName(name);
    Steps(2);
    return car;
  }
  static VEXA_WheelCollider& Wheel(VEXA_CarController* car, int i) {
    return *car->AllWheelColliders()[static_cast<std::size_t>(i)];
  }
  // Dents the front, bends wheel 0, breaks the lamp, weakens the hood, tears
  // off wheel 1 and lets wheel 2 go flat.
  void Crash(VEXA_CarController* car) {
    VEXA_Damage* damage = DamageOf(car);
    damage->ApplyImpact(car->transform().TransformPoint({0.0f, 0.5f, 2.0f}), Vector3::back(), 60000.0f, true, 0);
    // Added to the damaged record directly, so wheel 0 is sure to be off its original place
    // however far the impact reaches.
    damage->damagedWheelData[0].wheelPosition += Vector3(0.05f, 0.0f, 0.0f);
    damage->lights[0]->broken = true;
    damage->parts[0]->strength = 60.0f;
    damage->DetachWheel(&Wheel(car, 1));
    Wheel(car, 2).Deflate();
    // Lets the damage take effect before a test copies vertices and wheel positions.
    Steps(1);
  }

  platform::Mesh* box_ = nullptr;
};

TEST_F(DamageStoreTest, SaveRepairLoadGivesTheDamageBack) {
  VEXA_CarController* car = Car();
  VEXA_Damage* damage = DamageOf(car);
  EXPECT_EQ(damage->saveName, "StoreCar") << "an empty saveName takes the root's name";
  Crash(car);
  ASSERT_FALSE(Wheel(car, 1).IsLive());
  const std::vector<Vector3> dented = damage->meshFilters[0]->mesh()->vertices();
  const Vector3 wheelPose = Wheel(car, 0).transform().localPosition();
  damage->Save();
  ASSERT_TRUE(Prefs::HasKey("StoreCar_DamageData"));

  // A zone edited to 150 in the stored text reads as 100.
  nlohmann::ordered_json stored = nlohmann::ordered_json::parse(Prefs::GetString("StoreCar_DamageData"));
  std::vector<std::string> keys;
  for (auto it = stored.begin(); it != stored.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"originalMeshData", "damagedMeshData", "originalWheelData",
                                            "damagedWheelData", "lightData", "dataVersion", "zoneHealth", "partData",
                                            "wheelDeflated", "wheelDetached"}));
  stored["zoneHealth"][1] = 150;
  ASSERT_TRUE(Prefs::SetString("StoreCar_DamageData", stored.dump()));

  // The repair wipes the damage from the car, and the checks after it confirm that. Whatever is
  // found after Load must therefore come from the record.
  damage->repairNow = true;
  Steps(2);
  ASSERT_TRUE(damage->repaired);
  ASSERT_TRUE(Wheel(car, 1).IsLive());
  ASSERT_NE(damage->meshFilters[0]->mesh()->vertices(), dented);

  // The crash may have raised events of its own, so the list is emptied to count only the one from
  // Load.
  damage_test::Events().damaged.clear();
  damage->Load();
  EXPECT_EQ(damage_test::Events().damaged.size(), 1u);
  EXPECT_EQ(damage->meshFilters[0]->mesh()->vertices(), dented);  // bit for bit
  EXPECT_EQ(Wheel(car, 0).transform().localPosition(), wheelPose);
  EXPECT_FALSE(Wheel(car, 1).IsLive());
  EXPECT_TRUE(Wheel(car, 2).deflated);
  EXPECT_TRUE(damage->lights[0]->broken);
  EXPECT_FLOAT_EQ(damage->parts[0]->strength, 60.0f);
  EXPECT_EQ(damage->zoneHealth[1], 100.0f);
  EXPECT_FALSE(damage->repaired);
}

TEST_F(DamageStoreTest, AnOlderRecordRestoresOnlyMeshesWheelPosesAndLamps) {
  VEXA_CarController* car = Car();
  VEXA_Damage* damage = DamageOf(car);
  Crash(car);
  const std::vector<Vector3> dented = damage->meshFilters[0]->mesh()->vertices();
  damage->Save();
  nlohmann::json stored = nlohmann::json::parse(Prefs::GetString("StoreCar_DamageData"));
  // The record still holds zones, parts and wheel states, so it is the version number and not a
  // missing field that makes Load pass over them.
  stored["dataVersion"] = 0;
  ASSERT_TRUE(Prefs::SetString("StoreCar_DamageData", stored.dump()));
  damage->repairNow = true;
  Steps(2);
  damage->Load();
  EXPECT_EQ(damage->meshFilters[0]->mesh()->vertices(), dented);
  EXPECT_TRUE(damage->lights[0]->broken);
  // From here on the values are those the repair left: full zones, a part strength of 100 instead
  // of 60, wheel 1 attached and wheel 2 inflated.
  EXPECT_EQ(damage->zoneHealth, (std::vector<float>{100.0f, 100.0f, 100.0f, 100.0f}));
  EXPECT_FLOAT_EQ(damage->parts[0]->strength, 100.0f);
  EXPECT_TRUE(Wheel(car, 1).IsLive());
  EXPECT_FALSE(Wheel(car, 2).deflated);
}

TEST_F(DamageStoreTest, RecordsThatNoLongerFitOrReadAreRefused) {
  VEXA_CarController* car = Car();
  VEXA_Damage* damage = DamageOf(car);
  Crash(car);
  damage->Save();
  const std::string good = Prefs::GetString("StoreCar_DamageData");
  // The car is repaired first, so "unchanged" below means an undamaged car, and damage let in from
  // a refused record would show.
  damage->repairNow = true;
  Steps(2);
  nlohmann::json fewerWheels = nlohmann::json::parse(good);
  // One wheel goes from both lists, so the record agrees with itself and is refused only because
  // the car has four wheels.
  fewerWheels["originalWheelData"].erase(0);
  fewerWheels["damagedWheelData"].erase(0);
  nlohmann::json wrongType = nlohmann::json::parse(good);
  // Still valid JSON, so this fails on reading the value and not on parsing the text.
  wrongType["originalMeshData"][0]["meshVerts"][0]["x"] = "one";
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  const std::string layout = "Saved damage data doesn't match the current rig of vehicle 'StoreCar' (mesh/wheel "
                             "layout changed since save). Skipping load; vehicle left intact.";
  const std::string unreadable = "Damage data couldn't found on the vehicle named: StoreCar!";
  // Each case reaches a different check. Half of the text does not parse, while "{}" parses but
  // holds no meshes and is refused when the geometry is compared.
  for (const Case& c : {Case{"a wheel fewer", fewerWheels.dump(), layout},
                        Case{"truncated", good.substr(0, good.size() / 2), unreadable},
                        Case{"a string for a number", wrongType.dump(), unreadable},
                        Case{"empty object", "{}", "Saved damage has different original mesh geometry"}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Prefs::SetString("StoreCar_DamageData", c.text));
    const std::vector<Vector3> before = damage->meshFilters[0]->mesh()->vertices();
    // A new capture for each case, so a message logged by the case before can't satisfy this one.
    platform_test::LogCapture log;
    damage_test::Events().damaged.clear();
    damage->Load();
    EXPECT_TRUE(log.Contains(c.message));
    EXPECT_EQ(damage->meshFilters[0]->mesh()->vertices(), before);
    EXPECT_TRUE(damage->repaired);
    EXPECT_TRUE(Wheel(car, 1).IsLive());
    EXPECT_TRUE(damage_test::Events().damaged.empty());
  }
}

TEST_F(DamageStoreTest, AMovedAuthoredVertexRefusesTheStoredGeometry) {
  VEXA_CarController* first = Car();
  Crash(first);
  DamageOf(first)->Save();
  // The first car is gone before the shared mesh is edited; its record stays in the store and is
  // what the second car finds under the same name.
  platform::Destroy(&first->gameObject());
  Steps(1);
  std::vector<Vector3> vertices = box_->vertices();
  // Small, but not lost in rounding: near 0.5 neighbouring floats are about 0.00000006 apart. The
  // geometry check must notice even this difference.
  vertices[0].x += 1e-6f;
  box_->SetVertices(vertices);
  VEXA_CarController* second = Car();
  platform_test::LogCapture log;
  DamageOf(second)->Load();
  EXPECT_TRUE(log.Contains("Saved damage has different original mesh geometry for vehicle 'StoreCar'. Skipping "
                           "load; vehicle left intact."));
  EXPECT_TRUE(DamageOf(second)->repaired);
}

TEST_F(DamageStoreTest, AFailedWriteKeepsWhatWasStored) {
  VEXA_CarController* car = Car();
  VEXA_Damage* damage = DamageOf(car);
  // Any text will do here, since the test only asks whether it is still there after the failed
  // save.
  ASSERT_TRUE(Prefs::SetString("StoreCar_DamageData", "old"));
  Prefs::current()->SetWriteFailureForTesting(true);
  platform_test::LogCapture log;
  damage->Save();
  // The message is checked in two pieces because the reason in the brackets is not fixed by the
  // test.
  EXPECT_TRUE(log.Contains(platform::LogKind::Error, "Damage save failed for 'StoreCar_DamageData' ("));
  EXPECT_TRUE(log.Contains(". Stored damage is unchanged."));
  Prefs::current()->SetWriteFailureForTesting(false);
  EXPECT_EQ(Prefs::GetString("StoreCar_DamageData"), "old");

  // Second half: with nothing stored beforehand, a failed save must not leave a new key behind.
  ASSERT_TRUE(Prefs::DeleteKey("StoreCar_DamageData"));
  Prefs::current()->SetWriteFailureForTesting(true);
  damage->Save();
  Prefs::current()->SetWriteFailureForTesting(false);
  EXPECT_FALSE(Prefs::HasKey("StoreCar_DamageData"));
}

TEST_F(DamageStoreTest, TheWebLimitAndVehiclesWithoutASaveName) {
  std::string error;
  // The store is reached through this function, so the size check can be tried with plain strings
  // instead of a real record.
  const VEXA_DamageData::StoreWrite write = [](const std::string& k, const std::string& v) {
    return Prefs::SetString(k, v);
  };
  // The limit is 1024 * 1024 = 1048576 bytes and is itself refused, so 1048575 is the largest size
  // accepted. The letters take one byte each in UTF-8, so length and byte count agree.
  EXPECT_TRUE(VEXA_DamageData::TrySaveJson("web", std::string(1048575, 'a'), true, write, error));
  EXPECT_FALSE(VEXA_DamageData::TrySaveJson("web", std::string(1048576, 'b'), true, write, error));
  EXPECT_NE(error.find("(1048576 UTF-8 bytes). Web"), std::string::npos);
  // The refused text is one byte longer, so this size shows that the earlier value was not
  // overwritten.
  EXPECT_EQ(Prefs::GetString("web").size(), 1048575u);

  VEXA_CarController* left = Car("LeftCar");
  VEXA_CarController* right = Car("RightCar");
  EXPECT_EQ(DamageOf(left)->saveName, "LeftCar");
  EXPECT_EQ(DamageOf(right)->saveName, "RightCar");
  // Only the left car is damaged, so its record must differ from the right one's. Had the two
  // shared a key, both reads would return the same text.
  Crash(left);
  DamageOf(left)->Save();
  DamageOf(right)->Save();
  EXPECT_NE(Prefs::GetString("LeftCar_DamageData"), Prefs::GetString("RightCar_DamageData"));

  // Emptied only after the record was saved, so Save and Delete now run without a name. A bare
  // "_DamageData" key would be common to all unnamed vehicles, so neither may use it.
  DamageOf(left)->saveName.clear();
  platform_test::LogCapture log;
  DamageOf(left)->Save();
  DamageOf(left)->Delete();
  EXPECT_FALSE(Prefs::HasKey("_DamageData"));
  EXPECT_TRUE(Prefs::HasKey("LeftCar_DamageData"));
  // One warning from Save and one from Delete.
  EXPECT_EQ(log.Count(platform::LogKind::Warning, "needs a saveName"), 2u);
}

}  // namespace
