#pragma once
// VEXA_Singleton<T>: the base of every scene-wide manager. Instance returns
// the manager of the loaded scenes: the cached one while present, else the
// first active one found, else a new scene object named after T's full type
// name ("QuorvaneGames.VEXA_SceneManager") carrying a new T. The lookup holds
// a lock per T. The manager ends with its scene; a destroyed one reads absent
// and the next call finds or makes another. Every T alive is counted, so
// while none exists neither call walks the scene: a scene of many vehicles
// asking for an absent manager at each start stays linear.

#include <atomic>
#include <mutex>

#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/ref.h"

namespace QuorvaneGames {

template <class T>
class VEXA_Singleton : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_Singleton, VEXA_GenericComponent, "QuorvaneGames.VEXA_Singleton", 0)

 public:
  VEXA_Singleton() { m_Alive.fetch_add(1, std::memory_order_relaxed); }
  VEXA_Singleton(const VEXA_Singleton& other) : VEXA_GenericComponent(other) {
    m_Alive.fetch_add(1, std::memory_order_relaxed);
  }
  VEXA_Singleton& operator=(const VEXA_Singleton&) = default;
  ~VEXA_Singleton() override { m_Alive.fetch_sub(1, std::memory_order_relaxed); }

  static T* Instance() {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (T* present = m_Instance.get()) return present;
    m_Instance = platform::Ref<T>(AnyAlive() ? platform::FindObjectOfType<T>() : nullptr);
    if (T* found = m_Instance.get()) return found;
    platform::GameObject* holder = platform::GameObject::Create(std::string(T::StaticType().fullName));
    m_Instance = platform::Ref<T>(holder->AddComponent<T>());
    return m_Instance.get();
  }
  // The manager of the loaded scenes when there is one: the cached one while
  // present, else the first active one found; never makes one.
  static T* Existing() {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (T* present = m_Instance.get()) return present;
    m_Instance = platform::Ref<T>(AnyAlive() ? platform::FindObjectOfType<T>() : nullptr);
    return m_Instance.get();
  }

 private:
  static bool AnyAlive() { return m_Alive.load(std::memory_order_relaxed) > 0; }

  inline static platform::Ref<T> m_Instance;
  inline static std::atomic<int> m_Alive{0};  // Ts constructed and not yet destroyed
  inline static std::recursive_mutex m_Lock;
};

}  // namespace QuorvaneGames
