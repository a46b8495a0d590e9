#pragma once
// The host's maths in one include: vectors, rotations, matrices, scalar
// helpers, colours, boxes, rays, planes, rectangles, keyed curves, random
// numbers and noise. Conventions: left-handed, x right, y up, z forward;
// angles in degrees at the API; single-precision floats.

#include "vexa/platform/math/animation_curve.h"
#include "vexa/platform/math/bounds.h"
#include "vexa/platform/math/color.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/math/matrix4x4.h"
#include "vexa/platform/math/perlin.h"
#include "vexa/platform/math/plane.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/random.h"
#include "vexa/platform/math/ray.h"
#include "vexa/platform/math/rect.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/math/vector4.h"
