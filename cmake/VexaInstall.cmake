# `cmake --install`: the two libraries, their headers under include/vexa/, the
# generated version header, the default resources under share/vexa/resources,
# the demo program, and the CMake package (VEXAConfig.cmake with its version
# file, the exported targets, our find module for Recast/Detour and the list of
# dependencies the config finds for a game).
include(CMakePackageConfigHelpers)

set(VEXA_INSTALL_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/VEXA")

install(TARGETS vexa_platform vexa EXPORT VEXATargets
        ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
        LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
        RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(TARGETS vexa-demo RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

# The physics world's, the OpenGL backend's and the panel host's own headers
# include Bullet, epoxy and Dear ImGui and are included by no public header:
# they stay out.
get_property(vexa_header_folders GLOBAL PROPERTY VEXA_HEADER_FOLDERS)
foreach(folder IN LISTS vexa_header_folders)
  install(DIRECTORY "${VEXA_SOURCE_DIR}/${folder}/" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/vexa/${folder}"
          FILES_MATCHING PATTERN "*.h" REGEX "/physics/detail$|/render/gl$|/ui/imgui/panel_host_impl\\.h$" EXCLUDE)
endforeach()
install(FILES "${VEXA_INCLUDE_TREE}/vexa/version.h" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/vexa")
install(DIRECTORY "${VEXA_SOURCE_DIR}/resources/" DESTINATION "${VEXA_INSTALL_RESOURCES_DIR}")

install(EXPORT VEXATargets NAMESPACE VEXA:: DESTINATION "${VEXA_INSTALL_CMAKE_DIR}")
configure_package_config_file(cmake/VEXAConfig.cmake.in "${CMAKE_BINARY_DIR}/VEXAConfig.cmake"
                              INSTALL_DESTINATION "${VEXA_INSTALL_CMAKE_DIR}"
                              PATH_VARS VEXA_INSTALL_RESOURCES_DIR)
# While the major version is 0 a minor version may change the interface, so a
# game asking for 0.2 accepts 0.2.x only.
write_basic_package_version_file("${CMAKE_BINARY_DIR}/VEXAConfigVersion.cmake" COMPATIBILITY SameMinorVersion)
install(FILES "${CMAKE_BINARY_DIR}/VEXAConfig.cmake" "${CMAKE_BINARY_DIR}/VEXAConfigVersion.cmake"
              "${VEXA_SOURCE_DIR}/cmake/VEXADependencies.cmake" "${VEXA_SOURCE_DIR}/cmake/FindVEXARecastDetour.cmake"
        DESTINATION "${VEXA_INSTALL_CMAKE_DIR}")
