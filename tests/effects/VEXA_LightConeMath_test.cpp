// The stateless side of the light effects: the beam, pool and shadow meshes,
// the fades, the budget's ranking and the budget itself across frames.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "vexa/effects/VEXA_FakeShadowMath.h"
#include "vexa/effects/VEXA_LightConeBudget.h"
#include "vexa/effects/VEXA_LightConeMath.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace QuorvaneGames;
using platform::Vector3;
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(LightConeMath, ConeHasRingsOfVerticesWithTheFalloffAndOutwardNormals) {
  VEXA_MeshGeometry g;
  VEXA_LightConeMath::BuildCone(10.0f, 0.1f, 1.1f, 8, 2, 1.6f, g);
  ASSERT_EQ(g.vertices.size(), 24u);
  ASSERT_EQ(g.triangles.size(), 96u);
  // Ring 1 (t = 0.5), vertex 2 (a quarter turn): radius 0.6 at z = 5.
  const int v = 1 * 8 + 2;
  EXPECT_NEAR(g.colors[v].a, std::pow(0.5f, 1.6f), 1e-5f);
  EXPECT_NEAR(g.colors[v].a, 0.330f, 1e-3f);
  EXPECT_NEAR(g.vertices[v].x, 0.0f, 1e-5f);
  EXPECT_NEAR(g.vertices[v].y, 0.6f, 1e-5f);
  EXPECT_NEAR(g.vertices[v].z, 5.0f, 1e-5f);
  const Vector3 expected = Vector3(0.0f, 10.0f, -1.0f).normalized();
  EXPECT_NEAR(g.normals[v].x, expected.x, 1e-5f);
  EXPECT_NEAR(g.normals[v].y, expected.y, 1e-5f);
  EXPECT_NEAR(g.normals[v].z, expected.z, 1e-5f);
  EXPECT_FLOAT_EQ(g.colors[0].a, 1.0f);
  EXPECT_FLOAT_EQ(g.colors[23].a, 0.0f);
  for (int index : g.triangles) EXPECT_LT(index, 24);
}

TEST(LightConeMath, ConeLimitsItsSegmentsAndLength) {
  VEXA_MeshGeometry g;
  // One length segment: alpha 1 at the lamp, 0 at the end.
  VEXA_LightConeMath::BuildCone(14.0f, 0.12f, 2.2f, 16, 1, 1.6f, g);
  ASSERT_EQ(g.vertices.size(), 32u);
  EXPECT_FLOAT_EQ(g.colors[0].a, 1.0f);
  EXPECT_FLOAT_EQ(g.colors[16].a, 0.0f);
  // Two radial segments act as three.
  VEXA_LightConeMath::BuildCone(10.0f, 0.1f, 1.1f, 2, 2, 1.6f, g);
  EXPECT_EQ(g.vertices.size(), 9u);
  EXPECT_EQ(g.triangles.size(), 36u);
  // Zero length: normals use a unit length; zero radii give no NaN.
  VEXA_LightConeMath::BuildCone(0.0f, 0.0f, 0.0f, 4, 0, 0.0f, g);
  EXPECT_EQ(g.vertices.size(), 8u);
  for (const Vector3& n : g.normals) EXPECT_NEAR(n.magnitude(), 1.0f, 1e-5f);
}

TEST(LightConeMath, PoolIsAGridBrightestAtItsCentre) {
  VEXA_MeshGeometry g;
  VEXA_LightConeMath::BuildPool(4.0f, 6.0f, 2, 1.0f, g);
  ASSERT_EQ(g.vertices.size(), 9u);
  ASSERT_EQ(g.triangles.size(), 24u);
  EXPECT_FLOAT_EQ(g.vertices[0].x, -2.0f);
  EXPECT_FLOAT_EQ(g.vertices[0].y, 0.0f);
  EXPECT_FLOAT_EQ(g.vertices[0].z, -3.0f);
  EXPECT_FLOAT_EQ(g.colors[4].a, 1.0f);
  for (int corner : {0, 2, 6, 8}) EXPECT_FLOAT_EQ(g.colors[corner].a, 0.0f) << corner;
  for (int edge : {1, 3, 5, 7}) EXPECT_FLOAT_EQ(g.colors[edge].a, 0.0f) << edge;
  for (const Vector3& n : g.normals) EXPECT_EQ(n, Vector3::up());
  // Fewer than two segments act as two.
  VEXA_LightConeMath::BuildPool(4.0f, 6.0f, 0, 1.0f, g);
  EXPECT_EQ(g.vertices.size(), 9u);
}

