#pragma once
// User interface and customization: the heads-up canvas manager with its
// dashboard, the dashboard buttons and gear slider, the message popup, the
// damage panel, the rebinding rows, and the customizer with its upgrade
// managers and loadout.

#include "ui/VEXA_CustomizationData.h"
#include "ui/VEXA_CustomizationLoadout.h"
#include "ui/VEXA_Customizer.h"
#include "ui/VEXA_SportyDamageUI.h"
#include "ui/VEXA_UIFormat.h"
#include "ui/VEXA_UIManager.h"
#include "ui/VEXA_UI_DashboardButton.h"
#include "ui/VEXA_UI_Informer.h"
#include "ui/VEXA_UI_RebindInput.h"
#include "ui/VEXA_UpgradeComponent.h"
#include "ui/VEXA_VehicleUpgrade_Decal.h"
#include "ui/VEXA_VehicleUpgrade_Neon.h"
#include "ui/VEXA_VehicleUpgrade_Paint.h"
#include "ui/VEXA_VehicleUpgrade_Performance.h"
#include "ui/VEXA_VehicleUpgrade_Siren.h"
#include "ui/VEXA_VehicleUpgrade_Spoiler.h"
#include "ui/VEXA_VehicleUpgrade_UpgradeManager.h"
#include "ui/VEXA_VehicleUpgrade_WheelManager.h"
