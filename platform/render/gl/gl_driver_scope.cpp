/*
 * Brackets driver calls: the constructor saves and quiets the floating-point environment, the
 * destructor restores it, and leak checking pauses in between.
 */
#include "vexa/platform/render/gl/gl_driver_scope.h"

#if defined(__SANITIZE_ADDRESS__)
#define VEXA_HAS_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEXA_HAS_LSAN 1
#endif
#endif

#ifdef VEXA_HAS_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace platform {

DriverScope::DriverScope() {
  std::feholdexcept(&saved_);
#ifdef VEXA_HAS_LSAN
  __lsan_disable();
#endif
}

DriverScope::~DriverScope() {
#ifdef VEXA_HAS_LSAN
  __lsan_enable();
#endif
  std::feclearexcept(FE_ALL_EXCEPT);
  // Unlike feupdateenv, this re-raises nothing the driver flagged.
  std::fesetenv(&saved_);
}

}  // namespace platform