TEST(LightConeMath, DistanceAndFrontFades) {
  struct Case {
    float d, start, cull, expected;
  } cases[] = {
      {45.0f, 45.0f, 70.0f, 1.0f}, {57.5f, 45.0f, 70.0f, 0.5f}, {70.0f, 45.0f, 70.0f, 0.0f},
      {90.0f, 60.0f, 100.0f, 0.25f}, {10.0f, 80.0f, 70.0f, 1.0f}, {69.9f, 80.0f, 70.0f, 1.0f},
      {70.0f, 80.0f, 70.0f, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(VEXA_LightConeMath::DistanceFade01(c.d, c.start, c.cull), c.expected, 1e-6f) << c.d;
  EXPECT_FLOAT_EQ(VEXA_LightConeMath::FrontFade01(1.0f, 0.5f), 0.5f);
  EXPECT_FLOAT_EQ(VEXA_LightConeMath::FrontFade01(0.0f, 0.5f), 1.0f);
  EXPECT_FLOAT_EQ(VEXA_LightConeMath::FrontFade01(-1.0f, 0.3f), 1.0f);
  EXPECT_FLOAT_EQ(VEXA_LightConeMath::FrontFade01(0.5f, 0.3f), 0.65f);
  EXPECT_FLOAT_EQ(VEXA_LightConeMath::FrontFade01(1.0f, 2.0f), 1.0f);
}

TEST(LightConeMath, CutoffIsTheCapThSmallestDistance) {
  std::vector<float> ten;
  for (int i = 1; i <= 10; ++i) ten.push_back(5.0f * static_cast<float>(i));
  EXPECT_FLOAT_EQ(VEXA_LightConeMath::CutoffDistance(ten.data(), 10, 10, 8), 40.0f);
  std::vector<float> five{12, 7, 30, 7, 20};
  EXPECT_FLOAT_EQ(VEXA_LightConeMath::CutoffDistance(five.data(), 5, 5, 3), 12.0f);
  EXPECT_EQ(VEXA_LightConeMath::CutoffDistance(five.data(), 5, 5, 5), kInf);
  EXPECT_EQ(VEXA_LightConeMath::CutoffDistance(five.data(), 5, 0, 3), kInf);
  EXPECT_EQ(VEXA_LightConeMath::CutoffDistance(nullptr, 0, 3, 3), kInf);
  EXPECT_EQ(VEXA_LightConeMath::CutoffDistance(five.data(), 5, 5, 0), -kInf);
  // A count beyond the array is held to it.
  EXPECT_EQ(VEXA_LightConeMath::CutoffDistance(five.data(), 5, 99, 5), kInf);
}

class LightConeBudgetTest : public platform_test::RuntimeTest {};

TEST_F(LightConeBudgetTest, CutoffComesFromTheLastReportingFrame) {
  EXPECT_EQ(VEXA_LightConeBudget::MaxVehicles(), 8);  // a new runtime resets the budget
  VEXA_LightConeBudget::SetMaxVehicles(3);
  rt().Frame();
  for (float d : {12.0f, 7.0f, 30.0f, 7.0f, 20.0f}) VEXA_LightConeBudget::Report(d);
  // The first frame after a reset draws everybody.
  EXPECT_EQ(VEXA_LightConeBudget::CutoffDistance(), kInf);
  EXPECT_EQ(VEXA_LightConeBudget::CandidateCount(), 5);
  rt().Frame();  // no reports: nothing changes
  EXPECT_EQ(VEXA_LightConeBudget::CutoffDistance(), kInf);
  EXPECT_EQ(VEXA_LightConeBudget::CandidateCount(), 5);
  rt().Frame();
  VEXA_LightConeBudget::Report(20.0f);
  EXPECT_FLOAT_EQ(VEXA_LightConeBudget::CutoffDistance(), 12.0f);
  for (float d : {7.0f, 12.0f}) EXPECT_FALSE(d > VEXA_LightConeBudget::CutoffDistance()) << d;  // drawn
  for (float d : {20.0f, 30.0f}) EXPECT_TRUE(d > VEXA_LightConeBudget::CutoffDistance()) << d;  // hidden
  EXPECT_EQ(VEXA_LightConeBudget::CandidateCount(), 1);

  VEXA_LightConeBudget::SetMaxVehicles(-3);
  EXPECT_EQ(VEXA_LightConeBudget::MaxVehicles(), 0);
  rt().Frame();
  VEXA_LightConeBudget::Report(1.0f);
  EXPECT_EQ(VEXA_LightConeBudget::CutoffDistance(), -kInf);

  VEXA_LightConeBudget::Reset();
  EXPECT_EQ(VEXA_LightConeBudget::CutoffDistance(), kInf);
  EXPECT_EQ(VEXA_LightConeBudget::MaxVehicles(), 0);  // kept by Reset
  VEXA_LightConeBudget::ResetStatics();
  EXPECT_EQ(VEXA_LightConeBudget::MaxVehicles(), 8);
}

TEST_F(LightConeBudgetTest, ReportsBeyondCapacityAreDropped) {
  rt().Frame();
  for (int i = 0; i < 65; ++i) VEXA_LightConeBudget::Report(static_cast<float>(100 - i));
  EXPECT_EQ(VEXA_LightConeBudget::CandidateCount(), VEXA_LightConeBudget::Capacity);
  rt().Frame();
  VEXA_LightConeBudget::Report(1.0f);
  // The 65th report (36 m) took no part: the 8th nearest of 100..37 is 44.
  EXPECT_FLOAT_EQ(VEXA_LightConeBudget::CutoffDistance(), 44.0f);
}

TEST(FakeShadowMath, RoundedRectangleIsSolidInsideAndFadesToTheEdge) {
  // A 2 x 4 m body with the defaults: a 2.6 x 4.6 m mesh, solid inside 1.4 x 3.4 m.
  const float w = 2.6f, l = 4.6f, soft = 0.6f, r = 0.3f;
  EXPECT_FLOAT_EQ(VEXA_FakeShadowMath::RoundedRectAlpha(0.0f, 0.0f, w, l, soft, r), 1.0f);
  EXPECT_FLOAT_EQ(VEXA_FakeShadowMath::RoundedRectAlpha(0.7f, 0.0f, w, l, soft, r), 1.0f);
  EXPECT_FLOAT_EQ(VEXA_FakeShadowMath::RoundedRectAlpha(0.0f, 1.7f, w, l, soft, r), 1.0f);
  EXPECT_LT(VEXA_FakeShadowMath::RoundedRectAlpha(0.75f, 0.0f, w, l, soft, r), 1.0f);
  // The corner of the solid part is rounded by 0.3 m.
  const float arc = 0.3f * std::sqrt(0.5f);
  EXPECT_NEAR(VEXA_FakeShadowMath::RoundedRectAlpha(0.4f + arc, 1.4f + arc, w, l, soft, r), 1.0f, 1e-4f);
  EXPECT_LT(VEXA_FakeShadowMath::RoundedRectAlpha(0.7f, 1.7f, w, l, soft, r), 0.9f);
  EXPECT_FLOAT_EQ(VEXA_FakeShadowMath::RoundedRectAlpha(1.3f, 0.0f, w, l, soft, r), 0.0f);
  EXPECT_FLOAT_EQ(VEXA_FakeShadowMath::RoundedRectAlpha(0.0f, -2.3f, w, l, soft, r), 0.0f);
  // Halfway through the soft edge: the smooth step's middle.
  EXPECT_NEAR(VEXA_FakeShadowMath::RoundedRectAlpha(1.0f, 0.0f, w, l, soft, r), 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(VEXA_FakeShadowMath::RoundedRectAlpha(0.0f, 0.0f, 0.0f, l, soft, r), 0.0f);
  // A softness beyond the half size is held to it; no NaN for a tiny shape.
  EXPECT_FALSE(std::isnan(VEXA_FakeShadowMath::RoundedRectAlpha(0.0f, 0.0f, 1e-6f, 1e-6f, 0.6f, 0.3f)));
}

TEST(FakeShadowMath, BodyAndSpotMeshes) {
  VEXA_MeshGeometry g;
  VEXA_FakeShadowMath::BuildBodyShadow(2.6f, 4.6f, 0.6f, 0.3f, 1, g);
  EXPECT_EQ(g.vertices.size(), 9u);
  VEXA_FakeShadowMath::BuildBodyShadow(2.6f, 4.6f, 0.6f, 0.3f, 100, g);
  EXPECT_EQ(g.vertices.size(), 65u * 65u);
  EXPECT_EQ(g.triangles.size(), 64u * 64u * 6u);
  VEXA_FakeShadowMath::BuildBodyShadow(2.6f, 4.6f, 0.6f, 0.3f, 24, g);
  EXPECT_FLOAT_EQ(g.vertices.front().x, -1.3f);
  EXPECT_FLOAT_EQ(g.vertices.front().z, -2.3f);
  EXPECT_FLOAT_EQ(g.colors.front().a, 0.0f);
  EXPECT_FLOAT_EQ(g.colors[12 * 25 + 12].a, 1.0f);

  VEXA_FakeShadowMath::BuildSpot(16, g);
  ASSERT_EQ(g.vertices.size(), 49u);
  ASSERT_EQ(g.triangles.size(), 240u);
  EXPECT_FLOAT_EQ(g.colors[0].a, 1.0f);
  EXPECT_NEAR(g.colors[1].a, 20.0f / 27.0f, 1e-6f);
  EXPECT_NEAR(g.colors[17].a, 7.0f / 27.0f, 1e-6f);
  EXPECT_NEAR(g.colors[33].a, 0.0f, 1e-6f);
  EXPECT_NEAR(g.vertices[33].magnitude(), 0.5f, 1e-6f);
  EXPECT_EQ(g.triangles[3 * 15 + 0], 0);
  EXPECT_EQ(g.triangles[3 * 15 + 1], 1);
  EXPECT_EQ(g.triangles[3 * 15 + 2], 16);
  for (int index : g.triangles) EXPECT_LT(index, 49);
  VEXA_FakeShadowMath::BuildSpot(2, g);
  EXPECT_EQ(g.vertices.size(), 19u);  // six segments at least
}

}  // namespace
