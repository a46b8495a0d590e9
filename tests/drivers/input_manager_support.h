/*
 * Lets a test act on a simulated device, run a frame and compare what the input manager raised as
 * plain text. Press and Release find a control by its path, change it and run the frame
 * themselves. EventLog connects its handlers to the manager's static events, so subscribing needs
 * no manager instance, and each handler appends one line. Take hands the lines over and empties
 * the log, so every step of a test can be checked on its own.
 */
#pragma once
// Shared set-up of the input manager suites: a fresh runtime with its input
// system, simulated devices, and a recorder of the 27 input events.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/drivers/input/VEXA_InputManager.h"
#include "vexa/platform/input/input.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/event_system.h"
#include "tests/support/runtime_fixture.h"

namespace drivers_test {

class InputManagerTest : public platform_test::RuntimeTest {
 protected:
  platform::InputSystem& input() { return platform::InputSystem::Current(); }
  // Looked up on each call and dereferenced at once, so an instance must be available when a test
  // uses this or Record.
  QuorvaneGames::VEXA_InputManager& Manager() { return *QuorvaneGames::VEXA_InputManager::Instance(); }
  QuorvaneGames::VEXA_Inputs& Record() { return *Manager().GetInputs(); }

  // The control at a local path of a device ("3", "rightTrigger", "gear2").
  static platform::InputControl& At(const platform::InputDevice& device, std::string_view path) {
    platform::InputControl* control = device.TryGetChildControl(path);
    // The path is added to the failure message, so a misspelled control name can be read from the
    // test output.
    EXPECT_NE(control, nullptr) << path;
    return *control;
  }
  void Press(const platform::InputDevice& device, std::string_view path) {
    input().Press(At(device, path));
    // The change takes effect in the frame run here. The control then stays down through later
    // frames until Release, so a press followed by a release spans two frames.
    rt().Frame();
  }
  void Release(const platform::InputDevice& device, std::string_view path) {
    input().Release(At(device, path));
    rt().Frame();
  }

  // A selected text field with keyboard focus (or its focus taken away).
  void SetTyping(bool typing) {
    // The event system and the field are made on the first call, even one with false, and reused
    // afterwards. The field stays selected from then on; later calls change only its keyboard
    // focus.
    if (field_ == nullptr) {
      platform::GameObject* events = platform::GameObject::Create("EventSystem");
      platform::EventSystem* system = events->AddComponent<platform::EventSystem>();
      platform::GameObject* field = platform::GameObject::Create("Name Field");
      field_ = field->AddComponent<platform::TextInputField>();
      system->SetSelectedGameObject(field);
    }
    field_->SetFocused(typing);
  }

 private:
  // Points to a component in the scene and does not own it. It is null at the start of each test,
  // because every test gets a new fixture object.
  platform::TextInputField* field_ = nullptr;
};

// Records every input event as a line: "GearShiftedTo 2", "LookBack false".
struct EventLog {
  using M = QuorvaneGames::VEXA_InputManager;
  // Lines stand in the order in which the events arrived, so comparing the whole vector checks the
  // order as well as the content.
  std::vector<std::string> lines;

