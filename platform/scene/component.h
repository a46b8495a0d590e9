#pragma once
// Component and Behaviour: parts attached to a GameObject. Components have the
// lifecycle hooks the runtime calls (see docs/architecture.md, "Lifecycle");
// Behaviours add the enabled flag, the per-step, per-frame and late hooks,
// collision and trigger callbacks, coroutines and invokes.

#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "vexa/platform/scene/object.h"
#include "vexa/platform/scene/ref.h"

namespace platform {

class GameObject;
class Transform;
class Collision;
class Collider;
class Coroutine;

// Identifies a routine started with StartCoroutine; empty when none started.
struct CoroutineHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(const CoroutineHandle&, const CoroutineHandle&) = default;
};

class Component : public Object {
 public:
  static const TypeInfo& StaticType();
  const TypeInfo& GetType() const override { return StaticType(); }

  Component() = default;
  // A copy belongs to no object until the copier attaches it, and has not woken.
  Component(const Component& other)
      : Object(other), enabledFlag_(other.enabledFlag_), hiddenInInspector_(other.hiddenInInspector_) {}
  Component& operator=(const Component&) = delete;
  ~Component() override = default;

  GameObject& gameObject() const { return *gameObject_; }
  // The object's Transform, kept on the component so the per-frame callers
  // do not go through the object for it.
  Transform& transform() const { return *transform_; }

  // A component shares its object's name.
  const std::string& name() const override;
  void SetName(std::string name) override;
  std::string ToString() const override;

  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  void GetComponents(std::vector<T*>& out) const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const;
  template <class T>
  void GetComponentsInParent(std::vector<T*>& out, bool includeInactive = false) const;

  // Whether the enabled-flag part of the lifecycle considers this component on
  // (always true for components without an enabled flag).
  bool lifecycleEnabled() const { return enabledFlag_; }
  bool isAwake() const { return awoken_; }

  // A component added by code that authors neither see nor edit: it is left
  // out of GameObject::GetAuthoredComponents, the listing an inspector shows.
  bool hiddenInInspector() const { return hiddenInInspector_; }
  void SetHiddenInInspector(bool hidden) { hiddenInInspector_ = hidden; }

 protected:
  // Lifecycle hooks. Host components (colliders, bodies, renderers) override
  // them too; Behaviour re-exposes them to user code.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // Turns the enabled flag on or off, calling OnEnable/OnDisable at once when
  // the object is active.
  void SetLifecycleEnabled(bool value);

 private:
  friend class GameObject;
  friend class Behaviour;
  friend class Runtime;
  GameObject* gameObject_ = nullptr;
  Transform* transform_ = nullptr;  // the object's Transform, set with gameObject_
  bool enabledFlag_ = true;
  bool hiddenInInspector_ = false;
  bool awoken_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not since
  bool started_ = false;
  bool destroyCalled_ = false;  // OnDestroy has run
  bool listed_ = false;         // in the runtime's behaviour list
  // The object's activeInHierarchy, kept in step with it by the runtime so
  // the per-step enabled checks read only the component.
  bool objectActive_ = false;
};

class Behaviour : public Component {
 public:
  static const TypeInfo& StaticType();
  const TypeInfo& GetType() const override { return StaticType(); }

  Behaviour() = default;
  Behaviour(const Behaviour&) = default;

  bool enabled() const { return lifecycleEnabled(); }
  void SetEnabled(bool value) { SetLifecycleEnabled(value); }
  // Enabled, and its object active in the hierarchy.
  bool isActiveAndEnabled() const { return enabled() && objectActive_; }

  // Starts a routine on this behaviour: runs its first step at once, up to its
  // first await. Refused (logged, empty handle) when the object is inactive.
  CoroutineHandle StartCoroutine(Coroutine routine);
  void StopCoroutine(CoroutineHandle handle);
  void StopAllCoroutines();

