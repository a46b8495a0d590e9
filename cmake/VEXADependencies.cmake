# The libraries VEXA builds on, found under the target names its two libraries
# link: by the build itself and, once installed, by the package config, so a
# game that links VEXA::vexa gets every one of them without naming any. The
# includer defines vexa_dependency(<find_package arguments>) and
# vexa_dependency_missing(<message>): the build requires each package, the
# package config hands the failure to the game's find_package(VEXA).

vexa_dependency(Threads)
vexa_dependency(nlohmann_json CONFIG)
vexa_dependency(fmt CONFIG)
vexa_dependency(SDL2 CONFIG)
vexa_dependency(SQLite3)
vexa_dependency(TBB CONFIG)
# Recast/Detour ship no CMake or pkg-config files: our own find module
# (FindVEXARecastDetour.cmake, installed beside this file) makes their targets.
vexa_dependency(VEXARecastDetour)
vexa_dependency(PkgConfig)

# Bullet (float build), epoxy, stb, libvorbisfile and Dear ImGui come through pkg-config,
# as PkgConfig::VEXA_<NAME> targets (prefixed so that a game's own
# pkg-config targets of the same libraries do not collide with ours).
foreach(vexa_pkg_entry IN ITEMS "BULLET;bullet" "EPOXY;epoxy" "STB;stb" "VORBISFILE;vorbisfile;vorbis;ogg" "IMGUI;imgui")
  list(POP_FRONT vexa_pkg_entry vexa_pkg_name)
  if(NOT TARGET PkgConfig::VEXA_${vexa_pkg_name})
    pkg_check_modules(VEXA_${vexa_pkg_name} QUIET IMPORTED_TARGET GLOBAL ${vexa_pkg_entry})
    if(NOT VEXA_${vexa_pkg_name}_FOUND)
      vexa_dependency_missing("pkg-config finds no ${vexa_pkg_entry}")
    endif()
  endif()
endforeach()
