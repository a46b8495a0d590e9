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

function(vexa_target_defaults target)
  target_compile_options(${target} PRIVATE ${VEXA_WARNINGS} -ffp-contract=off ${VEXA_SANITIZE_FLAGS}
                         ${VEXA_COVERAGE_FLAGS})
  if(VEXA_SANITIZE_FLAGS)
    target_link_options(${target} PRIVATE ${VEXA_SANITIZE_FLAGS})
  endif()
endfunction()

# A library of every .cpp below the given folders, public headers included as
# "folder/sub/header.h" from the repository root.
function(vexa_library target)
  set(sources "")
  foreach(folder IN LISTS ARGN)
    file(GLOB_RECURSE folder_sources CONFIGURE_DEPENDS "${VEXA_SOURCE_DIR}/${folder}/*.cpp")
    list(APPEND sources ${folder_sources})
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${VEXA_SOURCE_DIR}")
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
  gtest_discover_tests(${target} TEST_FILTER "-*Gpu*" PROPERTIES LABELS ${folder} DISCOVERY_TIMEOUT 60)
  gtest_discover_tests(${target} TEST_FILTER "*Gpu*" DISCOVERY_TIMEOUT 60 PROPERTIES LABELS gpu
                       ENVIRONMENT "TSAN_OPTIONS=suppressions=${VEXA_SOURCE_DIR}/tests/support/mesa.tsan-suppressions")
endfunction()
