#pragma once
// Vehicle audio, lights and effects: sound and its mixer routing, lamps,
// particles, skid marks and the vehicle's visual add-ons.

#include "effects/VEXA_Audio.h"
#include "effects/VEXA_AudioCategory.h"
#include "effects/VEXA_AudioSource.h"
#include "effects/VEXA_AudioTimeScale.h"
#include "effects/VEXA_BodyTilt.h"
#include "effects/VEXA_Exhausts.h"
#include "effects/VEXA_Light.h"
#include "effects/VEXA_LightCones.h"
#include "effects/VEXA_Lights.h"
#include "effects/VEXA_Lod.h"
#include "effects/VEXA_Particles.h"
#include "effects/VEXA_SkidmarksManager.h"
#include "effects/VEXA_TireDeformation.h"
#include "effects/VEXA_Visual_Dashboard.h"
#include "effects/VEXA_WheelBlur.h"
