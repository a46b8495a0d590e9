# Shared compile settings for every target of ours: warnings are errors, no
# floating-point contraction (physics must be repeatable), optional sanitizers.

set(VEXA_SOURCE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")

# g++ 12 at -O3 reports false -Wrestrict and -Wnull-dereference hits inside
# libstdc++'s own string and stream code, so those two stay off.
set(VEXA_WARNINGS
  -Wall -Wextra -Wpedantic -Werror
  -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align
  -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough
  -Wmisleading-indentation)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND VEXA_WARNINGS -Wduplicated-cond -Wlogical-op -Wno-restrict)
  # g++ checks that a header's classes hold no anonymous-namespace types, and
  # takes every file other than the compiled one for a header: in a unity
  # batch that is every .cpp, which is included once, so the check is off
  # there (a build without unity batches keeps it).
  if(CMAKE_UNITY_BUILD)
    list(APPEND VEXA_WARNINGS -Wno-subobject-linkage)
  endif()
else()
  # clang's -Wdouble-promotion also flags float arguments passed to double
  # parameters, which g++ (the compiler of record) accepts.
  list(APPEND VEXA_WARNINGS -Wno-double-promotion)
endif()

set(VEXA_SANITIZE_FLAGS "")
if(VEXA_SANITIZE STREQUAL "address-undefined")
  set(VEXA_SANITIZE_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(VEXA_SANITIZE STREQUAL "thread")
  set(VEXA_SANITIZE_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()

# The libFuzzer build puts coverage counters into all of our code, libraries
# included, so the fuzzer sees the parsers and readers a target calls and not
# only the target's own file (the fuzzer runtime is linked by the fuzz targets
# alone; the sanitizer runtime serves the counters everywhere else). clang 14
# cannot compile our coroutines with the counters and UBSan's function-type
# check together ("Cannot represent a difference across sections"), so that
# one check stays off there; the rest of UBSan stays on.
set(VEXA_COVERAGE_FLAGS "")
if(VEXA_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(VEXA_COVERAGE_FLAGS -fsanitize=fuzzer-no-link -fno-sanitize=function)
endif()

# Compiling less. Unity builds (CMAKE_UNITY_BUILD, on in every preset) compile
# the sources of one folder together in batches of about VEXA_UNITY_BATCH_BYTES
# of source each: a batch never spans two folders, so touching a file
# recompiles only its neighbours. Precompiled headers (VEXA_PCH) hold the
# standard headers most files use and fmt, with GoogleTest for the tests; they
# are made with the target's own flags, so warnings and sanitizers mean what
# they mean without them.
# `-DCMAKE_UNITY_BUILD=OFF -DVEXA_PCH=OFF` builds every file on its own.
option(VEXA_PCH "Precompile the standard and library headers most files include" ON)
set(VEXA_UNITY_BATCH_BYTES 100000 CACHE STRING "Source bytes a unity batch of one folder holds at most")

set(VEXA_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdlib> <cstring>
  <filesystem> <fstream> <functional> <limits> <memory> <mutex> <optional> <span> <string>
  <string_view> <thread> <utility> <vector> <fmt/format.h>)

# The precompiled headers (the standard ones and fmt) that every target with
# the common flags and definitions reuses: the first target that asks for
# them makes them (the toolkit library). GCC refuses a precompiled header made
# with a definition the user lacks, so a target with definitions of its own
# (vexa_platform: oneTBB's debug switch) makes its own set.
set_property(GLOBAL PROPERTY VEXA_PCH_OWNER "")

function(vexa_precompile target)
  if(NOT VEXA_PCH)
    return()
  endif()
  get_property(owner GLOBAL PROPERTY VEXA_PCH_OWNER)
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${VEXA_PCH_HEADERS})
    set_property(GLOBAL PROPERTY VEXA_PCH_OWNER ${target})
  endif()
endfunction()

# A set of target's own: the shared headers and the extra ones given.
function(vexa_precompile_own target)
  if(VEXA_PCH)
    target_precompile_headers(${target} PRIVATE ${VEXA_PCH_HEADERS} ${ARGN})
  endif()
endfunction()

# The test programs reuse the test main's set, which adds GoogleTest.
function(vexa_precompile_tests target)
  if(VEXA_PCH)
    target_precompile_headers(${target} REUSE_FROM vexa_test_main)
  endif()
endfunction()

# Puts the sources of target into unity batches: per folder, the files in name
# order, as many batches as the folder's bytes need, filled evenly.
function(vexa_unity_batches target)
  get_target_property(unity ${target} UNITY_BUILD)
  if(NOT unity)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(folders "")
  foreach(src IN LISTS sources)
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(path "${src}" ABSOLUTE BASE_DIR "${source_dir}")
    get_filename_component(dir "${path}" DIRECTORY)
    file(RELATIVE_PATH folder "${VEXA_SOURCE_DIR}" "${dir}")
    string(MAKE_C_IDENTIFIER "${folder}" key)
    if(NOT key IN_LIST folders)
      list(APPEND folders ${key})
      set(files_${key} "")
      set(bytes_${key} 0)
    endif()
    file(SIZE "${path}" size)
    list(APPEND files_${key} "${path}")
    math(EXPR bytes_${key} "${bytes_${key}} + ${size}")
  endforeach()
  foreach(key IN LISTS folders)
    list(SORT files_${key})
    math(EXPR batches "(${bytes_${key}} + ${VEXA_UNITY_BATCH_BYTES} - 1) / ${VEXA_UNITY_BATCH_BYTES}")
    math(EXPR share "${bytes_${key}} / ${batches}")
    set(batch 0)
    set(filled 0)
    foreach(path IN LISTS files_${key})
      file(SIZE "${path}" size)
      if(filled GREATER 0 AND filled GREATER_EQUAL share)
        math(EXPR batch "${batch} + 1")
        set(filled 0)
      endif()
      math(EXPR filled "${filled} + ${size}")
      set_property(SOURCE "${path}" TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP "${key}_${batch}")
    endforeach()
  endforeach()
endfunction()

# With ccache on the path every compile goes through it (a cold cache costs
# next to nothing); the sloppiness lets it cache the compiles that read a
# precompiled header, also under a launcher of one's own that is ccache.
# VEXA_CCACHE=OFF leaves it out.
option(VEXA_CCACHE "Compile through ccache when it is installed" ON)
if(VEXA_CCACHE)
  set(vexa_launcher "${CMAKE_CXX_COMPILER_LAUNCHER}")
  if(NOT vexa_launcher)
    find_program(VEXA_CCACHE_PROGRAM ccache)
    if(VEXA_CCACHE_PROGRAM)
      set(vexa_launcher "${VEXA_CCACHE_PROGRAM}")
    endif()
  endif()
  if(vexa_launcher)
    list(GET vexa_launcher 0 vexa_launcher_program)
    get_filename_component(vexa_launcher_name "${vexa_launcher_program}" NAME)
    if(vexa_launcher_name STREQUAL "ccache")
      set(CMAKE_CXX_COMPILER_LAUNCHER
          env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${vexa_launcher})
    endif()
  endif()
endif()

# lld links the many test, fuzz and benchmark programs, each holding the whole
# static toolkit, faster than the default linker; without it that one links.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VEXA_HAVE_LLD)
set(VEXA_LINK_FLAGS "")
if(VEXA_HAVE_LLD)
  set(VEXA_LINK_FLAGS -fuse-ld=lld)
endif()

function(vexa_target_defaults target)
  target_compile_options(${target} PRIVATE ${VEXA_WARNINGS} -ffp-contract=off ${VEXA_SANITIZE_FLAGS}
                         ${VEXA_COVERAGE_FLAGS})
  # __FILE__ (assertion and log locations) and the debug info name sources
  # relative to the tree, so no path of the build machine ends up in an
  # installed library or program.
  target_compile_options(${target} PRIVATE "-ffile-prefix-map=${VEXA_SOURCE_DIR}/="
                                           "-ffile-prefix-map=${CMAKE_BINARY_DIR}/=")
  target_link_options(${target} PRIVATE ${VEXA_SANITIZE_FLAGS} ${VEXA_LINK_FLAGS})
  vexa_unity_batches(${target})
endfunction()

# The include tree: every folder of the two libraries appears as vexa/<folder>
# below build/include (a link to the source folder), so in-tree code spells its
# includes as the installed headers do ("vexa/core/vehicle/VEXA_CarController.h")
# and no folder name of ours can shadow one of a game's.
set(VEXA_INCLUDE_TREE "${CMAKE_BINARY_DIR}/include")
set_property(GLOBAL PROPERTY VEXA_HEADER_FOLDERS "")

# A library of every .cpp below the given folders (static unless
# BUILD_SHARED_LIBS is on), public headers included as
# "vexa/folder/sub/header.h" in the build tree and once installed.
function(vexa_library target)
  set(sources "")
  foreach(folder IN LISTS ARGN)
    file(GLOB_RECURSE folder_sources CONFIGURE_DEPENDS "${VEXA_SOURCE_DIR}/${folder}/*.cpp")
    list(APPEND sources ${folder_sources})
    if(NOT IS_SYMLINK "${VEXA_INCLUDE_TREE}/vexa/${folder}")
      file(MAKE_DIRECTORY "${VEXA_INCLUDE_TREE}/vexa")
      file(CREATE_LINK "${VEXA_SOURCE_DIR}/${folder}" "${VEXA_INCLUDE_TREE}/vexa/${folder}" SYMBOLIC)
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY VEXA_HEADER_FOLDERS ${ARGN})
  add_library(${target} ${sources})
  add_library(VEXA::${target} ALIAS ${target})
  target_include_directories(${target} PUBLIC "$<BUILD_INTERFACE:${VEXA_INCLUDE_TREE}>"
                                              "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>")
  vexa_target_defaults(${target})
  if(VEXA_SANITIZE_FLAGS)
    target_link_options(${target} INTERFACE ${VEXA_SANITIZE_FLAGS})
  endif()
endfunction()

# One GoogleTest executable per tested folder, labelled with the folder name.
# Tests whose name contains "Gpu" need an OpenGL context (they skip without
# one) and carry the label "gpu" instead, so `ctest -LE gpu` leaves them out;
# ThreadSanitizer builds skip the driver's own reports there.
function(vexa_folder_tests folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${VEXA_SOURCE_DIR}/tests/${folder}/*.cpp")
  set(target vexa_${folder}_tests)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE vexa_test_main ${ARGN})
  vexa_target_defaults(${target})
  vexa_precompile_tests(${target})
  gtest_discover_tests(${target} TEST_FILTER "-*Gpu*" PROPERTIES LABELS ${folder} DISCOVERY_TIMEOUT 300)
  gtest_discover_tests(${target} TEST_FILTER "*Gpu*" DISCOVERY_TIMEOUT 300 PROPERTIES LABELS gpu
                       ENVIRONMENT "TSAN_OPTIONS=suppressions=${VEXA_SOURCE_DIR}/tests/support/mesa.tsan-suppressions")
endfunction()

# Long tests: drives and probe runs that take minutes in a sanitizer build.
# They carry the label `long` besides their folder's, so the sanitizer presets
# leave them out and the `long` preset runs them once, in the optimised build;
# the target vexa_long_tests builds the programs they are in. Declare them
# after the folder's vexa_folder_tests; vexa_write_long_tests() ends the list.
set_property(GLOBAL PROPERTY VEXA_LONG_TEST_LINES "")

function(vexa_long_tests folder)
  add_dependencies(vexa_long_tests vexa_${folder}_tests)
  foreach(test IN LISTS ARGN)
    set_property(GLOBAL APPEND_STRING PROPERTY VEXA_LONG_TEST_LINES
                 "set_tests_properties(\"${test}\" PROPERTIES LABELS \"${folder};long\")\n")
  endforeach()
endfunction()

# Heavy tests: whole drives, probe runs and bench runs of the demo that take
# minutes under a sanitizer (a few seconds optimised). They carry the label
# `heavy` besides their own: the sanitizer passes leave them out and the
# `long` preset runs them in the optimised build, with the long ones; their
# threads are those the shorter tests already run under both sanitizers on
# every worker (the solver's, the jobs', the deformation islands', the
# audio's and the demo's short runs). `labels` are the test's other labels;
# when the first names a tested folder, vexa_long_tests builds its program.
function(vexa_heavy_tests labels)
  list(GET labels 0 folder)
  if(TARGET vexa_${folder}_tests)
    add_dependencies(vexa_long_tests vexa_${folder}_tests)
  endif()
  foreach(test IN LISTS ARGN)
    set_property(GLOBAL APPEND_STRING PROPERTY VEXA_LONG_TEST_LINES
                 "set_tests_properties(\"${test}\" PROPERTIES LABELS \"${labels};heavy\")\n")
  endforeach()
endfunction()

function(vexa_write_long_tests)
  get_property(lines GLOBAL PROPERTY VEXA_LONG_TEST_LINES)
  set(file "${CMAKE_CURRENT_BINARY_DIR}/vexa_long_tests.cmake")
  file(WRITE "${file}" "# Generated by vexa_long_tests(): the tests labelled long.\n${lines}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()