  // Calls `method` after `seconds` of scaled time (and then every `repeatRate`
  // seconds for InvokeRepeating). Identified by the method for cancelling.
  template <class T>
  void Invoke(void (T::*method)(), float seconds) {
    AddInvoke(MethodKey(method), [this, method] { (static_cast<T*>(this)->*method)(); }, seconds, -1.0f);
  }
  template <class T>
  void InvokeRepeating(void (T::*method)(), float seconds, float repeatRate) {
    AddInvoke(MethodKey(method), [this, method] { (static_cast<T*>(this)->*method)(); }, seconds, repeatRate);
  }
  template <class T>
  void CancelInvoke(void (T::*method)()) {
    CancelInvokeKey(MethodKey(method), true);
  }
  void CancelInvoke() { CancelInvokeKey({}, false); }
  template <class T>
  bool IsInvoking(void (T::*method)()) const {
    return IsInvokingKey(MethodKey(method), true);
  }
  bool IsInvoking() const { return IsInvokingKey({}, false); }

  using MethodId = std::array<unsigned char, 16>;
  template <class M>
  static MethodId MethodKey(M method) {
    static_assert(sizeof(M) <= sizeof(MethodId));
    MethodId key{};
    std::memcpy(key.data(), &method, sizeof(M));
    return key;
  }

 protected:
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  // The panel pass: once per frame after the late pass (and its services),
  // also headless and without a renderer; immediate-mode panels are drawn
  // here (platform/ui/imgui/panel.h).
  virtual void OnGUI() {}
  // Called by a phase pass a few behaviours before this one's turn, for a
  // type that names the phase in `static constexpr std::uint8_t
  // kPrefetchHooks` (TypeInfo hook bits), so it can ask the memory for what
  // its hook will read before the hook runs. `phaseHook` is the phase's hook
  // bit; `stage` counts up from 0 (farthest ahead) to
  // TypeInfo::kPrefetchStages - 1 (nearest): each call may read what an
  // earlier one asked for and ask for what that leads to. It must change nothing: only prefetches of addresses
  // the behaviour holds, read only through pointers it keeps valid, with no
  // lookups, no allocation and nothing that throws. The behaviour may still
  // be skipped when its turn comes (disabled or destroyed by an earlier one).
  virtual void PrefetchAhead(std::uint8_t /*phaseHook*/, int /*stage*/) const noexcept {}
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionStay(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerStay(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}
  virtual void OnJointBreak(float /*breakForce*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnApplicationQuit() {}

 private:
  friend class Runtime;
  friend struct BehaviourAccess;
  void AddInvoke(const MethodId& key, std::function<void()> call, float seconds, float repeatRate);
  void CancelInvokeKey(const MethodId& key, bool byKey);
  bool IsInvokingKey(const MethodId& key, bool byKey) const;
};

// Lets host services (physics contacts, joints) call a behaviour's callbacks,
// and delivers the application's quit and pause notifications to one given
// behaviour, where Runtime::SendQuit and Runtime::SetPaused reach every one.
struct BehaviourAccess {
  static void CollisionEnter(Behaviour& b, const Collision& c) { b.OnCollisionEnter(c); }
  static void CollisionStay(Behaviour& b, const Collision& c) { b.OnCollisionStay(c); }
  static void CollisionExit(Behaviour& b, const Collision& c) { b.OnCollisionExit(c); }
  static void TriggerEnter(Behaviour& b, Collider& c) { b.OnTriggerEnter(c); }
  static void TriggerStay(Behaviour& b, Collider& c) { b.OnTriggerStay(c); }
  static void TriggerExit(Behaviour& b, Collider& c) { b.OnTriggerExit(c); }
  static void JointBreak(Behaviour& b, float force) { b.OnJointBreak(force); }
  static void ApplicationQuit(Behaviour& b) { b.OnApplicationQuit(); }
  static void ApplicationPause(Behaviour& b, bool paused) { b.OnApplicationPause(paused); }

  // Runs a callback on `b`; an exception escaping it is logged with `b` as
  // context. The context is taken before the call, since the callback may
  // destroy its own behaviour.
  template <class F>
  static void Guarded(Behaviour& b, F&& call) {
    const Ref<const Object> context(&b);
    try {
      call();
    } catch (const std::exception& e) {
      ReportException(e, context);
    } catch (...) {
      ReportUnknownException(context);
    }
  }

 private:
  static void ReportException(const std::exception& e, Ref<const Object> context);
  static void ReportUnknownException(Ref<const Object> context);
};

}  // namespace platform

// The component lookups forward to the object; their definitions live with
// GameObject, so every user of a component sees them (a call compiled without
// them would need an instantiation some other file happens to emit).
#include "vexa/platform/scene/game_object.h"
