#pragma once
// The customization suites' vehicle: the shared test vehicle with its demo
// customizer, its body painted with a material of the suite's own, stored
// loadouts written straight into the runtime's key-value store.

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoCarCustomizer.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/key_value_store.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/vehicle/test_vehicle.h"
#include "vexa/ui/VEXA_Customizer.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Paint.h"

namespace customization_test {

class CustomizationTest : public platform_test::RuntimeTest {
 protected:
  static constexpr const char* kSaveName = "TestVehicle";

  CustomizationTest() { body.color = platform::Color(0.85f, 0.12f, 0.10f, 1.0f); }

  // Registers the test vehicle `name` (its save name too; its body drawn
  // with `body`), `extra` last. A template is built once, so a suite that
  // needs another build registers another name.
  void Register(std::function<void(platform::GameObject&)> extra = {},
                vehicle_test::TestVehicleOptions options = {}, const std::string& name = kSaveName) {
    saveName = name;
    vehicle_test::RegisterTestVehicle(name, options, [this, extra](platform::GameObject& root) {
      if (auto* renderer = root.transform().Find("Body")->gameObject().GetComponent<platform::MeshRenderer>())
        renderer->SetSharedMaterial(&body);
      QuorvaneGames::VEXA_DemoCarCustomizer::PaintBody(root, &body);
      if (extra) extra(root);
    });
  }
  // A woken copy; `started` runs one frame so that the object has started.
  QuorvaneGames::VEXA_CarController* Spawn(bool started = true) {
    QuorvaneGames::VEXA_CarController* car = vehicle_test::SpawnTestVehicle(saveName);
    if (started) rt().Frame();
    return car;
  }
  static QuorvaneGames::VEXA_Customizer& CustomizerOf(QuorvaneGames::VEXA_CarController& car) {
    return *car.Customizer();
  }
  void Store(const std::string& text) const { platform::Prefs::SetString(saveName, text); }
  std::string Stored() const { return platform::Prefs::GetString(saveName); }
  bool HasStored() const { return platform::Prefs::HasKey(saveName); }
  // The colour the body renderer draws.
  static platform::Color BodyColor(QuorvaneGames::VEXA_CarController& car) {
    const auto* renderer = car.transform().Find("Body")->gameObject().GetComponent<platform::MeshRenderer>();
    return renderer->drawnMaterial(0)->color;
  }

  platform::Material body;  // the shared body material
  std::string saveName = kSaveName;
};

}  // namespace customization_test