  void GearShiftedUp() { lines.emplace_back("GearShiftedUp"); }
  void GearShiftedDown() { lines.emplace_back("GearShiftedDown"); }
  void GearShiftedTo(int gear) { lines.push_back("GearShiftedTo " + std::to_string(gear)); }
  void GearShiftedToN() { lines.emplace_back("GearShiftedToN"); }
  // Enumerators are logged by their number, since C++ gives no names for them. Expected lines such
  // as "GearToggle 1" therefore depend on the enum's values and change if these do.
  void GearToggle(QuorvaneGames::VEXA_Gearbox::TransmissionType t) {
    lines.push_back("GearToggle " + std::to_string(static_cast<int>(t)));
  }
  void AutomaticGear(QuorvaneGames::VEXA_Gearbox::SemiAutomaticDNRPGear g) {
    lines.push_back("AutomaticGear " + std::to_string(static_cast<int>(g)));
  }
  void ChangedCamera() { lines.emplace_back("ChangedCamera"); }
  // The explicit std::string is needed: a literal plus the chosen literal would add two pointers,
  // which does not compile.
  void LookBack(bool state) { lines.push_back(std::string("LookBack ") + (state ? "true" : "false")); }
  void HoldOrbit(bool state) { lines.push_back(std::string("HoldOrbit ") + (state ? "true" : "false")); }
  void LowBeam() { lines.emplace_back("LowBeam"); }
  void HighBeam() { lines.emplace_back("HighBeam"); }
  void LeftIndicator() { lines.emplace_back("LeftIndicator"); }
  void RightIndicator() { lines.emplace_back("RightIndicator"); }
  void Indicators() { lines.emplace_back("Indicators"); }
  void StartEngine() { lines.emplace_back("StartEngine"); }
  void StopEngine() { lines.emplace_back("StopEngine"); }
  void SteeringHelper() { lines.emplace_back("SteeringHelper"); }
  void TractionHelper() { lines.emplace_back("TractionHelper"); }
  void AngularDragHelper() { lines.emplace_back("AngularDragHelper"); }
  // Here and for ESP and TCS the logged line is in capitals while the handler's name is not;
  // expected lines must follow the logged spelling.
  void Abs() { lines.emplace_back("ABS"); }
  void Esp() { lines.emplace_back("ESP"); }
  void Tcs() { lines.emplace_back("TCS"); }
  void Record() { lines.emplace_back("Record"); }
  void Replay() { lines.emplace_back("Replay"); }
  void TrailerDetach() { lines.emplace_back("TrailerDetach"); }
  void Options() { lines.emplace_back("Options"); }
  void FeatureLab() { lines.emplace_back("FeatureLab"); }

  // Call this before the input to be observed. Each subscription is given this object's address,
  // so the log must not be moved or destroyed while events can still reach it. A new event needs
  // both a handler above and a subscription here, or it goes unrecorded.
  void SubscribeAll() {
    M::OnGearShiftedUp.Subscribe(this, &EventLog::GearShiftedUp);
    M::OnGearShiftedDown.Subscribe(this, &EventLog::GearShiftedDown);
    M::OnGearShiftedTo.Subscribe(this, &EventLog::GearShiftedTo);
    M::OnGearShiftedToN.Subscribe(this, &EventLog::GearShiftedToN);
    M::OnGearToggle.Subscribe(this, &EventLog::GearToggle);
    M::OnAutomaticGear.Subscribe(this, &EventLog::AutomaticGear);
    M::OnChangedCamera.Subscribe(this, &EventLog::ChangedCamera);
    M::OnLookBackCamera.Subscribe(this, &EventLog::LookBack);
    M::OnHoldOrbitCamera.Subscribe(this, &EventLog::HoldOrbit);
    M::OnPressedLowBeamLights.Subscribe(this, &EventLog::LowBeam);
    M::OnPressedHighBeamLights.Subscribe(this, &EventLog::HighBeam);
    M::OnPressedLeftIndicatorLights.Subscribe(this, &EventLog::LeftIndicator);
    M::OnPressedRightIndicatorLights.Subscribe(this, &EventLog::RightIndicator);
    M::OnPressedIndicatorLights.Subscribe(this, &EventLog::Indicators);
    M::OnStartEngine.Subscribe(this, &EventLog::StartEngine);
    M::OnStopEngine.Subscribe(this, &EventLog::StopEngine);
    M::OnSteeringHelper.Subscribe(this, &EventLog::SteeringHelper);
    M::OnTractionHelper.Subscribe(this, &EventLog::TractionHelper);
    M::OnAngularDragHelper.Subscribe(this, &EventLog::AngularDragHelper);
    M::OnABS.Subscribe(this, &EventLog::Abs);
    M::OnESP.Subscribe(this, &EventLog::Esp);
    M::OnTCS.Subscribe(this, &EventLog::Tcs);
    M::OnRecord.Subscribe(this, &EventLog::Record);
    M::OnReplay.Subscribe(this, &EventLog::Replay);
    M::OnTrailerDetach.Subscribe(this, &EventLog::TrailerDetach);
    M::OnOptions.Subscribe(this, &EventLog::Options);
    M::OnFeatureLab.Subscribe(this, &EventLog::FeatureLab);
  }
  // The lines since the last call.
  std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

}  // namespace drivers_test
