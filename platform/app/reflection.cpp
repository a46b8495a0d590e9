/*
 * Gets readable type names from the log's demangler, which falls back to mangled text.
 */
#include "vexa/platform/app/reflection.h"

#include "vexa/platform/app/debug.h"

namespace platform::detail {

std::string ReflectedTypeName(const std::type_info& type) { return Demangled(type.name()); }

}  // namespace platform::detail
