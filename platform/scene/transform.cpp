/*
 * Turns local position, rotation and scale into a cached world pose, and moves objects about in
 * the tree. MarkSubtreeStale drops the cached pose; the next read refills it through
 * RefreshWorldPose, parents first, or works it out uncached where filling is not allowed. A filled
 * transform has a filled parent, so marking can stop at one that is already stale. Units fill and
 * mark their own subtrees with private counters and lists, which SettleUnitPoses must then fold
 * into the shared ones. Move lists gather the tracked transforms whose pose went stale.
 */
#include "vexa/platform/scene/transform.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/jobs/jobs.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"

namespace platform {

namespace {
const Transform* ParentOf(const Transform& t) {
  GameObject* p = t.gameObject().parent();
  return p != nullptr ? &p->transform() : nullptr;
}
}  // namespace

// The parent is passed in so that a caller needing both halves of the pose looks it up once.
Vector3 Transform::PositionUnder(const Transform* parent) const {
  return parent != nullptr ? parent->TransformPoint(localPosition_) : localPosition_;
}

// Where an ancestor's scale is zero on an axis, the local value on that axis becomes 0, so the
// requested world position may not be reached.
void Transform::SetPositionUnder(const Transform* parent, const Vector3& position) {
  SetLocalPosition(parent != nullptr ? parent->InverseTransformPoint(position) : position);
}

Quaternion Transform::RotationUnder(const Transform* parent) const {
  return parent != nullptr ? parent->rotation() * localRotation_ : localRotation_;
}

// Undoes the parent's rotation from the left, the reverse of RotationUnder: with a parent turned
// 90 degrees about Y, a world turn of 120 about Y is stored as 30.
void Transform::SetRotationUnder(const Transform* parent, const Quaternion& rotation) {
  SetLocalRotation(parent != nullptr ? Quaternion::Inverse(parent->rotation()) * rotation : rotation);
}

void Transform::MarkSubtreeStale() {
  WorldPoseCache& c = *cache_;
  // A transform that is already stale gets no new version and no new move note, and its children
  // are stale too. A further move is therefore noted only after a read has made the pose fresh
  // again.
  if (c.stale) return;
  c.stale = true;
  if (UnitPoses* unit = unitPoses_) {
    // The unit numbers versions from its own base, so it does not touch the shared counter: with
    // base 100, its first three draws are 101, 102 and 103.
    c.version = unit->base + ++unit->drawn;
    // Appended when the unit's stretch ends; marked queued now so that it is
    // noted once.
    if (move_->list != 0 && !move_->queued) {
      move_->queued = true;
      unit->moved.push_back(this);
    }
  } else {
    c.version = ++poseVersions_;
    if (move_->list != 0 && !move_->queued) AppendToMoveList();
  }
  // childFresh is set when a child fills its cache. While it is off, the whole subtree below is
  // stale already and the walk can stop, which keeps repeated writes to a large tree cheap.
  if (!c.childFresh) return;
  c.childFresh = false;
  const GameObject& g = gameObject();
  for (std::size_t i = 0; i < g.childCount(); ++i) g.child(i)->transform().MarkSubtreeStale();
}

// Returns true when the cache holds the current pose. On false nothing was cached for this
// transform, and the caller must work the pose out from the parent chain.
bool Transform::RefreshWorldPose() const {
  WorldPoseCache& c = *cache_;
  if (!c.stale) return true;
  // A unit fills its own subtree on any thread, the same way on each (see
  // UnitPoses). Otherwise only the main thread outside a job fills: job
  // bodies read transforms side by side.
  if (UnitPoses* unit = unitPoses_) return RefreshInsideUnit(*unit);
  if (Jobs::InsideJob() || !Debug::IsMainThread()) return false;
  const Transform* parent = ParentOf(*this);
  if (parent != nullptr) {
    // The parent is filled first and told that it has a fresh child; without that note its next
    // write would not reach this transform, which would keep an outdated pose.
    parent->RefreshWorldPose();
    parent->cache_->childFresh = true;
  }
  c.position = PositionUnder(parent);
  c.rotation = RotationUnder(parent);
  c.scale = parent != nullptr ? Vector3::Scale(parent->lossyScale(), localScale_) : localScale_;
  // Version 0 means that no number was drawn yet. Otherwise the version drawn when the pose went
  // stale stays, because filling the cache does not move anything.
  if (c.version == 0) c.version = ++poseVersions_;
  c.stale = false;
  return true;
}

bool Transform::InUnitSubtree(const UnitPoses& unit) const {
  for (const Transform* t = this; t != nullptr; t = ParentOf(*t))
    if (t == unit.root) return true;
  return false;
}

// The same arithmetic as the main thread's fill, so the bits are the same.
// What the unit may write is its own subtree; the transform above the root
// is only read (its cache as the stretch found it, nothing writes it), and
// its note that a child is fresh waits for the settle.
bool Transform::RefreshInsideUnit(UnitPoses& unit) const {
  WorldPoseCache& c = *cache_;
  const Transform* parent = ParentOf(*this);
  if (this == unit.root) {
    // The transform above the root is outside the unit, so a stale one cannot be filled here; the
    // reader falls back to the uncached path.
    if (parent != nullptr && parent->cache_->stale) return false;
    unit.rootFilled = true;
  } else {
    if (parent == nullptr) return false;  // climbed past the top without meeting the root
    // A stale parent is filled by recursion, and its success proves that the climb met the root. A
    // fresh parent ends the climb early, so its place in the unit has to be checked separately, or
    // a transform outside the subtree could be written.
    if (parent->cache_->stale ? !parent->RefreshInsideUnit(unit) : !parent->InUnitSubtree(unit)) return false;
    parent->cache_->childFresh = true;
  }
  c.position = PositionUnder(parent);
  c.rotation = RotationUnder(parent);
  c.scale = parent != nullptr ? Vector3::Scale(parent->lossyScale(), localScale_) : localScale_;
  if (c.version == 0) c.version = unit.base + ++unit.drawn;
  c.stale = false;
  return true;
}

// The fallback gives the pose without storing it, so this can be read from a job body while the
// cache is stale. The other world getters follow the same pattern.
Vector3 Transform::position() const {
  if (!cache_->stale || RefreshWorldPose()) return cache_->position;
  return PositionUnder(ParentOf(*this));
}

void Transform::SetPosition(const Vector3& position) { SetPositionUnder(ParentOf(*this), position); }

Quaternion Transform::rotation() const {
  if (!cache_->stale || RefreshWorldPose()) return cache_->rotation;
  return RotationUnder(ParentOf(*this));
}

void Transform::SetRotation(const Quaternion& rotation) { SetRotationUnder(ParentOf(*this), rotation); }

// Both halves with one walk to the parent.
void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
  const Transform* parent = ParentOf(*this);
  SetPositionUnder(parent, p);
  SetRotationUnder(parent, q);
}

