#pragma once
// DriverScope: the conditions under which this folder calls into SDL's video
// layer and the OpenGL driver. Floating-point exceptions are masked inside
// (Mesa's software rasteriser divides by zero on purpose, and the worker
// threads it starts inherit the mask of the thread that starts them) and the
// caller's environment comes back, with no flags raised, on the way out.
// The leak checker of sanitizer builds skips the blocks allocated inside: the
// driver keeps caches that it lets go only by unloading itself, never by
// freeing them. Code inside such a scope keeps its own allocations in owning
// members. Internal to platform/render/gl.

#include <cfenv>

namespace platform {

class DriverScope {
 public:
  DriverScope();
  ~DriverScope();
  DriverScope(const DriverScope&) = delete;
  DriverScope& operator=(const DriverScope&) = delete;

 private:
  std::fenv_t saved_;
};

}  // namespace platform
