// Skid marks: the section ring and its link rules, the manager's surface
// slots, the exact mesh of a strip, cleaning, and the background rebuild with
// its stale-result and failure fall-backs.

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/effects/VEXA_Skidmarks.h"
#include "vexa/effects/VEXA_SkidmarksManager.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/jobs/jobs.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "tests/core/core_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using QuorvaneGames::VEXA_SceneManager;
using QuorvaneGames::VEXA_Skidmarks;
using QuorvaneGames::VEXA_SkidmarksManager;
using platform::GameObject;
using platform::Vector2;
using platform::Vector3;
using platform::Vector4;

// Builds mark objects and strips and drives frames by hand, so a test decides when a rebuild
// starts and when its result is taken over. Expected vertex counts follow one sum: a strip of n
// linked sections has n - 1 segments of four vertices.
class SkidmarksTest : public core_test::CoreTest {
 protected:
  // Both values are static and outlive the test: a hook left set would make the fills of later
  // tests throw, and a flag left on would move their rebuilds off the main thread.
  ~SkidmarksTest() override {
    VEXA_Skidmarks::fillFaultHook = nullptr;
    VEXA_SceneManager::multithreadingSupported = false;
  }

  // A mark object with its own mesh and a ring of `maxMarks` wanted.
  VEXA_Skidmarks* Marks(int maxMarks = 1024, const char* name = "Marks") {
    GameObject* object = GameObject::Create(name);
    // Kept inactive while it is put together, so that the mesh and maxMarks are in place before
    // the component wakes with the object.
    object->SetActive(false);
    auto mesh = std::make_unique<platform::Mesh>("Skid");
    // The runtime takes ownership of the mesh; the filter gets a plain pointer to it.
    auto* shared = static_cast<platform::Mesh*>(rt().OwnRunTimeObject(std::move(mesh)));
    object->AddComponent<platform::MeshFilter>()->SetSharedMesh(shared);
    auto* marks = object->AddComponent<VEXA_Skidmarks>();
    marks->maxMarks = maxMarks;
    object->SetActive(true);
    return marks;
  }
  // A strip of `count` linked sections along +z, `step` m apart, intensities 0.25, 0.5, ...
  static int Strip(VEXA_Skidmarks& marks, int count, float step = 0.5f, float x = 0.0f) {
    // Starts at -1, so the first section has no predecessor; after that the index just returned is
    // the link for the next one. The z of 1.0 keeps a strip at x = 0 off the origin, a position
    // AddSkidMark refuses. Intensities pass 1 from the fifth section on and are clamped there.
    int last = -1;
    for (int i = 0; i < count; ++i)
      last = marks.AddSkidMark({x, 0.0f, 1.0f + step * static_cast<float>(i)}, Vector3::up(),
                               0.25f * static_cast<float>(i + 1), 0.3f, last);
    return last;
  }
  // Background fills need both the setting and the support flag. The setting is written as true
  // either way; `on` reaches just the flag.
  void Threads(bool on) {
    WriteSettings(R"("multithreading": true)");
    VEXA_SceneManager::multithreadingSupported = on;
  }
  // Frames until no background fill owns the buffers.
  void Settle(VEXA_Skidmarks& marks) {
    // Finishing the job is not enough: a frame has to run on the main thread to take its result
    // and release the buffers. The limit of 200 turns a fill that never ends into a failed
    // expectation instead of a hang.
    for (int i = 0; i < 200 && (marks.buffersBusy() || marks.updated()); ++i) {
      platform::Jobs::CompleteAll();  // the fill's job may be slow to start on a loaded machine
      rt().RunFrames(1);
    }
    rt().RunFrames(1);
  }
};

// ---- Sections ----