void Transform::GetPositionAndRotation(Vector3& p, Quaternion& q) const {
  if (!cache_->stale || RefreshWorldPose()) {
    p = cache_->position;
    q = cache_->rotation;
    return;
  }
  const Transform* parent = ParentOf(*this);
  p = PositionUnder(parent);
  q = RotationUnder(parent);
}

// Multiplies the scales axis by axis and ignores rotation: a parent of (2, 1, 1) over a local (3,
// 1, 1) gives (6, 1, 1). With a rotated child under an uneven scale this is only an approximation.
Vector3 Transform::lossyScale() const {
  if (!cache_->stale || RefreshWorldPose()) return cache_->scale;
  const Transform* p = ParentOf(*this);
  return p != nullptr ? Vector3::Scale(p->lossyScale(), localScale_) : localScale_;
}

// Multiplies the local matrices up to the top on each call, uncached. Unlike lossyScale, the
// product keeps the shear that uneven scales and rotations cause together.
Matrix4x4 Transform::localToWorldMatrix() const {
  const Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
  const Transform* p = ParentOf(*this);
  return p != nullptr ? p->localToWorldMatrix() * local : local;
}

Matrix4x4 Transform::worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

// Scales, rotates, then moves, level by level up to the top. It reads local values and not the
// cache, so a stale pose does not matter. With scale 2, no rotation and position (5, 0, 0), the
// point (1, 0, 0) becomes (7, 0, 0).
Vector3 Transform::TransformPoint(const Vector3& point) const {
  Vector3 p = localRotation_ * Vector3::Scale(localScale_, point) + localPosition_;
  const Transform* parent = ParentOf(*this);
  return parent != nullptr ? parent->TransformPoint(p) : p;
}

// Like TransformPoint without the positions, so the result depends on rotation and scale alone.
Vector3 Transform::TransformVector(const Vector3& v) const {
  Vector3 r = localRotation_ * Vector3::Scale(localScale_, v);
  const Transform* parent = ParentOf(*this);
  return parent != nullptr ? parent->TransformVector(r) : r;
}

namespace {
// Componentwise division that leaves a zero scale axis at zero instead of
// dividing by it.
Vector3 SafeDivide(const Vector3& v, const Vector3& s) {
  return {s.x != 0.0f ? v.x / s.x : 0.0f, s.y != 0.0f ? v.y / s.y : 0.0f, s.z != 0.0f ? v.z / s.z : 0.0f};
}
}  // namespace

