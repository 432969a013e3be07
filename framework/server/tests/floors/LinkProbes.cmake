# Configures the tree in BUILD_DIR with the links of PROBES (target>linked, expected, ...) added and
# checks that the configuration fails naming each one whose expected text is not empty, ending in
# that text, and none of those expected to pass. Run with cmake -P by the floors test.
string(REPLACE "|" ";" PROBES "${PROBES}")
set(links "")
set(probes ${PROBES})
while(probes)
  list(POP_FRONT probes link expected)
  list(APPEND links "${link}")
endwhile()
file(REMOVE_RECURSE "${BUILD_DIR}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${BUILD_DIR}" -G "${GENERATOR}"
          "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DCMAKE_C_COMPILER=${C_COMPILER}"
          -DOMBREL_BENCHMARKS=OFF "-DOMBREL_FLOOR_PROBE_LINKS=${links}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(REMOVE_RECURSE "${BUILD_DIR}")
if(result EQUAL 0)
  message(FATAL_ERROR "the configuration with links that break the floors passed")
endif()
set(probes ${PROBES})
set(failed "")
while(probes)
  list(POP_FRONT probes link expected)
  string(REPLACE ">" ";" pair "${link}")
  list(GET pair 0 target)
  list(GET pair 1 linked)
  string(REGEX MATCH "\n *${target} \\([^\n]*\\) links ${linked}[ ,][^\n]*" line "${output}")
  if(expected STREQUAL "-" AND line)
    string(APPEND failed "refused, though allowed:${line}\n")
  elseif(NOT expected STREQUAL "-" AND NOT line MATCHES "${expected}$")
    string(APPEND failed "${target} linking ${linked} not refused as ${expected}\n")
  endif()
endwhile()
if(failed)
  message(FATAL_ERROR "${failed}configuration output:\n${output}")
endif()