TEST_F(SkidmarksTest, IntensityAndBadInputFollowTheRules) {
  VEXA_Skidmarks* marks = Marks();
  // 1.5 is clamped to 1, not refused.
  EXPECT_EQ(marks->AddSkidMark({1, 0, 1}, Vector3::up(), 1.5f, 0.3f, -1), 0);
  EXPECT_FLOAT_EQ(marks->sections()[0].intensity, 1.0f);
  EXPECT_FLOAT_EQ(marks->sections()[0].pos.y, 0.02f);  // lifted along the normal
  struct Case {
    Vector3 pos, normal;
    float intensity;
  };
  // Negative intensity, a zero normal and a position at the origin. The link passed below is the
  // valid index 0, so the -1 comes from the bad value and not from the link, and the count must
  // stay at 1.
  const Case rejected[] = {{{2, 0, 2}, Vector3::up(), -0.5f},
                           {{2, 0, 2}, Vector3::zero(), 0.5f},
                           {Vector3::zero(), Vector3::up(), 0.5f}};
  for (const Case& c : rejected) {
    EXPECT_EQ(marks->AddSkidMark(c.pos, c.normal, c.intensity, 0.3f, 0), -1);
    EXPECT_EQ(marks->numMarks(), 1);
  }
}

TEST_F(SkidmarksTest, LinksMergeCloseSectionsAndRestartWhenStale) {
  VEXA_Skidmarks* marks = Marks();
  const int first = marks->AddSkidMark({0, 0, 1}, Vector3::up(), 0.5f, 0.3f, -1);
  // 0.1 m on: 0.01 m² is below minDistance 0.04: merged.
  EXPECT_EQ(marks->AddSkidMark({0, 0, 1.1f}, Vector3::up(), 0.5f, 0.3f, first), first);
  EXPECT_EQ(marks->numMarks(), 1);
  // 0.5 m from the first section is 0.25 m² and above 0.04, so a new section is stored and linked.
  EXPECT_EQ(marks->AddSkidMark({0, 0, 1.5f}, Vector3::up(), 0.5f, 0.3f, first), 1);
  EXPECT_EQ(marks->sections()[1].lastIndex, 0);
  // -5 acts as -1; an index at or above numMarks starts a new strip.
  EXPECT_EQ(marks->AddSkidMark({0, 0, 2}, Vector3::up(), 0.5f, 0.3f, -5), 2);
  EXPECT_EQ(marks->sections()[2].lastIndex, -1);
  EXPECT_EQ(marks->AddSkidMark({0, 0, 3}, Vector3::up(), 0.5f, 0.3f, 7), 3);
  EXPECT_EQ(marks->sections()[3].lastIndex, -1);
  marks->Clean();
  // Clean sets the count back to 0, so the old index 3 is now at or above it: the section starts a
  // new strip and numbering begins again at 0.
  EXPECT_EQ(marks->AddSkidMark({0, 0, 4}, Vector3::up(), 0.5f, 0.3f, 3), 0);
  EXPECT_EQ(marks->sections()[0].lastIndex, -1);
}

TEST_F(SkidmarksTest, ASmallRingOverwritesItsOldestSection) {
  VEXA_Skidmarks* marks = Marks(1);
  // A wanted length of 1 is raised to 2.
  EXPECT_EQ(marks->ringLength(), 2);
  marks->AddSkidMark({0, 0, 1}, Vector3::up(), 0.5f, 0.3f, -1);
  marks->AddSkidMark({0, 0, 2}, Vector3::up(), 0.5f, 0.3f, -1);
  // Indexes go on counting past the ring's length; the slot is the index modulo that length, here
  // 2 % 2 = 0.
  EXPECT_EQ(marks->AddSkidMark({0, 0, 3}, Vector3::up(), 0.5f, 0.3f, -1), 2);  // slot 0
  EXPECT_FLOAT_EQ(marks->sections()[0].pos.z, 3.0f);
  // Index 0 was overwritten: a link to it starts a new strip.
  EXPECT_EQ(marks->AddSkidMark({0, 0, 4}, Vector3::up(), 0.5f, 0.3f, 0), 3);
  // Index 3 lies in slot 3 % 2 = 1. With a ring of two, just indexes 1 and 2 could still be linked
  // to when it was added.
  EXPECT_EQ(marks->sections()[1].lastIndex, -1);
}