// Runs TransformPoint backwards: the ancestors are undone first, then this level's position,
// rotation and scale in that order. In the example there, (7, 0, 0) minus 5 is (2, 0, 0), and
// divided by 2 gives (1, 0, 0) again.
Vector3 Transform::InverseTransformPoint(const Vector3& point) const {
  const Transform* parent = ParentOf(*this);
  const Vector3 local = parent != nullptr ? parent->InverseTransformPoint(point) : point;
  return SafeDivide(Quaternion::Inverse(localRotation_) * (local - localPosition_), localScale_);
}

Vector3 Transform::InverseTransformVector(const Vector3& v) const {
  const Transform* parent = ParentOf(*this);
  const Vector3 local = parent != nullptr ? parent->InverseTransformVector(v) : v;
  return SafeDivide(Quaternion::Inverse(localRotation_) * local, localScale_);
}

void Transform::Translate(const Vector3& delta, Space relativeTo) {
  SetPosition(position() + (relativeTo == Space::Self ? TransformDirection(delta) : delta));
}

// The side of the multiplication picks the axes: on the right of the local rotation q turns about
// the object's own axes, on the left of the world rotation about the world's.
void Transform::Rotate(const Vector3& eulers, Space relativeTo) {
  const Quaternion q = Quaternion::Euler(eulers);
  if (relativeTo == Space::Self)
    SetLocalRotation(localRotation_ * q);
  else
    SetRotation(q * rotation());
}

void Transform::Rotate(const Vector3& axis, float angle, Space relativeTo) {
  if (relativeTo == Space::Self)
    SetLocalRotation(localRotation_ * Quaternion::AngleAxis(angle, axis));
  else
    SetRotation(Quaternion::AngleAxis(angle, axis) * rotation());
}

void Transform::LookAt(const Vector3& worldPosition, const Vector3& worldUp) {
  const Vector3 dir = worldPosition - position();
  // A target at the object's own position gives no direction, so the rotation is left as it is.
  if (dir.sqrMagnitude() > 0.0f) SetRotation(Quaternion::LookRotation(dir, worldUp));
}

Transform* Transform::parent() const {
  GameObject* p = gameObject().parent();
  return p != nullptr ? &p->transform() : nullptr;
}

// Hands the object's ownership from its old parent or scene to the new one. The refusals come
// first, so a refused call changes nothing; a null newParent makes the object a root of the scene
// it is in.
void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  GameObject& self = gameObject();
  GameObject* target = newParent != nullptr ? &newParent->gameObject() : nullptr;
  if (target == self.parent_) return;
  if (self.IsBeingFreed() || (target != nullptr && target->IsBeingFreed())) {
    Debug::LogError("SetParent: an object being destroyed cannot be moved, nor another moved under it", &self);
    return;
  }
  for (const Transform* t = newParent; t != nullptr; t = t->parent())
    if (t == this) {
      Debug::LogError("SetParent: an object cannot be moved below itself or its children", &self);
      return;
    }
  // The world pose must be read before the links change, since afterwards the same local values
  // would be seen through the new parent.
  const Vector3 worldPos = position();
  const Quaternion worldRot = rotation();
  const Vector3 worldScale = lossyScale();

  // From here until the push_back below, this local pointer is the object's sole owner. If nothing
  // was detached, parent_ is still unchanged.
  std::unique_ptr<GameObject> owned = GameObject::DetachFromOwner(self);
  if (!owned) return;
  Scene* scene = target != nullptr ? target->scene_ : self.scene_;
  self.parent_ = target;
  if (target != nullptr) {
    target->children_.push_back(std::move(owned));
    target->NoteStructureChange();
  } else
    scene->roots_.push_back(std::move(owned));
  if (scene != self.scene_) self.SetSceneRecursive(scene);

  if (worldPositionStays) {
    // Rewrites the local values so that the object stays in place. The scale is divided axis by
    // axis: world 6 under a parent of 2 is stored as 3, and a parent axis of 0 gives 0. Without
    // worldPositionStays the local values are kept and the object may jump.
    SetPositionAndRotation(worldPos, worldRot);
    const Transform* p = parent();
    SetLocalScale(p != nullptr ? SafeDivide(worldScale, p->lossyScale()) : worldScale);
  }
  Touch();
  ++hierarchyChanges_;
  // The runtime is told last, when links, scene and pose are in their final state. There may be no
  // current runtime, and the move still holds.
  if (Runtime* rt = Runtime::CurrentOrNull()) rt->OnParentChanged(self);
}

