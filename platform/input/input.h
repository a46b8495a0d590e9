#pragma once
// platform/input: what the host offers for player input.
//
//   devices.h            Keyboard, Mouse, Touchscreen, Gamepad (and the DualSense layout),
//                        Joystick, SteeringWheel, HShifter, Accelerometer
//   input_device.h       devices, device kinds and layouts with inheritance
//   input_control.h      controls and their values
//   control_path.h       binding paths ("<Gamepad>/rightTrigger")
//   input_action.h       actions, bindings, composites, callbacks, overrides, display strings
//   input_action_asset.h action maps and assets, the asset file format, overrides as JSON
//   rebinding.h          interactive rebinding
//   input_system.h       the runtime service that samples devices once per frame, and the
//                        simulated-device API for tests and headless runs
//   cursor.h             the mouse cursor's lock state and visibility (a window applies them)
//   sdl/sdl_input.h      the feed from SDL events for the windowed demo

#include "vexa/platform/input/control_path.h"
#include "vexa/platform/input/cursor.h"
#include "vexa/platform/input/devices.h"
#include "vexa/platform/input/input_action.h"
#include "vexa/platform/input/input_action_asset.h"
#include "vexa/platform/input/input_control.h"
#include "vexa/platform/input/input_device.h"
#include "vexa/platform/input/input_system.h"
#include "vexa/platform/input/rebinding.h"
