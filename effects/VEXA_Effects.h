#pragma once
// Vehicle audio, lights and effects: sound and its mixer routing, lamps,
// particles, skid marks and the vehicle's visual add-ons.

#include "vexa/effects/VEXA_Audio.h"
#include "vexa/effects/VEXA_AudioCategory.h"
#include "vexa/effects/VEXA_AudioSource.h"
#include "vexa/effects/VEXA_AudioTimeScale.h"
#include "vexa/effects/VEXA_BodyTilt.h"
#include "vexa/effects/VEXA_Exhausts.h"
#include "vexa/effects/VEXA_Light.h"
#include "vexa/effects/VEXA_LightCones.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/effects/VEXA_Lod.h"
#include "vexa/effects/VEXA_Particles.h"
#include "vexa/effects/VEXA_SkidmarksManager.h"
#include "vexa/effects/VEXA_TireDeformation.h"
#include "vexa/effects/VEXA_Visual_Dashboard.h"
#include "vexa/effects/VEXA_WheelBlur.h"
