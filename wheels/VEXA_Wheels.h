#pragma once
// Wheel and tire physics: the plain records a wheel and the wheel solver share,
// and the stateless models the solver runs for every wheel in each physics
// step, all allocation-free over plain arrays.
//
//   VEXA_WheelConstants.h   every tuning constant of the models
//   VEXA_WheelRecords.h     authored wheel settings and data, solver state, published result
//   VEXA_BodyState.h        the body state a step reads
//   VEXA_WheelContact.h     sphere-fan contact probes and their resolution
//   VEXA_Suspension.h       spring, damper, end stops, sprung mass, anti-roll
//   VEXA_Tire.h             Magic Formula tire and slip relaxation
//   VEXA_WheelAlignment.h   camber, caster and toe
//   VEXA_WheelIntegrator.h  substepped tyre and wheel-spin integration
//   VEXA_WheelConversion.h  wheels described by the older friction curves
//   VEXA_WheelSolverMath.h  wheel maths shared with the assists and the AI driver

#include "vexa/wheels/models/VEXA_BodyState.h"
#include "vexa/wheels/models/VEXA_Suspension.h"
#include "vexa/wheels/models/VEXA_Tire.h"
#include "vexa/wheels/models/VEXA_WheelAlignment.h"
#include "vexa/wheels/models/VEXA_WheelConstants.h"
#include "vexa/wheels/models/VEXA_WheelContact.h"
#include "vexa/wheels/models/VEXA_WheelConversion.h"
#include "vexa/wheels/models/VEXA_WheelIntegrator.h"
#include "vexa/wheels/models/VEXA_WheelRecords.h"
#include "vexa/wheels/models/VEXA_WheelSolverMath.h"
