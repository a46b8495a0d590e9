#pragma once
// The framework and vehicle core: settings and registry assets with their
// runtime copies, the component bases and module resolution, scene
// singletons, the vehicle root and its drivetrain modules, and the small
// shared records.

#include "core/IVEXA_Component.h"
#include "core/VEXA_CarController.h"
#include "core/VEXA_Component.h"
#include "core/VEXA_Event_Output.h"
#include "core/VEXA_GenericComponent.h"
#include "core/VEXA_GetAssetPath.h"
#include "core/VEXA_GetBounds.h"
#include "core/VEXA_LightBox.h"
#include "core/VEXA_MainComponent.h"
#include "core/VEXA_Output.h"
#include "core/VEXA_RuntimeSettings.h"
#include "core/VEXA_SceneManager.h"
#include "core/VEXA_Settings.h"
#include "core/VEXA_Singleton.h"
#include "core/VEXA_UIComponent.h"
#include "core/VEXA_Version.h"
