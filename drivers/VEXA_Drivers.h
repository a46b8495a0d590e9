#pragma once
// Drivers and cameras: the vehicle's input stage, the AI driver and the
// vehicle's exterior cameras.

#include "drivers/VEXA_AI.h"
#include "drivers/VEXA_Exterior_Cameras.h"
#include "drivers/VEXA_Input.h"
