#pragma once
// Damage and deformation: the damage component, its consequences, the
// deformation solver and detachable body panels.

#include "damage/VEXA_Damage.h"
#include "damage/VEXA_DamageMechanics.h"
#include "damage/VEXA_DamageZone.h"
#include "damage/VEXA_DeformationSolver.h"
#include "damage/VEXA_DetachablePart.h"
#include "damage/VEXA_Octree.h"
#include "damage/VEXA_SkinnedVertexDamage.h"
