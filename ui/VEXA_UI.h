#pragma once
// User interface and customization: the heads-up canvas manager with its
// dashboard, the dashboard buttons and gear slider, the message popup, the
// damage panel, the rebinding rows, and the customizer with its upgrade
// managers and loadout.

#include "vexa/ui/VEXA_CustomizationData.h"
#include "vexa/ui/VEXA_CustomizationLoadout.h"
#include "vexa/ui/VEXA_Customizer.h"
#include "vexa/ui/VEXA_SportyDamageUI.h"
#include "vexa/ui/VEXA_UIFormat.h"
#include "vexa/ui/VEXA_UIManager.h"
#include "vexa/ui/VEXA_UI_DashboardButton.h"
#include "vexa/ui/VEXA_UI_Informer.h"
#include "vexa/ui/VEXA_UI_PhotoMode.h"
#include "vexa/ui/VEXA_UI_RebindInput.h"
#include "vexa/ui/VEXA_UpgradeComponent.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Decal.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Neon.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Paint.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Performance.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Siren.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Spoiler.h"
#include "vexa/ui/VEXA_VehicleUpgrade_UpgradeManager.h"
#include "vexa/ui/VEXA_VehicleUpgrade_WheelManager.h"
