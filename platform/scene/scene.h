#pragma once
// Scenes: a scene owns its root objects. Scenes are registered as builders
// (name, path, build index); loading runs the builder with the scene dormant
// (no hooks) and then activates every object as one batch.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vexa/platform/scene/event.h"
#include "vexa/platform/scene/game_object.h"

namespace platform {

class Scene {
 public:
  Scene(std::string name, std::string path, int buildIndex);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }
  int buildIndex() const { return buildIndex_; }
  std::uint64_t handle() const { return handle_; }
  // Live scenes run hooks; templates and scenes still being built are dormant.
  bool isLive() const { return live_; }
  bool isLoaded() const { return loaded_; }
  int rootCount() const { return static_cast<int>(roots_.size()); }
  void GetRootGameObjects(std::vector<GameObject*>& out) const;
  std::vector<GameObject*> GetRootGameObjects() const;
  // The roots an author sees: all but those hidden from the inspector.
  void GetAuthoredRootGameObjects(std::vector<GameObject*>& out) const;

 private:
  friend class Runtime;
  friend class GameObject;
  friend class Transform;
  std::string name_;
  std::string path_;
  int buildIndex_ = -1;
  std::uint64_t handle_ = 0;
  bool live_ = false;
  bool loaded_ = false;
  std::vector<std::unique_ptr<GameObject>> roots_;
};

enum class LoadSceneMode { Single, Additive };

// An asynchronous scene load: progress goes 0 .. 0.9 while loading and 1 once
// the scene is active.
class AsyncOperation {
 public:
  bool isDone() const { return done_; }
  float progress() const { return progress_; }
  // When false the load stops at 0.9 until set to true.
  bool allowSceneActivation = true;
  Event<AsyncOperation*> completed;

 private:
  friend class Runtime;
  bool done_ = false;
  float progress_ = 0.0f;
};

using SceneBuilder = std::function<void(Scene&)>;

// Static facade over the current runtime's scenes.
class SceneManager {
 public:
  // Registers a scene builder; the build index is the order of registration
  // unless given.
  static void RegisterScene(std::string name, std::string path, SceneBuilder builder, int buildIndex = -1);
  static bool HasScene(std::string_view nameOrPath);
  static int sceneCountInBuildSettings();
  // Loads at the start of the next frame.
  static void LoadScene(std::string_view nameOrPath, LoadSceneMode mode = LoadSceneMode::Single);
  static void LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
  // Loads over the following frames; nullptr (logged) for an unknown scene.
  static AsyncOperation* LoadSceneAsync(std::string_view nameOrPath, LoadSceneMode mode = LoadSceneMode::Single);
  static Scene* GetActiveScene();
  static bool SetActiveScene(Scene* scene);
  static int sceneCount();
  static Scene* GetSceneAt(int index);
  static Scene* GetSceneByName(std::string_view name);
  // Moves a root object (and its tree) into another loaded scene; its hooks
  // run as the target scene's liveness asks. False (logged) for a child
  // object, a scene that is not loaded, or a template.
  static bool MoveGameObjectToScene(GameObject* object, Scene* scene);

  // (previous active scene, new active scene)
  static Event<Scene*, Scene*>& activeSceneChanged();
  static Event<Scene*, LoadSceneMode>& sceneLoaded();
  static Event<Scene*>& sceneUnloaded();
};

// Keeps a root object (and its tree) alive across scene loads.
void DontDestroyOnLoad(GameObject* object);

}  // namespace platform
