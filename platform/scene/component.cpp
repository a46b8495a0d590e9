/*
 * Forwards what a component is asked to do to its GameObject or to the current Runtime. Names and
 * tags are read from the object, while routines, invokes and enabled changes go to the runtime,
 * with the behaviour itself passed along to say whose they are. Naming and enabling also work
 * while no object is attached.
 */
#include "vexa/platform/scene/component.h"

#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"

namespace platform {

const TypeInfo& Component::StaticType() {
  static const TypeInfo info{"platform.Component", "Component", 0, &Object::StaticType()};
  return info;
}

const TypeInfo& Behaviour::StaticType() {
  static const TypeInfo info{"platform.Behaviour", "Behaviour", 0, &Component::StaticType()};
  return info;
}

const std::string& Component::name() const {
  // Static, so the reference returned for a detached component stays valid after the call.
  static const std::string none;
  return gameObject_ != nullptr ? gameObject_->name() : none;
}

void Component::SetName(std::string name) {
  if (gameObject_ != nullptr) gameObject_->SetName(std::move(name));
}

std::string Component::ToString() const {
  std::string text = name();
  text += " (";
  text += GetType().fullName;
  text += ')';
  return text;
}

// Unlike name(), this needs an attached object.
const std::string& Component::tag() const { return gameObject_->tag(); }
bool Component::CompareTag(std::string_view tag) const { return gameObject_->CompareTag(tag); }

void Component::SetLifecycleEnabled(bool value) {
  // Setting the same value again stops here, so OnEnable and OnDisable are not repeated.
  if (enabledFlag_ == value) return;
  // With no runtime or no object, just the flag is stored and no hook runs.
  if (Runtime* rt = Runtime::CurrentOrNull(); rt != nullptr && gameObject_ != nullptr)
    rt->OnEnabledChanged(*this, value);
  else
    enabledFlag_ = value;
  if (gameObject_ != nullptr) gameObject_->transform().NoteWatchedChange();
}

CoroutineHandle Behaviour::StartCoroutine(Coroutine routine) {
  return Runtime::Current().StartCoroutine(*this, std::move(routine));
}
void Behaviour::StopCoroutine(CoroutineHandle handle) { Runtime::Current().StopCoroutine(handle); }
void Behaviour::StopAllCoroutines() { Runtime::Current().StopAllCoroutines(*this); }

void Behaviour::AddInvoke(const MethodId& key, std::function<void()> call, float seconds, float repeatRate) {
  Runtime::Current().AddInvoke(*this, key, std::move(call), seconds, repeatRate);
}
void Behaviour::CancelInvokeKey(const MethodId& key, bool byKey) {
  // CancelInvoke() without a method arrives with byKey false: its blank key is dropped and null is
  // passed instead.
  Runtime::Current().CancelInvoke(*this, byKey ? &key : nullptr);
}
bool Behaviour::IsInvokingKey(const MethodId& key, bool byKey) const {
  return Runtime::Current().IsInvoking(*this, byKey ? &key : nullptr);
}

void BehaviourAccess::ReportException(const std::exception& e, Ref<const Object> context) {
  Runtime::ReportException(e, context);
}

void BehaviourAccess::ReportUnknownException(Ref<const Object> context) { Runtime::ReportUnknownException(context); }

}  // namespace platform
