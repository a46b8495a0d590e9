#pragma once
// Transform: an object's local pose (position, rotation, scale relative to its
// parent) and the world pose derived from the chain of parents.

#include <atomic>
#include <cassert>
#include <cstdint>
#include <string_view>
#include <vector>

#include "vexa/platform/math/matrix4x4.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/transient.h"

namespace platform {

class Transform final : public Component {
 public:
  static const TypeInfo& StaticType();
  const TypeInfo& GetType() const override { return StaticType(); }
  std::unique_ptr<Object> CloneObject() const override { return std::make_unique<Transform>(*this); }

  Transform() = default;
  Transform(const Transform&) = default;
  ~Transform() override;

  // Local pose.
  const Vector3& localPosition() const { return localPosition_; }
  void SetLocalPosition(const Vector3& p) {
    if (*watch_ != 0 && p != localPosition_) NoteWatchedChange();
    localPosition_ = p;
    Touch();
  }
  const Quaternion& localRotation() const { return localRotation_; }
  void SetLocalRotation(const Quaternion& q) {
    if (*watch_ != 0 && q != localRotation_) NoteWatchedChange();
    localRotation_ = q;
    Touch();
  }
  const Vector3& localScale() const { return localScale_; }
  void SetLocalScale(const Vector3& s) {
    if (*watch_ != 0 && s != localScale_) NoteWatchedChange();
    localScale_ = s;
    Touch();
  }
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void SetLocalEulerAngles(const Vector3& e) { SetLocalRotation(Quaternion::Euler(e)); }
  void SetLocalPositionAndRotation(const Vector3& p, const Quaternion& q) {
    if (*watch_ != 0 && (p != localPosition_ || q != localRotation_)) NoteWatchedChange();
    localPosition_ = p;
    localRotation_ = q;
    Touch();
  }

