# Writes the listing file LISTING: the cases the test program PROGRAM runs, one "Suite.Case" per
# line, in the order in which GoogleTest shards them; a program that cannot list its cases leaves no
# listing. Run by the build once the program is linked, beside the other build steps, and by CTest
# when the listing is missing or older than the program. Leaves LISTED 0 when it wrote the listing.
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests OUTPUT_VARIABLE text RESULT_VARIABLE LISTED
                TIMEOUT 120 WORKING_DIRECTORY "${FOLDER}")
if(LISTED EQUAL 0)
  # A suite is a line "Suite." and its cases the indented lines after it, either may end in a
  # comment ("  # GetParam() = ..."), dropped first; disabled cases (DISABLED_) do not run.
  string(REGEX REPLACE "  # [^\n]*" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(suite "")
  set(names "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^  (.+)$")
      set(case "${CMAKE_MATCH_1}")
      if(NOT case MATCHES "^DISABLED_")
        string(APPEND names "${suite}${case}\n")
      endif()
    elseif(NOT line STREQUAL "")
      set(suite "${line}")
    endif()
  endforeach()
  file(WRITE "${LISTING}" "${names}")
else()
  file(REMOVE "${LISTING}")
endif()
