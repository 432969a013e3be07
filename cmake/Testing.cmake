# Test registration: GoogleTest programs, each case a CTest test with labels.
#   unit         fast, self-contained; also run in the AddressSanitizer build
#   threads      exercises threads; also run in the ThreadSanitizer build
#   integration  needs a service or an outside program started by ./test.sh

enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

function(ombrel_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 300)
  # Labels are set after discovery: the discovery script splits a list such as
  # "unit;threads" into separate properties and keeps only the first label.
  set(labels_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
  file(WRITE "${labels_script}"
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${T_LABELS}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labels_script}")
  foreach(label IN LISTS T_LABELS)
    set_property(GLOBAL APPEND PROPERTY OMBREL_TEST_PROGRAMS_${label} ${name})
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
