// Matrices, colours, boxes, rays, planes and rectangles.
#include <gtest/gtest.h>

#include "vexa/platform/math/math.h"
#include "tests/platform/math_test_support.h"

namespace {
using namespace platform;

using math_test::ExpectNear;

// Adds a matrix form to the imported overloads. Elements are compared by flat index, so a failure
// at element 4 means row 0, column 1.
void ExpectNear(const Matrix4x4& actual, const Matrix4x4& expected, float tolerance) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

struct TrsPose {
  Vector3 position;
  Vector3 euler;
  Vector3 scale;
};
// The poses run from identity to uneven scales with large turns. All scales are positive:
// mirroring two axes gives the same matrix as a half turn, so scale and rotation could not be
// split back uniquely.
const TrsPose kTrsPoses[] = {{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
                             {{1, 2, 3}, {10, 20, 30}, {2, 2, 2}},
                             {{-5, 0.5f, 8}, {-80, 190, 45}, {0.5f, 3, 1.5f}},
                             {{0, 10, 0}, {0, 90, 0}, {1, 0.25f, 4}}};

TEST(Matrix4x4Test, TrsAppliesScaleThenRotationThenTranslation) {
  const Vector3 point(0.3f, -1.2f, 2.5f);
  for (const TrsPose& p : kTrsPoses) {
    const Quaternion q = Quaternion::Euler(p.euler);
    const Matrix4x4 m = Matrix4x4::TRS(p.position, q, p.scale);
    // The expected point is built without any matrix: scale per component, rotate by the
    // quaternion, then add the position.
    const Vector3 expected = q * Vector3::Scale(point, p.scale) + p.position;
    ExpectNear(m.MultiplyPoint3x4(point), expected, 1e-5f);
    // The bottom row of a TRS matrix is 0, 0, 0, 1, so w stays 1 and the dividing form must agree
    // with the 3x4 one.
    ExpectNear(m.MultiplyPoint(point), expected, 1e-5f);
    // A vector is a direction, so scale and rotation apply but the position does not.
    ExpectNear(m.MultiplyVector(point), q * Vector3::Scale(point, p.scale), 1e-5f);
    // Composition matches the factors.
    const Matrix4x4 composed = Matrix4x4::Translate(p.position) * Matrix4x4::Rotate(q) * Matrix4x4::Scale(p.scale);
    // The rightmost factor acts first, hence Scale on the right and Translate on the left.
    ExpectNear(composed, m, 1e-5f);
    // The parts come back out.
    ExpectNear(m.lossyScale(), p.scale, 1e-5f);
    // Compared as an angle, since q and -q are the same rotation. The limit is in degrees and
    // loose because the arc cosine magnifies rounding near zero.
    EXPECT_LE(Quaternion::Angle(m.rotation(), q), 0.05f);
    // Inverse undoes.
    ExpectNear(m.inverse().MultiplyPoint3x4(m.MultiplyPoint3x4(point)), point, 1e-4f);
    ExpectNear(m * m.inverse(), Matrix4x4::identity(), 1e-5f);
  }
}

// The values fill columns first, giving a bottom row of 0, 1, 0, 1. That is not affine, so the
// inverse has to be a full 4x4 one and cannot just undo a rotation and a position. The determinant
// is 24.
TEST(Matrix4x4Test, InverseTransposeAndAccess) {
  Matrix4x4 general;
  const float values[16] = {2, 0, 1, 0, 1, 3, 0, 1, 0, 1, 4, 0, 1, 0, 0, 1};
  for (int i = 0; i < 16; ++i) general[i] = values[i];
  // Checked from both sides, since a wrong cofactor order could show in one product more clearly
  // than in the other.
  ExpectNear(general * general.inverse(), Matrix4x4::identity(), 1e-5f);
  ExpectNear(general.inverse() * general, Matrix4x4::identity(), 1e-5f);
  // The determinants of a matrix and its inverse multiply to 1, here 24 * 1/24.
  EXPECT_NEAR(general.determinant() * general.inverse().determinant(), 1.0f, 1e-5f);
  // Singular matrices invert to zero instead of dividing by zero.
  EXPECT_TRUE(Matrix4x4::Scale(Vector3(1, 0, 1)).inverse() == Matrix4x4::zero());
  EXPECT_TRUE(Matrix4x4::zero().inverse() == Matrix4x4::zero());

  // Column-major storage: index 4 is row 0, column 1.
  EXPECT_EQ(general[4], general(0, 1));
  EXPECT_EQ(general.m01, general(0, 1));
  // Column 1 is elements 4 to 7 of the list, while row 0 takes elements 0, 4, 8 and 12.
  EXPECT_TRUE(general.GetColumn(1).Equals(Vector4(1, 3, 0, 1)));
  EXPECT_TRUE(general.GetRow(0).Equals(Vector4(2, 1, 0, 1)));
  EXPECT_TRUE(general.transpose().GetRow(1).Equals(general.GetColumn(1)));
  Matrix4x4 edited = Matrix4x4::identity();
  // Column 3 holds the translation, so the origin lands on it.
  edited.SetColumn(3, Vector4(5, 6, 7, 1));
  ExpectNear(edited.MultiplyPoint(Vector3::zero()), Vector3(5, 6, 7), 0);
  // A bottom row of 0, 0, 0, 2 makes w = 2, and MultiplyPoint divides by it: (5, 6, 7) becomes
  // (2.5, 3, 3.5).
  edited.SetRow(3, Vector4(0, 0, 0, 2));
  ExpectNear(edited.MultiplyPoint(Vector3::zero()), Vector3(2.5f, 3, 3.5f), 0);
  EXPECT_TRUE(Matrix4x4::identity().isIdentity());
  EXPECT_FALSE(edited.isIdentity());
  // Multiplying by the unit x vector picks out column 0.
  EXPECT_TRUE((general * Vector4(1, 0, 0, 0)).Equals(general.GetColumn(0)));
  // A point mapped to w = 0 comes back undivided rather than dividing by zero.
  Matrix4x4 flat = Matrix4x4::identity();
  // The rest of the bottom row is already 0, so w is 0 for every point.
  flat.m33 = 0;
  ExpectNear(flat.MultiplyPoint(Vector3(1, 2, 3)), Vector3(1, 2, 3), 0);
}

TEST(Matrix4x4Test, ProjectionsAndLookAt) {
  // The arguments are the vertical angle in degrees, width over height, near and far.
  const Matrix4x4 p = Matrix4x4::Perspective(60, 2, 0.5f, 100);
  // View space looks down -z: the near plane maps to depth -1, far to +1.
  EXPECT_NEAR(p.MultiplyPoint(Vector3(0, 0, -0.5f)).z, -1.0f, 1e-5f);
  EXPECT_NEAR(p.MultiplyPoint(Vector3(0, 0, -100)).z, 1.0f, 1e-4f);
  // The top edge of the 60 degree view maps to y = 1, the right edge to x = 1.
  const float halfHeight = 10.0f * std::tan(30.0f * Mathf::Deg2Rad);
  EXPECT_NEAR(p.MultiplyPoint(Vector3(0, halfHeight, -10)).y, 1.0f, 1e-5f);
  // At depth 10 the half height is 10 * tan(30°), about 5.77. The aspect of 2 makes the half width
  // twice that.
  EXPECT_NEAR(p.MultiplyPoint(Vector3(2 * halfHeight, 0, -10)).x, 1.0f, 1e-5f);

  // The arguments are left, right, bottom, top, near and far. The corner on the near plane maps to
  // depth -1 and the opposite corner on the far plane to +1.
  const Matrix4x4 o = Matrix4x4::Ortho(-4, 4, -2, 2, 1, 11);
  ExpectNear(o.MultiplyPoint(Vector3(4, 2, -1)), Vector3(1, 1, -1), 1e-6f);
  ExpectNear(o.MultiplyPoint(Vector3(-4, -2, -11)), Vector3(-1, -1, 1), 1e-6f);

  // Each of these inputs would divide by zero: no angle, no width, near equal to far, left equal
  // to right. The result is identity and not infinities.
  EXPECT_TRUE(Matrix4x4::Perspective(0, 1, 1, 10).isIdentity());
  EXPECT_TRUE(Matrix4x4::Perspective(60, 0, 1, 10).isIdentity());
  EXPECT_TRUE(Matrix4x4::Perspective(60, 1, 5, 5).isIdentity());
  EXPECT_TRUE(Matrix4x4::Ortho(1, 1, 0, 1, 0, 1).isIdentity());

  // LookAt places an object: the origin goes to the eye position and forward turns towards the
  // target. It is not the inverse, world-to-view matrix.
  const Matrix4x4 look = Matrix4x4::LookAt(Vector3(0, 0, -10), Vector3(10, 0, -10), Vector3::up());
  ExpectNear(look.MultiplyPoint3x4(Vector3::zero()), Vector3(0, 0, -10), 1e-6f);
  ExpectNear(look.MultiplyVector(Vector3::forward()), Vector3::right(), 1e-6f);
}

TEST(ColorTest, BlendsGrayscaleBytesAndHsv) {
  EXPECT_TRUE(Color::Lerp(Color::black(), Color::white(), 0.5f) == Color(0.5f, 0.5f, 0.5f, 1));
  // The blend factor is clamped, so 3 acts as 1.
  EXPECT_TRUE(Color::Lerp(Color::black(), Color::white(), 3) == Color::white());
  EXPECT_NEAR(Color::white().grayscale(), 1.0f, 1e-6f);
  EXPECT_NEAR(Color::red().grayscale(), 0.299f, 1e-6f);
  // Arithmetic touches alpha too and does not clamp: the scaled colour reaches blue 1.2 and alpha
  // 2.
  EXPECT_TRUE(Color(0.2f, 0.4f, 0.6f, 1) * 2 == Color(0.4f, 0.8f, 1.2f, 2));
  EXPECT_TRUE(Color::red() + Color::blue() == Color(1, 0, 1, 2));
  EXPECT_TRUE(Color::white() * Color(0.5f, 0.25f, 1, 1) == Color(0.5f, 0.25f, 1, 1));
  EXPECT_EQ(Color(0.1f, 0.7f, 0.3f).maxColorComponent(), 0.7f);

  // Conversion clamps to 0..1 and rounds: 0.5 * 255 = 127.5 becomes 128.
  EXPECT_EQ(Color32(Color(1, 0.5f, -1, 2)), Color32(255, 128, 0, 255));
  EXPECT_TRUE(static_cast<Color>(Color32(255, 0, 51, 255)) == Color(1, 0, 0.2f, 1));
  // The byte blend drops the fraction instead, so the same 127.5 becomes 127.
  EXPECT_EQ(Color32::Lerp(Color32(0, 0, 0, 0), Color32(255, 255, 255, 255), 0.5f), Color32(127, 127, 127, 127));

  struct Case {
    Color rgb;
    float h, s, v;
  };
  // Hue is a fraction of a full turn. For (1, 0, 0.5) red is largest, so the hue is (0 - 0.5) / 6
  // = -1/12, wrapped to 11/12. Greys and black have no hue and report 0.
  const Case cases[] = {{Color::red(), 0, 1, 1},
                        {Color::green(), 1.0f / 3, 1, 1},
                        {Color::blue(), 2.0f / 3, 1, 1},
                        {Color(0.5f, 0.5f, 0.5f), 0, 0, 0.5f},
                        {Color(1, 0, 0.5f), 11.0f / 12, 1, 1},
                        {Color::black(), 0, 0, 0}};
  for (const Case& c : cases) {
    // Starting at -1, outside the valid range, makes an output that was not written fail.
    float h = -1, s = -1, v = -1;
    Color::RGBToHSV(c.rgb, h, s, v);
    EXPECT_NEAR(h, c.h, 1e-5f);
    EXPECT_NEAR(s, c.s, 1e-5f);
    EXPECT_NEAR(v, c.v, 1e-5f);
    EXPECT_TRUE(Color::HSVToRGB(h, s, v) == Color(c.rgb.r, c.rgb.g, c.rgb.b, 1));
  }
  EXPECT_TRUE(Color::HSVToRGB(1.0f, 1, 1) == Color::red());  // hue wraps
}

TEST(BoundsTest, ContainmentGrowthAndDistances) {
  // The arguments are centre and full size, so the half sizes are 1, 2 and 3.
  Bounds b(Vector3(1, 1, 1), Vector3(2, 4, 6));
  ExpectNear(b.min(), Vector3(0, -1, -2), 0);
  ExpectNear(b.max(), Vector3(2, 3, 4), 0);
  EXPECT_TRUE(b.Contains(Vector3(2, 3, 4)));  // faces are inside
  EXPECT_FALSE(b.Contains(Vector3(2.001f, 0, 0)));
  // The point is clamped axis by axis: x from 5 to 2, z from -10 to -2, and y is already inside.
  ExpectNear(b.ClosestPoint(Vector3(5, 0, -10)), Vector3(2, 0, -2), 0);
  ExpectNear(b.ClosestPoint(Vector3(1, 2, 3)), Vector3(1, 2, 3), 0);
  // The gaps to that closest point are 3 along x and 8 along z.
  EXPECT_FLOAT_EQ(b.SqrDistance(Vector3(5, 0, -10)), 9 + 64);
  EXPECT_EQ(b.SqrDistance(Vector3(1, 1, 1)), 0.0f);
  EXPECT_TRUE(b.Intersects(Bounds(Vector3(3, 1, 1), Vector3(2, 2, 2))));  // touching
  // This box starts at x = 2.5, half a unit past the face at 2. One separated axis is enough to
  // rule out contact.
  EXPECT_FALSE(b.Intersects(Bounds(Vector3(3.5f, 1, 1), Vector3(2, 2, 2))));

  // A copy, so the later checks on b still start from the same box.
  Bounds grown = b;
  grown.Encapsulate(Vector3(-3, 0, 0));
  ExpectNear(grown.min(), Vector3(-3, -1, -2), 0);
  ExpectNear(grown.max(), Vector3(2, 3, 4), 0);
  grown.Encapsulate(Bounds(Vector3(10, 10, 10), Vector3(2, 2, 2)));
  ExpectNear(grown.max(), Vector3(11, 11, 11), 0);
  Bounds expanded = b;
  // Expand adds to the full size, one unit on each side, so 2, 4, 6 becomes 4, 6, 8.
  expanded.Expand(2);
  ExpectNear(expanded.size(), Vector3(4, 6, 8), 0);
  // A negative amount shrinks the box; here z goes to exactly 0.
  expanded.Expand(Vector3(0, 0, -8));
  ExpectNear(expanded.size(), Vector3(4, 6, 0), 0);
  Bounds set;
  set.SetMinMax(Vector3(-1, -1, -1), Vector3(3, 1, 1));
  ExpectNear(set.center(), Vector3(1, 0, 0), 0);
  ExpectNear(set.extents(), Vector3(2, 1, 1), 0);
}

TEST(BoundsTest, IntersectRay) {
  const Bounds box(Vector3::zero(), Vector3(2, 2, 2));
  struct Case {
    const char* label;
    Vector3 origin, direction;
    bool hit;
    float distance;
  };
  // The box spans -1 to 1 on each axis. The diagonal ray enters at (-1, -1, 0), having moved 2
  // along x and y, so the distance is √8. A ray parallel to a pair of faces cannot divide by that
  // direction component, so it hits only if its origin lies between them, faces included. From
  // inside, the distance is 0.
  const Case cases[] = {
      {"head on", {0, 0, -5}, {0, 0, 1}, true, 4},
      {"diagonal", {-3, -3, 0}, {1, 1, 0}, true, std::sqrt(8.0f)},
      {"pointing away", {0, 0, -5}, {0, 0, -1}, false, 0},
      {"miss to the side", {3, 0, -5}, {0, 0, 1}, false, 0},
      {"parallel outside the slab", {0, 2, -5}, {0, 0, 1}, false, 0},
      {"parallel on a face", {0, 1, -5}, {0, 0, 1}, true, 4},
      {"from inside", {0.5f, 0, 0}, {1, 0, 0}, true, 0},
  };
  for (const Case& c : cases) {
    float distance = -1;
    const bool hit = box.IntersectRay(Ray(c.origin, c.direction), distance);
    EXPECT_EQ(hit, c.hit) << c.label;
    // The distance is checked on a hit only; the 0 in the missing rows is a filler.
    if (c.hit) {
      EXPECT_NEAR(distance, c.distance, 1e-5f) << c.label;
    }
  }
}

TEST(RayPlaneRectTest, Basics) {
  // The direction is normalised, so GetPoint counts in units of length: 2 along it moves z from 3
  // to 5, not to 13.
  const Ray ray(Vector3(1, 2, 3), Vector3(0, 0, 5));
  ExpectNear(ray.direction(), Vector3::forward(), 0);
  ExpectNear(ray.GetPoint(2), Vector3(1, 2, 5), 0);
  EXPECT_TRUE(Ray(Vector3::zero(), Vector3::zero()).direction().Equals(Vector3::zero()));

  // The normal comes first and is scaled to length 1; the second argument is a point on the plane.
  // The distance is minus their dot product, hence -1.
  const Plane ground(Vector3(0, 2, 0), Vector3(0, 1, 0));  // y = 1, facing up
  EXPECT_FLOAT_EQ(ground.distance(), -1.0f);
  EXPECT_FLOAT_EQ(ground.GetDistanceToPoint(Vector3(5, 4, 5)), 3.0f);
  EXPECT_TRUE(ground.GetSide(Vector3(0, 2, 0)));
  EXPECT_FALSE(ground.GetSide(Vector3(0, 0, 0)));
  EXPECT_TRUE(ground.SameSide(Vector3(0, 5, 0), Vector3(3, 2, 1)));
  EXPECT_FALSE(ground.SameSide(Vector3(0, 5, 0), Vector3(3, -2, 1)));
  ExpectNear(ground.ClosestPointOnPlane(Vector3(3, 7, 4)), Vector3(3, 1, 4), 1e-6f);
  EXPECT_FALSE(ground.flipped().GetSide(Vector3(0, 2, 0)));
  float enter = -1;
  EXPECT_TRUE(ground.Raycast(Ray(Vector3(0, 5, 0), Vector3::down()), enter));
  EXPECT_FLOAT_EQ(enter, 4.0f);
  // A plane behind the ray is no hit, yet the signed distance of -4 is still written. A parallel
  // ray writes 0, so callers must check the return value before using it.
  EXPECT_FALSE(ground.Raycast(Ray(Vector3(0, 5, 0), Vector3::up()), enter));
  EXPECT_FLOAT_EQ(enter, -4.0f);
  EXPECT_FALSE(ground.Raycast(Ray(Vector3(0, 5, 0), Vector3::right()), enter));
  EXPECT_EQ(enter, 0.0f);
  // The corner order sets the facing: +z crossed with +x gives +y.
  const Plane three(Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0));
  ExpectNear(three.normal(), Vector3::up(), 1e-6f);
  EXPECT_TRUE(Plane(Vector3::zero(), 1.0f).normal().Equals(Vector3::zero()));

  // Covers x from 1 to 5 and y from 2 to 5.
  Rect r(1, 2, 4, 3);
  EXPECT_TRUE(r.Contains(Vector2(1, 2)));   // minimum edges inside
  EXPECT_FALSE(r.Contains(Vector2(5, 3)));  // maximum edges outside
  EXPECT_TRUE(r.Contains(Vector2(4.99f, 4.99f)));
  EXPECT_TRUE(r.center().Equals(Vector2(3, 3.5f)));
  EXPECT_TRUE(r.Overlaps(Rect(4, 4, 2, 2)));
  EXPECT_FALSE(r.Overlaps(Rect(5, 2, 2, 2)));  // touching edges
  EXPECT_FALSE(r.Overlaps(Rect(7, 6, -3, -2)));
  // The negative size really covers x 4 to 7 and y 4 to 6. It counts as overlapping only when the
  // flag allows inverted rectangles.
  EXPECT_TRUE(r.Overlaps(Rect(7, 6, -3, -2), true));
  // Moving one edge keeps the opposite edge in place and changes the size: width 4 becomes 5.
  r.SetXMin(0);
  EXPECT_EQ(r.xMax(), 5.0f);
  EXPECT_EQ(r.width(), 5.0f);
  // The bottom edge stays at 2, so the height is 10 - 2 = 8.
  r.SetYMax(10);
  EXPECT_EQ(r.height(), 8.0f);
  EXPECT_EQ(Rect::MinMaxRect(1, 1, 4, 5), Rect(1, 1, 3, 4));
}

}  // namespace
