#pragma once
// User interface and customization: the heads-up canvas manager, the
// rebinding rows, and the customizer with its upgrade managers and loadout.

#include "ui/VEXA_CustomizationLoadout.h"
#include "ui/VEXA_Customizer.h"
#include "ui/VEXA_UIManager.h"
#include "ui/VEXA_UI_RebindInput.h"
#include "ui/VEXA_UpgradeComponent.h"
