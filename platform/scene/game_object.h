#pragma once
// GameObject: a named node of the scene tree. It owns its components (the
// Transform first) and its children; a scene owns its root objects.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/transform.h"

namespace platform {

class Scene;

// The shapes GameObject::CreatePrimitive makes.
enum class PrimitiveType { Cube, Cylinder };

class GameObject final : public Object {
 public:
  static const TypeInfo& StaticType();
  const TypeInfo& GetType() const override { return StaticType(); }

  // Creates an object as a root of the scene that new objects go to (the active
  // scene, or the scene or template whose builder is running), or under `parent`.
  static GameObject* Create(std::string name = "New Game Object", Transform* parent = nullptr);
  // A new root object named "Cube" or "Cylinder", drawn with the runtime's
  // shared unit mesh and the default material (Material::Default()): a cube
  // of 1 m with a box collider of size 1, or a cylinder of radius 0.5 m and
  // height 2 m along y with a capsule collider of that radius and height.
  // The meshes belong to the current runtime and live as long as it does.
  static GameObject* CreatePrimitive(PrimitiveType type);

  explicit GameObject(std::string name);
  // Copies name, layer, tag, active and hidden flags; components and children are copied
  // by Instantiate.
  GameObject(const GameObject& other);
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject() override;

  Transform& transform() const { return *transform_; }
  Scene* scene() const { return scene_; }

  bool activeSelf() const { return activeSelf_; }
  // Active itself, all its parents active, and its scene live (not a template
  // and not a scene still being built).
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool value);

  int layer() const { return layer_; }
  void SetLayer(int layer);
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  // Adds a component; on an active object its Awake and OnEnable run before this
  // returns. In a template or a scene being built no hook runs until activation.
  // Refused (logged, nullptr) on an object whose destruction is running.
  template <class T, class... A>
  T* AddComponent(A&&... args) {
    auto owned = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = owned.get();
    return Attach(std::move(owned)) ? raw : nullptr;
  }

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    out.clear();
    AppendComponents(out);
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    AppendComponents(out);
    return out;
  }
  // Depth first, parents before children, this object included.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const auto& child : children_)
      if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    out.clear();
    AppendInChildren(out, includeInactive);
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    AppendInChildren(out, includeInactive);
    return out;
  }
  // This object first, then each parent up to the root.
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const {
    for (const GameObject* g = this; g != nullptr; g = g->parent_)
      if (includeInactive || g->activeInHierarchy_)
        if (T* t = g->GetComponent<T>()) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInParent(std::vector<T*>& out, bool includeInactive = false) const {
    out.clear();
    for (const GameObject* g = this; g != nullptr; g = g->parent_)
      if (includeInactive || g->activeInHierarchy_) g->AppendComponents(out);
  }
  // The first direct child (in sibling order) carrying a T.
  template <class T>
  T* GetComponentInDirectChildren() const {
    for (const auto& child : children_)
      if (T* t = child->GetComponent<T>()) return t;
    return nullptr;
  }

  std::size_t componentCount() const { return components_.size(); }
  // The components an author sees on this object, in order: all but those
  // hidden from the inspector.
  void GetAuthoredComponents(std::vector<Component*>& out) const {
    out.clear();
    for (const auto& c : components_)
      if (!c->hiddenInInspector()) out.push_back(c.get());
  }
  Component* GetComponentAtIndex(std::size_t i) const { return components_[i].get(); }

  // An object made by code that authors neither see nor edit (generated
  // visuals): it is left out of GetAuthoredChildren and of
  // Scene::GetAuthoredRootGameObjects, the listings an inspector shows, with
  // everything below it. Copies keep the flag.
  bool hiddenInInspector() const { return hiddenInInspector_; }
  void SetHiddenInInspector(bool hidden) { hiddenInInspector_ = hidden; }
  // The direct children an author sees, in sibling order.
  void GetAuthoredChildren(std::vector<GameObject*>& out) const {
    out.clear();
    for (const auto& c : children_)
      if (!c->hiddenInInspector_) out.push_back(c.get());
  }

  // The first active object with this name, or path ("Car/Body/Wheel").
  static GameObject* Find(std::string_view nameOrPath);

  // The hierarchy (used by Transform; children are in sibling order).
  GameObject* parent() const { return parent_; }
  std::size_t childCount() const { return children_.size(); }
  GameObject* child(std::size_t i) const { return children_[i].get(); }

  // Grows whenever a component is added to or freed from this object or any
  // object below it, or an object below it is added, freed, moved away or
  // reordered. A lookup below an object may keep its result, also an absent
  // one, for as long as this stays the same.
  std::uint64_t structureVersion() const { return structureVersion_; }

 private:
  friend class Transform;
  friend class Runtime;
  friend class Scene;

  bool Attach(std::unique_ptr<Component> component);
  // Takes the object out of its parent's children or its scene's roots.
  static std::unique_ptr<GameObject> DetachFromOwner(GameObject& object);
  // Points the object and its subtree at `scene`; their active flags read
  // inactive until the runtime refreshes them.
  void SetSceneRecursive(Scene* scene);
  // Raises the structure version of this object and of every object above it.
  void NoteStructureChange();

  template <class T>
  void AppendComponents(std::vector<T*>& out) const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  template <class T>
  void AppendInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    AppendComponents(out);
    for (const auto& child : children_) child->AppendInChildren(out, includeInactive);
  }

  std::vector<std::unique_ptr<Component>> components_;  // [0] is the Transform
  Transform* transform_ = nullptr;
  GameObject* parent_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  Scene* scene_ = nullptr;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool hiddenInInspector_ = false;
  std::uint64_t structureVersion_ = 0;
};

// Component lookups forward to the object.
template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
template <class T>
void Component::GetComponents(std::vector<T*>& out) const {
  gameObject_->GetComponents(out);
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
void Component::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  gameObject_->GetComponentsInChildren(out, includeInactive);
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
  return gameObject_->GetComponentInParent<T>(includeInactive);
}
template <class T>
void Component::GetComponentsInParent(std::vector<T*>& out, bool includeInactive) const {
  gameObject_->GetComponentsInParent(out, includeInactive);
}

}  // namespace platform