Transform& Transform::root() const {
  const Transform* t = this;
  while (const Transform* p = t->parent()) t = p;
  return const_cast<Transform&>(*t);
}

int Transform::childCount() const { return static_cast<int>(gameObject().childCount()); }

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) {
    Debug::LogError("Transform child out of bounds", this);
    return nullptr;
  }
  return &gameObject().child(static_cast<std::size_t>(index))->transform();
}

// Follows one name per step among direct children: "Arm/Hand" looks for a child Arm, then for Hand
// among its children. The first child with the name is taken and there is no going back, so a
// second Arm is not searched. An empty path gives nullptr, not this transform.
Transform* Transform::Find(std::string_view nameOrPath) const {
  const Transform* node = this;
  while (!nameOrPath.empty()) {
    const auto slash = nameOrPath.find('/');
    const std::string_view part = nameOrPath.substr(0, slash);
    const Transform* next = nullptr;
    for (int i = 0; i < node->childCount() && next == nullptr; ++i) {
      const Transform* c = &node->gameObject().child(static_cast<std::size_t>(i))->transform();
      if (c->gameObject().name() == part) next = c;
    }
    if (next == nullptr) return nullptr;
    node = next;
    nameOrPath = slash == std::string_view::npos ? std::string_view{} : nameOrPath.substr(slash + 1);
  }
  return node == this ? nullptr : const_cast<Transform*>(node);
}

// Goes depth first, so a match deep under an earlier child wins over a later direct child. This
// transform's own name is not tested.
Transform* Transform::FindDeep(std::string_view name) const {
  for (int i = 0; i < childCount(); ++i) {
    Transform* c = &gameObject().child(static_cast<std::size_t>(i))->transform();
    if (c->gameObject().name() == name) return c;
    if (Transform* deep = c->FindDeep(name)) return deep;
  }
  return nullptr;
}

// A transform counts as a child of itself, as the walk starts at this.
bool Transform::IsChildOf(const Transform& p) const {
  for (const Transform* t = this; t != nullptr; t = t->parent())
    if (t == &p) return true;
  return false;
}

int Transform::GetSiblingIndex() const {
  const GameObject& self = gameObject();
  const auto& list = self.parent_ != nullptr ? self.parent_->children_ : self.scene_->roots_;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == &self) return static_cast<int>(i);
  return 0;
}

// The index is the place after the move and is clamped to the list. Moving A to 2 in A, B, C first
// leaves B, C, then inserts A at 2, giving B, C, A.
void Transform::SetSiblingIndex(int index) {
  GameObject& self = gameObject();
  auto& list = self.parent_ != nullptr ? self.parent_->children_ : self.scene_->roots_;
  const int current = GetSiblingIndex();
  index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
  if (index == current) return;
  // The owner is moved out first, so that erase removes an empty slot and does not destroy the
  // object.
  std::unique_ptr<GameObject> owned = std::move(list[static_cast<std::size_t>(current)]);
  list.erase(list.begin() + current);
  list.insert(list.begin() + index, std::move(owned));
  if (self.parent_ != nullptr) self.parent_->NoteStructureChange();
}

void Transform::SetAsLastSibling() { SetSiblingIndex(std::numeric_limits<int>::max()); }

// Goes from the last child down because a successful SetParent shrinks the list. Children keep
// their world pose and are appended to the scene's roots in reverse: A, B, C arrive as C, B, A.
void Transform::DetachChildren() {
  // Each child is asked once: a move is refused while this object's tree is
  // being freed, and those children then go down with it.
  for (int i = childCount() - 1; i >= 0; --i)
    if (i < childCount()) GetChild(i)->SetParent(nullptr, true);
}

namespace {
// Watches handed back, to be handed out again (never freed, like the counts).
std::vector<std::uint32_t>& FreeWatches() {
  static auto* handedBack = new std::vector<std::uint32_t>();
  return *handedBack;
}
}  // namespace

// Prefers a watch that was handed back, which comes with whatever count it holds, so a new holder
// should compare against the count at the start and not against 0.
std::uint32_t Transform::NewWatch() {
  std::vector<std::uint32_t>& handedBack = FreeWatches();
  if (!handedBack.empty()) {
    const std::uint32_t watch = handedBack.back();
    handedBack.pop_back();
    return watch;
  }
  if (watchCounts_ == nullptr) watchCounts_ = new std::vector<std::uint64_t>(1, 0);  // watch 0 is none
  watchCounts_->push_back(0);
  return static_cast<std::uint32_t>(watchCounts_->size() - 1);
}

