#include "platform/app/reflection.h"

#include "platform/app/debug.h"

namespace platform::detail {

std::string ReflectedTypeName(const std::type_info& type) { return Demangled(type.name()); }

}  // namespace platform::detail