TEST_F(SkidmarksTest, TheManagerFillsSlotsFromTheTableAndRefusesEmptyOnes) {
  // Three kinds of entry: a template that exists, no name, and a name without a template. The
  // table is written before Instance() is first called, so the manager can build its slots from
  // it.
  WriteAsset("VEXA_GroundMaterials", R"({"type": "QuorvaneGames.VEXA_GroundMaterials",
      "fields": {"frictions": [{"skidmark": "VEXA_SkidmarksDefault"}, {}, {"skidmark": "Missing"}]}})");
  VEXA_SkidmarksManager* manager = VEXA_SkidmarksManager::Instance();
  ASSERT_TRUE(manager->HasLayer(0));
  EXPECT_FALSE(manager->HasLayer(1));
  EXPECT_FALSE(manager->HasLayer(2));  // no template of that name
  EXPECT_EQ(manager->Layer(0)->transform().parent(), &manager->transform());
  EXPECT_EQ(manager->AddSkidMark({1, 0, 1}, Vector3::up(), 0.5f, 0.3f, -1, 0), 0);
  EXPECT_EQ(manager->skidmarksIndexes[0], 0);
  // -1 and 3 lie outside the table, 1 and 2 are slots without a layer; both kinds are refused with
  // -1.
  for (int ground : {-1, 1, 2, 3}) EXPECT_EQ(manager->AddSkidMark({1, 0, 1}, Vector3::up(), 0.5f, 0.3f, -1, ground), -1);
  manager->CleanSkidmarks();
  EXPECT_EQ(manager->Layer(0)->numMarks(), 0);
}

// ---- Mesh ----

