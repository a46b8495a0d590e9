#pragma once
// The framework and vehicle core: settings and registry assets with their
// runtime copies, the component bases and module resolution, scene
// singletons, the vehicle root and its drivetrain modules, and the small
// shared records.

#include "vexa/core/assets/VEXA_GetAssetPath.h"
#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/assets/VEXA_Version.h"
#include "vexa/core/drivetrain/VEXA_Event_Output.h"
#include "vexa/core/drivetrain/VEXA_Output.h"
#include "vexa/core/modules/VEXA_LightBox.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/scene/VEXA_Singleton.h"
#include "vexa/core/vehicle/IVEXA_Component.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/core/vehicle/VEXA_GetBounds.h"
#include "vexa/core/vehicle/VEXA_MainComponent.h"
#include "vexa/core/vehicle/VEXA_UIComponent.h"
