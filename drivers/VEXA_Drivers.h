#pragma once
// Drivers and cameras: the input record and the input manager with its input
// events, the touch controls and their aggregate, the vehicle's input stage, the AI
// driver, the player camera, the vehicle's exterior cameras and the stored
// rebindings.

#include "drivers/VEXA_AI.h"
#include "drivers/cameras/VEXA_Camera.h"
#include "drivers/cameras/VEXA_Exterior_Cameras.h"
#include "drivers/input/VEXA_Input.h"
#include "drivers/input/VEXA_InputManager.h"
#include "drivers/input/VEXA_Inputs.h"
#include "drivers/input/VEXA_MobileInputs.h"
#include "drivers/input/VEXA_RebindSaveLoad.h"
#include "drivers/mobile/VEXA_UIController.h"
#include "drivers/mobile/VEXA_UI_Drag.h"
#include "drivers/mobile/VEXA_UI_DraggableControl.h"
#include "drivers/mobile/VEXA_UI_Joystick.h"
#include "drivers/mobile/VEXA_UI_MobileLayoutManager.h"
#include "drivers/mobile/VEXA_UI_MobileSafeArea.h"
#include "drivers/mobile/VEXA_UI_SetMobileController.h"
#include "drivers/mobile/VEXA_UI_SteeringWheelController.h"
