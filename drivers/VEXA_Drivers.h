#pragma once
// Drivers and cameras: the input record and the input manager with its input
// events, the touch controls and their aggregate, the vehicle's input stage, the AI
// driver, the player camera, the vehicle's exterior cameras and the stored
// rebindings.

#include "vexa/drivers/VEXA_AI.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/cameras/VEXA_Exterior_Cameras.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/drivers/input/VEXA_InputManager.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/drivers/input/VEXA_MobileInputs.h"
#include "vexa/drivers/input/VEXA_RebindSaveLoad.h"
#include "vexa/drivers/mobile/VEXA_UIController.h"
#include "vexa/drivers/mobile/VEXA_UI_Drag.h"
#include "vexa/drivers/mobile/VEXA_UI_DraggableControl.h"
#include "vexa/drivers/mobile/VEXA_UI_Joystick.h"
#include "vexa/drivers/mobile/VEXA_UI_MobileLayoutManager.h"
#include "vexa/drivers/mobile/VEXA_UI_MobileSafeArea.h"
#include "vexa/drivers/mobile/VEXA_UI_SetMobileController.h"
#include "vexa/drivers/mobile/VEXA_UI_SteeringWheelController.h"