TEST_F(SkidmarksTest, TheLastSegmentOfAStripIsLaidOutExactly) {
  VEXA_Skidmarks* marks = Marks();
  Strip(*marks, 4);
  rt().RunFrames(1);
  const platform::Mesh* mesh = marks->mesh();
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->vertexCount(), 12);  // three segments; the first has no area
  ASSERT_EQ(mesh->triangles().size(), 18u);
  // Sections 2 (z 2.0, intensity 0.75) and 3 (z 2.5, intensity 1.0); across
  // is up × forward turned: -x is the left edge.
  const Vector3 v[4] = {{-0.15f, 0.02f, 2.0f}, {0.15f, 0.02f, 2.0f}, {-0.15f, 0.02f, 2.5f}, {0.15f, 0.02f, 2.5f}};
  // A section's intensity becomes the alpha of its two vertices; the colour itself stays black.
  const float alpha[4] = {0.75f, 0.75f, 1.0f, 1.0f};
  const Vector2 uv[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int k = 0; k < 4; ++k) {
    // Two segments of four vertices come first, so the third starts at vertex 8.
    const std::size_t i = static_cast<std::size_t>(8 + k);
    EXPECT_NEAR(mesh->vertices()[i].x, v[k].x, 1e-6f);
    EXPECT_NEAR(mesh->vertices()[i].y, v[k].y, 1e-6f);
    EXPECT_NEAR(mesh->vertices()[i].z, v[k].z, 1e-6f);
    EXPECT_EQ(mesh->normals()[i], Vector3::up());
    EXPECT_EQ(mesh->tangents()[i], Vector4(-1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(mesh->colors()[i], platform::Color(0.0f, 0.0f, 0.0f, alpha[k]));
    EXPECT_EQ(mesh->uv()[i], uv[k]);
  }
  // Skips the six indices of each of the first two segments. The two triangles left share the
  // diagonal 9-10.
  const std::vector<int> last(mesh->triangles().begin() + 12, mesh->triangles().end());
  EXPECT_EQ(last, (std::vector<int>{8, 10, 9, 10, 11, 9}));
  // The strip's first section took the second one's edges: zero area.
  EXPECT_EQ(mesh->vertices()[0], mesh->vertices()[2]);
}

TEST_F(SkidmarksTest, FarApartSectionsGiveAnEmptySegmentThatStillCounts) {
  VEXA_Skidmarks* marks = Marks();
  Strip(*marks, 3, 10.0f);
  rt().RunFrames(1);
  const platform::Mesh* mesh = marks->mesh();
  ASSERT_EQ(mesh->vertexCount(), 8);
  // The sections have intensities 0.25 to 0.75, so an alpha of 0 shows that the gap of 10 m
  // blanked the segments while their vertices kept their place in the count.
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(mesh->colors()[i].a, 0.0f);
}

TEST_F(SkidmarksTest, CleanEmptiesTheMeshAtOnceUntilASectionIsAdded) {
  VEXA_Skidmarks* marks = Marks();
  Strip(*marks, 4);
  rt().RunFrames(1);
  marks->Clean();
  EXPECT_EQ(marks->mesh()->vertexCount(), 0);
  rt().RunFrames(3);
  EXPECT_EQ(marks->mesh()->vertexCount(), 0);
  Strip(*marks, 3);
  rt().RunFrames(1);
  // Three new sections give two segments. The four from before the clean must not come back; with
  // them it would be 20 vertices.
  EXPECT_EQ(marks->mesh()->vertexCount(), 8);
}

TEST_F(SkidmarksTest, AddingSectionsAndSteadyRebuildsAllocateNothing) {
  VEXA_Skidmarks* marks = Marks();
  Strip(*marks, 50);
  rt().RunFrames(2);
  platform::AllocationScope scope;
  int last = marks->numMarks() - 1;
  for (int i = 0; i < 200; ++i)
    last = marks->AddSkidMark({0.0f, 0.0f, 30.0f + 0.5f * static_cast<float>(i)}, Vector3::up(), 0.5f, 0.3f, last);
  EXPECT_EQ(scope.count(), 0u);
  marks->DrawRaw();  // grows the mesh's arrays once
  // The first draw after the 200 additions needs larger arrays and may allocate. Counting starts
  // again here to measure the steady state.
  scope.Restart();
  marks->DrawRaw();
  marks->DrawRaw();
  EXPECT_EQ(scope.count(), 0u);
}

// ---- Background rebuild ----

TEST_F(SkidmarksTest, TheBackgroundFillMatchesTheMainThreadFillByteForByte) {
  // 70 sections go into a ring of 64: indexes 64 to 69 overwrite slots 0 to 5, so the fills also
  // meet a strip whose start is gone.
  VEXA_Skidmarks* main = Marks(64, "Main");
  VEXA_Skidmarks* worker = Marks(64, "Worker");
  for (VEXA_Skidmarks* m : {main, worker}) {
    Strip(*m, 40, 0.5f);
    Strip(*m, 30, 0.7f, 2.0f);  // overwrites the oldest sections
  }
  // Drawn before threading is switched on, so this side is filled on the main thread. The other
  // object sees no frame until afterwards, and its first fill is the background one.
  main->DrawRaw();
  Threads(true);
  rt().RunFrames(1);
  EXPECT_TRUE(worker->buffersBusy());
  Settle(*worker);
  EXPECT_FALSE(worker->threadingFailed());
  const VEXA_Skidmarks::MeshBuffers* a = main->buffers();
  const VEXA_Skidmarks::MeshBuffers* b = worker->buffers();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(a->vertices.size(), b->vertices.size());
  // Comparing bytes is stricter than comparing floats: it even tells 0.0 from -0.0.
  EXPECT_EQ(std::memcmp(a->vertices.data(), b->vertices.data(), a->vertices.size() * sizeof(Vector3)), 0);
  EXPECT_EQ(std::memcmp(a->normals.data(), b->normals.data(), a->normals.size() * sizeof(Vector3)), 0);
  EXPECT_EQ(std::memcmp(a->tangents.data(), b->tangents.data(), a->tangents.size() * sizeof(Vector4)), 0);
  EXPECT_EQ(std::memcmp(a->colors.data(), b->colors.data(), a->colors.size() * sizeof(platform::Color)), 0);
  EXPECT_EQ(std::memcmp(a->uvs.data(), b->uvs.data(), a->uvs.size() * sizeof(Vector2)), 0);
  EXPECT_EQ(a->triangles, b->triangles);
  // The buffers can match while the upload differs, so the meshes are compared as well.
  EXPECT_EQ(main->mesh()->vertices(), worker->mesh()->vertices());
  EXPECT_EQ(main->mesh()->triangles(), worker->mesh()->triangles());
}

TEST_F(SkidmarksTest, ACleanOrDisableDuringAFillDropsItsResult) {
  Threads(true);
  for (bool disable : {false, true}) {
    VEXA_Skidmarks* marks = Marks(64, disable ? "Disabled" : "Cleaned");
    Strip(*marks, 10);
    rt().RunFrames(1);
    // Without a fill under way there would be no stale result to drop, and the rest would prove
    // nothing.
    ASSERT_TRUE(marks->buffersBusy());
    if (disable)
      marks->SetEnabled(false);
    else
      marks->Clean();
    platform::Jobs::CompleteAll();
    rt().RunFrames(1);  // the fill ends here: its result is dropped
    EXPECT_EQ(marks->mesh()->vertexCount(), 0);
    if (disable)
      marks->SetEnabled(true);  // the next late pass rebuilds
    else
      Strip(*marks, 4);
    Settle(*marks);
    // Disabling keeps the ten sections, which give 9 × 4 = 36 vertices; after a clean just the new
    // four count, 3 × 4 = 12.
    EXPECT_EQ(marks->mesh()->vertexCount(), disable ? 36 : 12);
  }
}

TEST_F(SkidmarksTest, AFailedFillLogsOnceAndStaysOnTheMainThread) {
  Threads(true);
  // Set before any section exists, so the first fill already throws. The text of the exception
  // ends the warning expected below.
  VEXA_Skidmarks::fillFaultHook = [] { throw std::runtime_error("no worker"); };
  platform_test::LogCapture log;
  VEXA_Skidmarks* marks = Marks(64);
  Strip(*marks, 4);
  Settle(*marks);
  EXPECT_EQ(log.Count(platform::LogKind::Warning,
                      "VEXA skidmark background rebuild failed; using the main thread. no worker"),
            1u);
  EXPECT_TRUE(marks->threadingFailed());
  EXPECT_EQ(marks->mesh()->vertexCount(), 12);  // rebuilt on the main thread at once
  VEXA_Skidmarks::fillFaultHook = nullptr;
  // With the hook gone a new fill could succeed, so staying on the main thread now rests on the
  // remembered failure alone.
  Strip(*marks, 3, 0.5f, 3.0f);
  rt().RunFrames(1);
  EXPECT_FALSE(marks->buffersBusy());  // no fill started: the main thread rebuilt
  // Strips of four and three sections: 3 + 2 segments, 20 vertices.
  EXPECT_EQ(marks->mesh()->vertexCount(), 20);
  EXPECT_EQ(log.Count(platform::LogKind::Warning, "background rebuild failed"), 1u);
}

TEST_F(SkidmarksTest, DestroyingAMarkObjectDuringAFillLeavesNothingBehind) {
  Threads(true);
  VEXA_Skidmarks* marks = Marks(1024);
  // A long strip gives the fill more work, so it is more likely to be still running when its
  // object goes.
  Strip(*marks, 1000);
  rt().RunFrames(1);
  ASSERT_TRUE(marks->buffersBusy());
  platform::Destroy(&marks->gameObject());
  // This frame runs before CompleteAll, so the object can be destroyed while the fill has yet to
  // finish; the fill must not depend on the component staying alive.
  rt().RunFrames(1);
  platform::Jobs::CompleteAll();
  rt().RunFrames(2);
  EXPECT_EQ(platform::FindObjectOfType<VEXA_Skidmarks>(true), nullptr);
}

}  // namespace
