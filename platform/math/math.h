#pragma once
// The host's maths in one include: vectors, rotations, matrices, scalar
// helpers, colours, boxes, rays, planes, rectangles, keyed curves, random
// numbers and noise. Conventions: left-handed, x right, y up, z forward;
// angles in degrees at the API; single-precision floats.

#include "platform/math/animation_curve.h"
#include "platform/math/bounds.h"
#include "platform/math/color.h"
#include "platform/math/mathf.h"
#include "platform/math/matrix4x4.h"
#include "platform/math/perlin.h"
#include "platform/math/plane.h"
#include "platform/math/quaternion.h"
#include "platform/math/random.h"
#include "platform/math/ray.h"
#include "platform/math/rect.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"
#include "platform/math/vector4.h"
