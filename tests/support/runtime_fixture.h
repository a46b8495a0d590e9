#pragma once
// A fresh runtime per test (its own temporary data folder), plus a probe
// behaviour that records its lifecycle calls into a shared trace.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/platform/math/vector3.h"
#include "vexa/platform/runtime/runtime.h"

namespace platform {
class Camera;
}

namespace platform_test {

// A camera 15 m behind and 6 m above `target`, looking at it: the
// picture-only work of what stands there runs (platform::Visibility).
platform::Camera* ViewingCamera(platform::Vector3 target = {});

class RuntimeTest : public ::testing::Test {
 protected:
  RuntimeTest() : runtime_(std::make_unique<platform::Runtime>()) {}
  platform::Runtime& rt() { return *runtime_; }
  std::unique_ptr<platform::Runtime> runtime_;
};

// The calls recorded since the last Clear, as "label.Hook".
std::vector<std::string>& Trace();

class Probe : public platform::Behaviour {
  PLATFORM_TYPE(Probe, platform::Behaviour, "Tests.Probe", 0)
 public:
  Probe() = default;
  explicit Probe(std::string l) : label(std::move(l)) {}
  std::string label = "p";
  bool recordSteps = true;  // FixedUpdate, Update and LateUpdate too
  std::function<void(Probe&)> onStart, onFixedUpdate, onUpdate, onLateUpdate, onAwake, onDestroy;

  void Awake() override { Record("Awake", onAwake); }
  void OnEnable() override { Record("OnEnable", {}); }
  void Start() override { Record("Start", onStart); }
  void FixedUpdate() override { Step("FixedUpdate", onFixedUpdate); }
  void Update() override { Step("Update", onUpdate); }
  void LateUpdate() override { Step("LateUpdate", onLateUpdate); }
  void OnDisable() override { Record("OnDisable", {}); }
  void OnDestroy() override { Record("OnDestroy", onDestroy); }

 private:
  void Record(const char* hook, const std::function<void(Probe&)>& action) {
    Trace().push_back(label + "." + hook);
    if (action) action(*this);
  }
  void Step(const char* hook, const std::function<void(Probe&)>& action) {
    if (recordSteps) Trace().push_back(label + "." + hook);
    if (action) action(*this);
  }
};

// A probe type that runs before the default priority.
class EarlyProbe : public Probe {
  PLATFORM_TYPE(EarlyProbe, Probe, "Tests.EarlyProbe", -10)
 public:
  using Probe::Probe;
};

}  // namespace platform_test
