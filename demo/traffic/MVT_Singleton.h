#pragma once
// MVT_Singleton<T>: the scene-wide component of type T that the traffic
// package's parts find each other through. Instance() returns the cached one;
// when there is none (never looked up, or destroyed since) it takes any T in
// the loaded scenes, or makes a new scene object named after T's type name
// with a T on it. One lock per type guards the lookup.

#include <mutex>
#include <string>

#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/ref.h"

namespace QuorvaneGames {

template <class T>
class MVT_Singleton : public platform::Behaviour {
 public:
  static T* Instance() {
    std::lock_guard<std::mutex> hold(m_Lock);
    if (T* cached = m_Instance.get()) return cached;
    T* found = platform::FindObjectOfType<T>();
    if (found == nullptr) {
      platform::GameObject* holder = platform::GameObject::Create(std::string(T::StaticType().name));
      found = holder->AddComponent<T>();
    }
    m_Instance = platform::Ref<T>(found);
    return found;
  }

  // Forgets the cached instance (between runs).
  static void ResetInstance() {
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Instance = platform::Ref<T>();
  }

 protected:
  MVT_Singleton() = default;
  MVT_Singleton(const MVT_Singleton&) = default;

 private:
  static inline platform::Ref<T> m_Instance;
  static inline std::mutex m_Lock;
};

}  // namespace QuorvaneGames