// A watch must be handed back once: a second entry in the free list would give two holders the
// same number.
void Transform::ReleaseWatch(std::uint32_t watch) {
  if (watch != 0 && watchCounts_ != nullptr && watch < watchCounts_->size()) FreeWatches().push_back(watch);
}

// Move lists are numbered from 1 and never handed out again, so a transform
// still marked with a released list cannot append to a later owner's.
std::uint32_t Transform::NewMoveList() {
  if (moveLists_ == nullptr) moveLists_ = new std::vector<MoveList>();
  moveLists_->emplace_back().live = true;
  return static_cast<std::uint32_t>(moveLists_->size());
}

// The slot stays in moveLists_ with live off, which keeps the later lists' numbers valid; the swap
// gives the memory back.
void Transform::ReleaseMoveList(std::uint32_t list) {
  if (list == 0 || moveLists_ == nullptr || list > moveLists_->size()) return;
  MoveList& l = (*moveLists_)[list - 1];
  for (Transform* t : l.moved) t->move_->queued = false;
  std::vector<Transform*>().swap(l.moved);
  l.live = false;
}

// The reference points into moveLists_, so use it before the next NewMoveList, which may relocate
// the lists. An unknown list reads as empty.
const std::vector<Transform*>& Transform::MovedTransforms(std::uint32_t list) {
  static const std::vector<Transform*> kTransformNoneMoved;
  if (list == 0 || moveLists_ == nullptr || list > moveLists_->size()) return kTransformNoneMoved;
  return (*moveLists_)[list - 1].moved;
}

// The queued marks must come off with the entries, or later moves of these transforms would not be
// noted. clear keeps the capacity that TrackMoves reserved.
void Transform::ClearMoveList(std::uint32_t list) {
  if (list == 0 || moveLists_ == nullptr || list > moveLists_->size()) return;
  MoveList& l = (*moveLists_)[list - 1];
  for (Transform* t : l.moved) t->move_->queued = false;
  l.moved.clear();
}

void Transform::TrackMoves(std::uint32_t list) {
  MoveMark& m = *move_;
  // Returning here keeps a repeated call from counting the same transform twice in marked.
  if (m.list == list) return;
  LeaveMoveList();
  m.list = list;
  if (list == 0 || moveLists_ == nullptr || list > moveLists_->size()) return;
  MoveList& l = (*moveLists_)[list - 1];
  // Room for every marked transform at once, grown here by doubling so that
  // appending never allocates.
  ++l.marked;
  // The first marked transform reserves 16 places; the 17th finds 16 too few and reserves 34.
  if (l.moved.capacity() < l.marked) l.moved.reserve(std::max<std::size_t>(16, 2 * l.marked));
}

// The caller makes sure that m.list is not 0, since list - 1 would wrap. A released list takes
// nothing, and the transform stays unqueued.
void Transform::AppendToMoveList() {
  MoveMark& m = *move_;
  if (moveLists_ == nullptr || m.list > moveLists_->size()) return;
  MoveList& l = (*moveLists_)[m.list - 1];
  if (!l.live) return;
  l.moved.push_back(this);
  m.queued = true;
}

// Call it once the units have stopped working, as it writes the shared counters and lists. Units
// are settled in array order, so the order of the move lists does not depend on which thread
// finished first.
void Transform::SettleUnitPoses(UnitPoses* units, std::size_t count) {
  for (std::size_t u = 0; u < count; ++u) {
    UnitPoses& unit = units[u];
    poseWrites_ += unit.writes;
    // Lifts the shared counter past the numbers the unit drew: base 100 with 3 drawn makes it at
    // least 103, so the next shared version is above them.
    poseVersions_ = std::max(poseVersions_, unit.base + unit.drawn);
    // The unit filled its root: the transform above it now has a fresh
    // child, which its next write must mark.
    if (unit.rootFilled)
      if (const Transform* above = ParentOf(*unit.root)) above->cache_->childFresh = true;
    unit.rootFilled = false;
    for (Transform* t : unit.moved) {
      // Noted as queued by the unit; AppendToMoveList sets it again if the
      // list still takes it.
      t->move_->queued = false;
      t->AppendToMoveList();
    }
    unit.moved.clear();
    unit.writes = unit.drawn = 0;
  }
}

void Transform::LeaveMoveList() {
  MoveMark& m = *move_;
  if (!m.queued) return;
  m.queued = false;
  if (moveLists_ == nullptr || m.list == 0 || m.list > moveLists_->size()) return;
  std::erase((*moveLists_)[m.list - 1].moved, this);
}

// Without this a move list would keep a pointer to the destroyed transform.
Transform::~Transform() { LeaveMoveList(); }

}  // namespace platform