  // World pose. Each transform caches its world position, rotation and scale,
  // each computed exactly as the walk up the parents computes it, so a cached
  // value has the same bits as a fresh one. A write to the local pose, or a
  // change of parent, marks the transform and its subtree stale (stopping at
  // a transform already stale: below a stale one all are stale). A read of a
  // stale transform refreshes it and its parents on the main thread outside
  // a job, and inside a unit of work for the unit's own subtree (see
  // UnitPoses); elsewhere (inside a job body, or a unit reading outside its
  // subtree) it computes the value without storing it, so jobs that read
  // transforms never write them.
  Vector3 position() const;
  void SetPosition(const Vector3& p);
  Quaternion rotation() const;
  void SetRotation(const Quaternion& q);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e)); }
  void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
  void GetPositionAndRotation(Vector3& p, Quaternion& q) const;
  // World scale as the product of the scales up the chain (exact without skew).
  Vector3 lossyScale() const;

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }
  void SetForward(const Vector3& f) { SetRotation(Quaternion::LookRotation(f)); }
  void SetUp(const Vector3& u) { SetRotation(Quaternion::FromToRotation(Vector3::up(), u)); }
  void SetRight(const Vector3& r) { SetRotation(Quaternion::FromToRotation(Vector3::right(), r)); }

  // Raised each time the world pose (position, rotation or scale) may have
  // changed since it was last read. Reading it brings the cached pose up to
  // date, so the next change anywhere up the chain raises it again; where the
  // cache cannot be filled (inside a job, off the main thread, or inside a
  // unit outside its subtree) it is 0, which no recorded value equals. Whoever mirrors a world pose (physics)
  // records it with the pose and skips the transform while it stays the same.
  std::uint64_t worldPoseVersion() const { return RefreshWorldPose() ? cache_->version : 0; }

  Matrix4x4 localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const;

  Vector3 TransformPoint(const Vector3& p) const;
  Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
  Vector3 TransformVector(const Vector3& v) const;
  Vector3 InverseTransformPoint(const Vector3& p) const;
  Vector3 InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }
  Vector3 InverseTransformVector(const Vector3& v) const;

  enum class Space { World, Self };
  void Translate(const Vector3& delta, Space relativeTo = Space::Self);
  void Rotate(const Vector3& eulers, Space relativeTo = Space::Self);
  void Rotate(const Vector3& axis, float angle, Space relativeTo = Space::Self);
  void LookAt(const Vector3& worldPosition, const Vector3& worldUp = Vector3::up());
  void LookAt(const Transform& target, const Vector3& worldUp = Vector3::up()) { LookAt(target.position(), worldUp); }

  // Hierarchy.
  Transform* parent() const;
  // Moves this object under `parent` (nullptr: a root of its scene). With
  // worldPositionStays the world pose is kept, else the local pose is.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform& root() const;
  int childCount() const;
  Transform* GetChild(int index) const;
  // A direct child by name, or a path of names below this one ("Body/Wheel").
  Transform* Find(std::string_view nameOrPath) const;
  // Depth-first search of the whole subtree for a name.
  Transform* FindDeep(std::string_view name) const;
  bool IsChildOf(const Transform& parent) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  void DetachChildren();

  bool hasChanged = true;

  // Process-wide counters (main thread): the first grows with every pose or
  // scale write of any Transform, the second with every reparenting. Physics
  // compares them to skip its Transform scan when nothing moved.
  static std::uint64_t poseWriteSerial() { return poseWrites_; }
  static std::uint64_t hierarchySerial() { return hierarchyChanges_; }

  // Pose writes inside a unit of work (runtime/unit_work.h). The units of a
  // stretch run side by side, each writing the transforms of its own
  // subtree; what such a write owes the shared state is kept per unit and
  // settled on the main thread at the end of the stretch, so it comes out the
  // same on one worker and on many:
  // - the pose-write counter grows by the unit's writes;
  // - a pose version is drawn from the unit's own run of numbers, all above
  //   every number handed out before the stretch: versions are compared only
  //   with earlier versions of the same transform, and each unit draws the
  //   same numbers whichever thread runs it;
  // - a transform that joins its move list is noted in the unit and appended
  //   at the end, unit by unit, each unit's in the order it marked them;
  // - watch counts are raised atomically (only their sums are read).
  // Inside a unit a read fills the world-pose caches of the unit's own
  // subtree (the unit root and everything below it), on whichever thread runs
  // the unit, and of nothing else: what is cached then depends only on the
  // unit's own reads and writes, so what its later writes mark stale (and so
  // its versions and move-list entries) is the same on any worker count. A
  // first version is drawn from the unit's run like a write's. The unit root
  // fills only while the transform above it is fresh, and that one's note
  // that a child is fresh is set when the stretch is settled, not from the
  // unit. Nothing may write a unit root's ancestors during a stretch (a
  // unit's writes stay in its own subtree, checked in debug builds).
  struct UnitPoses {
    std::vector<Transform*> moved;  // joined their move list, in order
    std::uint64_t writes = 0;
    std::uint64_t base = 0;   // the last version handed out before the stretch
    std::uint64_t drawn = 0;  // versions drawn by the unit
    const Transform* root = nullptr;  // the unit root's transform
    bool rootFilled = false;          // the root's cache was filled inside the unit
  };
  // Makes `unit`, rooted at `root`, the calling thread's for as long as the
  // scope lives.
  class UnitPoseScope {
   public:
    UnitPoseScope(UnitPoses& unit, const Transform& root, std::uint64_t base) : previous_(unitPoses_) {
      unit.base = base;
      unit.root = &root;
      unitPoses_ = &unit;
    }
    ~UnitPoseScope() { unitPoses_ = previous_; }
    UnitPoseScope(const UnitPoseScope&) = delete;
    UnitPoseScope& operator=(const UnitPoseScope&) = delete;

   private:
    UnitPoses* previous_;
  };
  // Main thread, before a stretch: the base its units draw above.
  static std::uint64_t UnitPoseBase() { return poseVersions_; }
  // Main thread, after the stretch: settles the units' writes in unit order
  // and empties their records (keeping their storage).
  static void SettleUnitPoses(UnitPoses* units, std::size_t count);

  // Watches (main thread). Whoever reads a set of transforms again and again
  // (a canvas, the objects it lays out and draws) takes a watch and marks
  // each of them with it; from then on every write that changes the local
  // pose or scale of a marked transform, and every change reported for its
  // object through NoteWatchedChange (a rectangle's layout, the object's
  // activity, a component's enabled flag), raises the watch's count. So the
  // watcher knows that nothing it read changed without reading it again. A
  // transform carries one watch, the last it was marked with; a copy carries
  // none. Watch 0 is none.
  static std::uint32_t NewWatch();
  // The watch may be handed out again; transforms still marked with it only
  // raise its count.
  static void ReleaseWatch(std::uint32_t watch);
  static std::uint64_t WatchCount(std::uint32_t watch) { return watch != 0 ? (*watchCounts_)[watch] : 0; }
  std::uint32_t watch() const { return *watch_; }
  void SetWatch(std::uint32_t watch) { *watch_ = watch; }
  // Atomic: units of work may raise the same watch side by side.
  void NoteWatchedChange() {
    if (*watch_ != 0)
      std::atomic_ref<std::uint64_t>((*watchCounts_)[*watch_]).fetch_add(1, std::memory_order_relaxed);
  }

  // Move lists (main thread). Whoever mirrors the world poses of many
  // transforms (physics) takes a list and marks each transform it mirrors
  // with it. From then on a marked transform is appended to the list, once
  // until the list is cleared, whenever its world pose goes stale: a write of
  // its own pose or scale or of a parent's, or a change of parent. So the
  // owner visits only what moved instead of every transform it mirrors. A
  // transform already stale when marked, or stale while its list is cleared,
  // is appended only after it has been read again: the owner reads every
  // transform it marks and every one it takes from the list. A transform
  // carries one list, the last it was marked with; a copy carries none. The
  // list never grows past the number of transforms marked with it, so once
  // they are marked appending allocates nothing. List 0 is none.
  static std::uint32_t NewMoveList();
  // Forgets the list; transforms still marked with it append nothing.
  static void ReleaseMoveList(std::uint32_t list);
  static const std::vector<Transform*>& MovedTransforms(std::uint32_t list);
  static void ClearMoveList(std::uint32_t list);
  void TrackMoves(std::uint32_t list);

 private:
  // The world pose halves against a given parent (nullptr: at the root), so
  // that a caller needing both walks to the parent once.
  Vector3 PositionUnder(const Transform* parent) const;
  Quaternion RotationUnder(const Transform* parent) const;
  void SetPositionUnder(const Transform* parent, const Vector3& p);
  void SetRotationUnder(const Transform* parent, const Quaternion& q);
  void Touch() {
    if (unitPoses_ != nullptr) {
      assert(InUnitSubtree(*unitPoses_) && "a unit's hooks write only transforms of their own unit");
      ++unitPoses_->writes;
    } else
      ++poseWrites_;
    if (!cache_->stale) MarkSubtreeStale();
  }
  void MarkSubtreeStale();
  void AppendToMoveList();
  void LeaveMoveList();
  // Makes the cached world pose current (parents first); false where it may
  // not be filled, the cache then left as it is.
  bool RefreshWorldPose() const;
  // Inside a unit: fills this stale transform and its stale parents when it
  // lies in the unit's subtree and the transform above the unit root is
  // fresh; false, leaving every cache as it was, otherwise.
  bool RefreshInsideUnit(UnitPoses& unit) const;
  // This transform is the unit's root or lies below it.
  bool InUnitSubtree(const UnitPoses& unit) const;
  // The cached world pose: valid while not stale. Every parent of a transform
  // that is not stale is not stale either.
  struct WorldPoseCache {
    Vector3 position = Vector3::zero();
    Quaternion rotation = Quaternion::identity();
    Vector3 scale = Vector3::one();
    bool stale = true;
    // Set when a child refreshes, cleared when this one marks its children:
    // while it is clear every child is stale, so marking them again would
    // change nothing and the walk over them is skipped.
    bool childFresh = false;
    std::uint64_t version = 0;  // from poseVersions_ when filled or marked; 0 before
  };
  static inline std::uint64_t poseVersions_ = 0;
  static inline std::uint64_t poseWrites_ = 0;
  static inline std::uint64_t hierarchyChanges_ = 0;
  // The unit whose hooks the calling thread runs; nullptr outside one.
  static inline thread_local UnitPoses* unitPoses_ = nullptr;
  // Every watch's count, by watch, made by the first NewWatch and never
  // freed (watches outlive runtimes); read only for a watch it handed out.
  static inline std::vector<std::uint64_t>* watchCounts_ = nullptr;
  struct MoveList {
    std::vector<Transform*> moved;
    std::size_t marked = 0;  // transforms ever marked with it: the most it holds
    bool live = false;
  };
  // Every move list by number less one, never freed (lists outlive runtimes);
  // a released one keeps no storage.
  static inline std::vector<MoveList>* moveLists_ = nullptr;
  struct MoveMark {
    std::uint32_t list = 0;
    bool queued = false;  // in the list now
  };

  Vector3 localPosition_ = Vector3::zero();
  Quaternion localRotation_ = Quaternion::identity();
  Vector3 localScale_ = Vector3::one();
  Transient<std::uint32_t> watch_;
  Transient<MoveMark> move_;
  mutable Transient<WorldPoseCache> cache_;
};

}  // namespace platform
