# Finds Recast/Detour, which ship neither CMake nor pkg-config files, and makes
# the imported targets VEXA::Recast, VEXA::Detour and VEXA::DetourCrowd (the
# path corridor an agent keeps). Their headers are system headers, so their
# warnings stay out of the builds that include them.
include(FindPackageHandleStandardArgs)
find_path(VEXA_RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation)
find_library(VEXA_RECAST_LIBRARY Recast)
find_library(VEXA_DETOUR_LIBRARY Detour)
find_library(VEXA_DETOUR_CROWD_LIBRARY DetourCrowd)
find_package_handle_standard_args(VEXARecastDetour REQUIRED_VARS VEXA_RECAST_INCLUDE_DIR VEXA_RECAST_LIBRARY
                                  VEXA_DETOUR_LIBRARY VEXA_DETOUR_CROWD_LIBRARY)
if(VEXARecastDetour_FOUND)
  foreach(vexa_recast_part IN ITEMS "Recast;RECAST" "Detour;DETOUR" "DetourCrowd;DETOUR_CROWD")
    list(GET vexa_recast_part 0 vexa_recast_target)
    list(GET vexa_recast_part 1 vexa_recast_var)
    if(NOT TARGET VEXA::${vexa_recast_target})
      add_library(VEXA::${vexa_recast_target} UNKNOWN IMPORTED GLOBAL)
      set_target_properties(VEXA::${vexa_recast_target} PROPERTIES
        IMPORTED_LOCATION "${VEXA_${vexa_recast_var}_LIBRARY}"
        INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${VEXA_RECAST_INCLUDE_DIR}"
        INTERFACE_INCLUDE_DIRECTORIES "${VEXA_RECAST_INCLUDE_DIR}")
    endif()
  endforeach()
endif()
