# Test registration: GoogleTest programs with labels.
#   unit         fast, self-contained; also run in the AddressSanitizer build
#   threads      exercises threads; also run in the ThreadSanitizer build
#   integration  needs a service or an outside program started by ./test.sh
# In the optimised build each case is a CTest test of its own. The sanitizer builds run each
# program's cases in shards of a few cases per process: a sanitizer process's start and its leak
# scan at exit cost up to a second each, which one process per case paid some two thousand times.

enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

set(OMBREL_TEST_PROGRAMS "all" CACHE STRING
  "Test programs the build makes and registers: all, or integration (the others run in the sanitizer builds)")
set(OMBREL_CASES_PER_SHARD 8 CACHE STRING "Test cases per process in the sanitizer builds, at least")

# SLOW names the program's cases (Suite.Case) that take tens of seconds under the sanitizers: the
# shards that run them start first, then the program's other shards, so that a run with no recorded
# times does not end waiting for one of them begun last.
function(ombrel_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;SLOW" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  foreach(label IN LISTS T_LABELS)
    set_property(GLOBAL APPEND PROPERTY OMBREL_TEST_PROGRAMS_${label} ${name})
  endforeach()
  # The folder's CMakeLists may still set the program's properties, so a program left out of
  # this build is defined but neither built by default nor registered.
  if(OMBREL_TEST_PROGRAMS STREQUAL "integration" AND NOT "integration" IN_LIST T_LABELS)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  if(OMBREL_SANITIZE)
    ombrel_add_test_shards(${name} "${T_LABELS}" "${T_SLOW}")
    return()
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 300)
  # Labels are set after discovery: the discovery script splits a list such as
  # "unit;threads" into separate properties and keeps only the first label. Integration tests
  # wait on servers and programs for seconds to minutes: a cost starts them before the unit tests
  # also in a build's first run, which has no recorded times to order its tests by.
  set(cost "")
  if("integration" IN_LIST T_LABELS)
    set(cost " COST 100")
  endif()
  set(labels_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
  file(WRITE "${labels_script}"
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${T_LABELS}\"${cost})\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labels_script}")
endfunction()

# Registers the program NAME as CTest tests <name>:<k>/<n> with LABELS, each running one of n
# GoogleTest shards of at least OMBREL_CASES_PER_SHARD cases (cmake/TestShards.cmake.in, read by
# CTest); those of the SLOW cases start first. The build lists the program's cases once it is linked.
function(ombrel_add_test_shards name labels slow)
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_shards.cmake")
  set(program "${CMAKE_BINARY_DIR}/tests/${name}")
  set(listing "${CMAKE_CURRENT_BINARY_DIR}/${name}_case_names.txt")
  set(results "${CMAKE_BINARY_DIR}/test-results")
  set(folder "${CMAKE_CURRENT_BINARY_DIR}")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/TestShards.cmake.in" "${script}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
  # Listed by the build, beside its other steps, rather than by CTest one program after the other.
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=${program}" "-DLISTING=${listing}" "-DFOLDER=${folder}"
            -P "${PROJECT_SOURCE_DIR}/cmake/TestCaseListing.cmake"
    VERBATIM)
endfunction()

# The TARGETS made in a folder named tests (or below one), into OUT.
function(ombrel_test_folder_targets out)
  set(found)
  foreach(target IN LISTS ARGN)
    get_target_property(source_dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${source_dir}")
    if(relative MATCHES "(^|/)tests(/|$)")
      list(APPEND found ${target})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Test code in the optimised build (RelWithDebInfo) compiles without optimisation (-O0): the test
# programs spend their time in the product code they call, which keeps the build type's flags, and
# test sources compile about a quarter faster than with -O1.
# Applies to the programs and static test libraries of the TARGETS (those of the tests folders);
# shared libraries and plug-ins made there for the tests are built from product sources and keep
# theirs.
function(ombrel_lighten_test_targets)
  foreach(target IN LISTS ARGN)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      target_compile_options(${target} PRIVATE -O0)
    endif()
  endforeach()
endfunction()

# One target per label, tests_<label>, that builds the test programs of that label and what they
# depend on; the sanitizer builds build only the programs they run. Called once, after every module.
function(ombrel_add_label_targets)
  foreach(label IN ITEMS unit threads integration)
    get_property(programs GLOBAL PROPERTY OMBREL_TEST_PROGRAMS_${label})
    add_custom_target(tests_${label})
    if(programs)
      add_dependencies(tests_${label} ${programs})
    endif()
  endforeach()
endfunction()

# libFuzzer targets built with clang as a sub-project of their own (SOURCE_DIR, configured with
# CMAKE_ARGS, where lists take "|" between items; DEPENDS are the main build's targets they link),
# and per program of PROGRAMS the test <prefix>_<program>: a short run over the seed inputs in
# SOURCE_DIR/corpus and the CORPUS folders; new inputs it finds stay in the build tree. Sanitizer
# builds and machines without clang++ leave them out: their libraries carry g++'s runtime.
function(ombrel_add_fuzz_tests prefix)
  cmake_parse_arguments(F "" "SOURCE_DIR" "PROGRAMS;CORPUS;CMAKE_ARGS;DEPENDS" ${ARGN})
  find_program(OMBREL_CLANGXX clang++)
  if(NOT OMBREL_CLANGXX OR NOT OMBREL_SANITIZE STREQUAL "")
    return()
  endif()
  include(ExternalProject)
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${prefix}_fuzz")
  set(jobs 4)
  if(DEFINED ENV{OMBREL_JOBS})
    set(jobs $ENV{OMBREL_JOBS})
  endif()
  set(depends)
  if(F_DEPENDS)
    set(depends DEPENDS ${F_DEPENDS})
  endif()
  ExternalProject_Add(${prefix}_fuzz_build
    SOURCE_DIR "${F_SOURCE_DIR}"
    BINARY_DIR "${dir}"
    LIST_SEPARATOR |
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${OMBREL_CLANGXX} -DCMAKE_BUILD_TYPE=Debug
               -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
               "-DOMBREL_CMAKE_DIR=${PROJECT_SOURCE_DIR}/cmake" ${F_CMAKE_ARGS}
    BUILD_COMMAND ${CMAKE_COMMAND} --build "${dir}" -j ${jobs}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    ${depends})
  foreach(program IN LISTS F_PROGRAMS)
    file(MAKE_DIRECTORY "${dir}/found_${program}")
    add_test(NAME ${prefix}_${program}
      COMMAND "${dir}/${program}" -max_total_time=5 -runs=200000 -max_len=4096 -rss_limit_mb=1024
              "-artifact_prefix=${dir}/${program}-" "${dir}/found_${program}" "${F_SOURCE_DIR}/corpus" ${F_CORPUS})
    set_tests_properties(${prefix}_${program} PROPERTIES LABELS unit TIMEOUT 120)
  endforeach()
endfunction()
