/*
 * Makes an object follow a weighted blend of other transforms. Enabling a constraint lists it in a
 * service of the current runtime, which evaluates the list after the late pass; disabling takes it
 * out. Evaluate reads each source's pose, applies that source's offsets, blends the results, then
 * moves its own transform by the overall weight on the chosen axes. Constraints run in list order,
 * so one whose source was moved by an earlier constraint follows the new pose in the same frame.
 */
#include "vexa/platform/scene/parent_constraint.h"

#include <algorithm>

#include "vexa/platform/math/mathf.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace platform {

namespace {

// The loop's hook: every enabled constraint, once per frame after the late
// pass, in the order they were switched on.
class ParentConstraintService final : public RuntimeService {
 public:
  // The search keeps a constraint from being listed, and so evaluated, twice.
  void Add(ParentConstraint* constraint) {
    const Ref<ParentConstraint> ref(constraint);
    if (std::find(list_.begin(), list_.end(), ref) == list_.end()) list_.push_back(ref);
  }
  void Remove(ParentConstraint* constraint) { std::erase(list_, Ref<ParentConstraint>(constraint)); }
  void AfterLateUpdate() override {
    std::erase_if(list_, [](const Ref<ParentConstraint>& c) { return !c; });
    // Indexing, with size() read at each step, stays valid even if the list grows during an
    // evaluation.
    for (std::size_t i = 0; i < list_.size(); ++i)
      if (ParentConstraint* c = list_[i].get(); c != nullptr && c->isActiveAndEnabled()) c->Evaluate();
  }

 private:
  std::vector<Ref<ParentConstraint>> list_;
};

ParentConstraintService& Service() {
  Runtime& runtime = Runtime::Current();
  if (auto* service = runtime.GetService<ParentConstraintService>()) return *service;
  return runtime.AddService<ParentConstraintService>();
}

}  // namespace

// The returned index holds until a lower one is removed, since RemoveSource shifts later entries
// down. Zero offsets place the object right on the source.
int ParentConstraint::AddSource(const ConstraintSource& source) {
  sources_.push_back({source, Vector3::zero(), Vector3::zero()});
  return static_cast<int>(sources_.size()) - 1;
}

void ParentConstraint::RemoveSource(int index) {
  if (index >= 0 && index < sourceCount()) sources_.erase(sources_.begin() + index);
}

ConstraintSource ParentConstraint::GetSource(int index) const {
  return index >= 0 && index < sourceCount() ? sources_[static_cast<std::size_t>(index)].source : ConstraintSource{};
}

void ParentConstraint::SetSource(int index, const ConstraintSource& source) {
  if (index >= 0 && index < sourceCount()) sources_[static_cast<std::size_t>(index)].source = source;
}

Vector3 ParentConstraint::GetTranslationOffset(int index) const {
  return index >= 0 && index < sourceCount() ? sources_[static_cast<std::size_t>(index)].translationOffset
                                             : Vector3::zero();
}

void ParentConstraint::SetTranslationOffset(int index, const Vector3& offset) {
  if (index >= 0 && index < sourceCount()) sources_[static_cast<std::size_t>(index)].translationOffset = offset;
}

Vector3 ParentConstraint::GetRotationOffset(int index) const {
  return index >= 0 && index < sourceCount() ? sources_[static_cast<std::size_t>(index)].rotationOffset
                                             : Vector3::zero();
}

void ParentConstraint::SetRotationOffset(int index, const Vector3& euler) {
  if (index >= 0 && index < sourceCount()) sources_[static_cast<std::size_t>(index)].rotationOffset = euler;
}

void ParentConstraint::OnEnable() { Service().Add(this); }
void ParentConstraint::OnDisable() {
  // With no current runtime there is no service to leave, and Service() would ask for one.
  if (Runtime::CurrentOrNull() != nullptr) Service().Remove(this);
}

void ParentConstraint::Evaluate() {
  if (!constraintActive || weight <= 0.0f) return;
  if (translationAxis == Axis::None && rotationAxis == Axis::None) return;
  Vector3 position = Vector3::zero();
  Quaternion rotation = Quaternion::identity();
  float total = 0.0f;
  for (const Entry& e : sources_) {
    const Transform* source = e.source.sourceTransform.get();
    // Written as a negation so that a NaN weight is skipped too.
    if (source == nullptr || !(e.source.weight > 0.0f)) continue;
    const Quaternion sourceRotation = source->rotation();
    // The offset turns with the source but is not multiplied by its scale.
    const Vector3 p = source->position() + sourceRotation * e.translationOffset;
    const Quaternion q = sourceRotation * Quaternion::Euler(e.rotationOffset);
    total += e.source.weight;
    // With weights 1 and 3, positions sum to p1 + 3 * p2 and are divided by 4 below; rotation
    // starts at q1, then slerps 3/4 of the way to q2. With three or more sources the blended
    // rotation can depend on their order.
    position += p * e.source.weight;
    // Running blend: the first source sets it, each further one pulls by its share.
    rotation = total == e.source.weight ? q : Quaternion::Slerp(rotation, q, e.source.weight / total);
  }
  // With no usable source the pose is left alone, and a division by zero is avoided.
  if (total <= 0.0f) return;
  position = position / total;

  Transform& self = transform();
  // Clamping the top is enough; weights of 0 or less have already returned.
  const float w = std::min(weight, 1.0f);
  Vector3 currentPosition = self.position();
  const Vector3 target = Vector3::Lerp(currentPosition, position, w);
  if (HasAxis(translationAxis, Axis::X)) currentPosition.x = target.x;
  if (HasAxis(translationAxis, Axis::Y)) currentPosition.y = target.y;
  if (HasAxis(translationAxis, Axis::Z)) currentPosition.z = target.z;

  Quaternion currentRotation = self.rotation();
  if (rotationAxis == Axis::All) {
    currentRotation = Quaternion::Slerp(currentRotation, rotation, w);
  } else if (rotationAxis != Axis::None) {
    Vector3 euler = currentRotation.eulerAngles();
    const Vector3 wanted = rotation.eulerAngles();
    // DeltaAngle takes the short way round: from 350 to 10 at w = 0.5 the step is 20 * 0.5, giving
    // 360, where a plain lerp would give 180.
    if (HasAxis(rotationAxis, Axis::X)) euler.x = euler.x + Mathf::DeltaAngle(euler.x, wanted.x) * w;
    if (HasAxis(rotationAxis, Axis::Y)) euler.y = euler.y + Mathf::DeltaAngle(euler.y, wanted.y) * w;
    if (HasAxis(rotationAxis, Axis::Z)) euler.z = euler.z + Mathf::DeltaAngle(euler.z, wanted.z) * w;
    currentRotation = Quaternion::Euler(euler);
  }
  self.SetPositionAndRotation(currentPosition, currentRotation);
}

}  // namespace platform
