/*
 * Builds and edits the tree of scene objects: parents own children, scenes own roots, and each
 * object owns its components. Create links a new object to its owner before the runtime works out
 * its active state, and Attach wires a component to its object before the runtime hears of it.
 * Changes to components or children raise a version counter up the parent chain, so a cached
 * lookup can tell when it is stale. Find also climbs, matching a path from its last name up
 * through the parents.
 */
#include "vexa/platform/scene/game_object.h"

#include "vexa/platform/app/debug.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/layers.h"

namespace platform {

const TypeInfo& GameObject::StaticType() {
  static const TypeInfo info{"platform.GameObject", "GameObject", 0, &Object::StaticType()};
  return info;
}

const TypeInfo& Transform::StaticType() {
  static const TypeInfo info{"platform.Transform", "Transform", 0, &Component::StaticType()};
  return info;
}

// The Transform is wired by hand, not through Attach, because transform_ must be set before Attach
// can hand it to other components. It lands in components_[0].
GameObject::GameObject(std::string name) : Object(std::move(name)) {
  auto t = std::make_unique<Transform>();
  t->gameObject_ = this;
  t->transform_ = t.get();
  transform_ = t.get();
  components_.push_back(std::move(t));
}

// The copy starts bare: no components, no parent or scene, inactive in the hierarchy, version 0.
// transform() must not be called on it until transform_ has been set.
GameObject::GameObject(const GameObject& other)
    : Object(other),
      tag_(other.tag_),
      layer_(other.layer_),
      activeSelf_(other.activeSelf_),
      hiddenInInspector_(other.hiddenInInspector_) {}

GameObject::~GameObject() {
  // Children first, then components in reverse order of addition.
  children_.clear();
  while (!components_.empty()) components_.pop_back();
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
  Runtime& rt = Runtime::Current();
  auto owned = std::make_unique<GameObject>(std::move(name));
  GameObject* g = owned.get();
  if (parent != nullptr && parent->gameObject().IsBeingFreed()) {
    Debug::LogError("GameObject.Create: '" + parent->gameObject().name() +
                        "' is being destroyed; the new object is made a root instead",
                    parent);
    parent = nullptr;
  }
  if (parent != nullptr) {
    GameObject& p = parent->gameObject();
    g->parent_ = &p;
    g->scene_ = p.scene_;
    p.children_.push_back(std::move(owned));
    p.NoteStructureChange();
  } else {
    Scene& scene = rt.creationScene();
    g->scene_ = &scene;
    scene.roots_.push_back(std::move(owned));
  }
  // activeInHierarchy_ starts false and depends on the parent and scene, so this must follow the
  // linking above.
  rt.OnActiveChanged(*g);
  return g;
}

void GameObject::SetActive(bool value) {
  if (activeSelf_ == value) return;
  activeSelf_ = value;
  if (Runtime* rt = Runtime::CurrentOrNull()) rt->OnActiveChanged(*this);
}

void GameObject::SetLayer(int layer) {
  if (layer < 0 || layer >= LayerMask::kLayerCount) {
    Debug::LogError("A game object can only be in one layer. The layer needs to be in the range [0...31]", this);
    return;
  }
  layer_ = layer;
}

bool GameObject::Attach(std::unique_ptr<Component> component) {
  if (IsBeingFreed()) {
    Debug::LogError("AddComponent: '" + name() + "' is being destroyed; the component is not added", this);
    return false;
  }
  Component* raw = component.get();
  raw->gameObject_ = this;
  raw->transform_ = transform_;
  raw->objectActive_ = activeInHierarchy_;
  components_.push_back(std::move(component));
  NoteStructureChange();
  if (Runtime* rt = Runtime::CurrentOrNull()) rt->OnComponentAttached(*raw);
  return true;
}

// Ownership passes to the caller: dropping the result destroys the object. Its own parent_ and
// scene_ still point at the former owner, so a caller that links it elsewhere must update them.
// Null means no owner held it.
std::unique_ptr<GameObject> GameObject::DetachFromOwner(GameObject& object) {
  std::vector<std::unique_ptr<GameObject>>* siblings =
      object.parent_ != nullptr ? &object.parent_->children_ : object.scene_ != nullptr ? &object.scene_->roots_ : nullptr;
  if (siblings == nullptr) return nullptr;
  for (auto it = siblings->begin(); it != siblings->end(); ++it)
    if (it->get() == &object) {
      // Move out first: erasing an entry that still owned the object would destroy it.
      std::unique_ptr<GameObject> owned = std::move(*it);
      siblings->erase(it);
      if (object.parent_ != nullptr) object.parent_->NoteStructureChange();
      return owned;
    }
  return nullptr;
}

void GameObject::NoteStructureChange() {
  for (GameObject* g = this; g != nullptr; g = g->parent_) ++g->structureVersion_;
}

void GameObject::SetSceneRecursive(Scene* scene) {
  scene_ = scene;
  for (auto& child : children_) child->SetSceneRecursive(scene);
}

GameObject* GameObject::Find(std::string_view nameOrPath) {
  Runtime& rt = Runtime::Current();
  const bool isPath = nameOrPath.find('/') != std::string_view::npos;
  GameObject* found = nullptr;
  rt.ForEachSceneObject([&](GameObject& g) {
    if (found != nullptr || !g.activeInHierarchy()) return;
    if (!isPath) {
      if (g.name() == nameOrPath) found = &g;
      return;
    }
    // A path matches from the end: "Car/Body" is an object "Body" under "Car";
    // a leading '/' anchors it at a root.
    std::string_view path = nameOrPath;
    const bool anchored = !path.empty() && path.front() == '/';
    if (anchored) path.remove_prefix(1);
    // For "/Car/Body", Body matches the last name, path shrinks to "Car", Car matches, and path
    // ends empty with node null, so the anchor holds. Were Car under another object, node would be
    // non-null and the match rejected.
    const GameObject* node = &g;
    while (node != nullptr && !path.empty()) {
      const auto slash = path.rfind('/');
      const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
      if (node->name() != last) return;
      path = slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
      node = node->parent_;
    }
    if (!path.empty()) return;
    if (anchored && node != nullptr) return;
    found = &g;
  });
  return found;
}

}  // namespace platform
