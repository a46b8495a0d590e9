#pragma once
// Damage and deformation: the damage component, its consequences, the
// deformation solver and detachable body panels.

#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DamageMechanics.h"
#include "vexa/damage/VEXA_DamageZone.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/damage/VEXA_DetachablePart.h"
#include "vexa/damage/VEXA_Octree.h"
#include "vexa/damage/VEXA_SkinnedVertexDamage.h"
