/*
 * Passes the static scene calls on to the current Runtime, which holds the registered entries, the
 * loaded scenes and the active one, and lets a Scene list its own roots. A load takes two steps:
 * the entry is looked up by name, path or build index, then handed to RequestLoad, whose last
 * argument says whether the load is asynchronous. An unknown scene is logged and nothing is
 * requested. No state is kept here, so a call acts on whichever runtime is current at that moment.
 */
#include "vexa/platform/scene/scene.h"

#include "vexa/platform/app/debug.h"
#include "vexa/platform/runtime/runtime.h"

namespace platform {

Scene::Scene(std::string name, std::string path, int buildIndex)
    : name_(std::move(name)), path_(std::move(path)), buildIndex_(buildIndex) {}

// Clearing in the body destroys the root objects while roots_ itself and the scene's other members
// are still alive.
Scene::~Scene() { roots_.clear(); }

// Replaces what out held, so a caller can reuse one vector. The pointers do not own: the scene's
// roots_ does.
void Scene::GetRootGameObjects(std::vector<GameObject*>& out) const {
  out.clear();
  for (const auto& r : roots_) out.push_back(r.get());
}

void Scene::GetAuthoredRootGameObjects(std::vector<GameObject*>& out) const {
  out.clear();
  for (const auto& r : roots_)
    if (!r->hiddenInInspector()) out.push_back(r.get());
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  GetRootGameObjects(out);
  return out;
}

void SceneManager::RegisterScene(std::string name, std::string path, SceneBuilder builder, int buildIndex) {
  Runtime::Current().RegisterScene(std::move(name), std::move(path), std::move(builder), buildIndex);
}

bool SceneManager::HasScene(std::string_view nameOrPath) {
  return Runtime::Current().FindSceneEntry(nameOrPath) != nullptr;
}

int SceneManager::sceneCountInBuildSettings() {
  return static_cast<int>(Runtime::Current().sceneEntries().size());
}

void SceneManager::LoadScene(std::string_view nameOrPath, LoadSceneMode mode) {
  Runtime& rt = Runtime::Current();
  if (const auto* entry = rt.FindSceneEntry(nameOrPath))
    rt.RequestLoad(*entry, mode, false);
  else
    Debug::LogError("Scene '" + std::string(nameOrPath) + "' couldn't be loaded because it is not registered");
}

void SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) {
  Runtime& rt = Runtime::Current();
  if (const auto* entry = rt.FindSceneEntry(buildIndex))
    rt.RequestLoad(*entry, mode, false);
  else
    Debug::LogError("Scene with build index " + std::to_string(buildIndex) +
                    " couldn't be loaded because it is not registered");
}

AsyncOperation* SceneManager::LoadSceneAsync(std::string_view nameOrPath, LoadSceneMode mode) {
  Runtime& rt = Runtime::Current();
  if (const auto* entry = rt.FindSceneEntry(nameOrPath)) return rt.RequestLoad(*entry, mode, true);
  Debug::LogError("Scene '" + std::string(nameOrPath) + "' couldn't be loaded because it is not registered");
  return nullptr;
}

Scene* SceneManager::GetActiveScene() { return &Runtime::Current().activeScene(); }

// A null object or scene gives false before the runtime is asked, since both are dereferenced to
// make the call.
bool SceneManager::MoveGameObjectToScene(GameObject* object, Scene* scene) {
  return object != nullptr && scene != nullptr && Runtime::Current().MoveToScene(*object, *scene);
}
bool SceneManager::SetActiveScene(Scene* scene) { return Runtime::Current().SetActiveScene(scene); }
int SceneManager::sceneCount() { return static_cast<int>(Runtime::Current().scenes().size()); }

// The index counts the runtime's list of scenes, not build indices; out of range gives nullptr
// without a log.
Scene* SceneManager::GetSceneAt(int index) {
  const auto& scenes = Runtime::Current().scenes();
  if (index < 0 || index >= static_cast<int>(scenes.size())) return nullptr;
  return scenes[static_cast<std::size_t>(index)].get();
}

// Compares the name alone, not the path. When several scenes share a name, the first in the
// runtime's list is returned.
Scene* SceneManager::GetSceneByName(std::string_view name) {
  for (const auto& s : Runtime::Current().scenes())
    if (s->name() == name) return s.get();
  return nullptr;
}

Event<Scene*, Scene*>& SceneManager::activeSceneChanged() { return Runtime::Current().activeSceneChanged; }
Event<Scene*, LoadSceneMode>& SceneManager::sceneLoaded() { return Runtime::Current().sceneLoaded; }
Event<Scene*>& SceneManager::sceneUnloaded() { return Runtime::Current().sceneUnloaded; }

}  // namespace platform
