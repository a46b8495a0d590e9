#pragma once
// The framework and vehicle core: settings and registry assets with their
// runtime copies, the component bases and module resolution, scene
// singletons, the vehicle root and its drivetrain modules, and the small
// shared records.

#include "core/assets/VEXA_GetAssetPath.h"
#include "core/assets/VEXA_RuntimeSettings.h"
#include "core/assets/VEXA_Settings.h"
#include "core/assets/VEXA_Version.h"
#include "core/drivetrain/VEXA_Event_Output.h"
#include "core/drivetrain/VEXA_Output.h"
#include "core/modules/VEXA_LightBox.h"
#include "core/scene/VEXA_SceneManager.h"
#include "core/scene/VEXA_Singleton.h"
#include "core/vehicle/IVEXA_Component.h"
#include "core/vehicle/VEXA_CarController.h"
#include "core/vehicle/VEXA_Component.h"
#include "core/vehicle/VEXA_GenericComponent.h"
#include "core/vehicle/VEXA_GetBounds.h"
#include "core/vehicle/VEXA_MainComponent.h"
#include "core/vehicle/VEXA_UIComponent.h"
