# Included by the fuzz sub-projects (ombrel_add_fuzz_test): C++20 and one function that makes a
# libFuzzer program with AddressSanitizer and UndefinedBehaviorSanitizer.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)

# ombrel_fuzz_executable(NAME SOURCES ... INCLUDES ... LIBS ...)
function(ombrel_fuzz_executable name)
  cmake_parse_arguments(F "" "" "SOURCES;INCLUDES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_include_directories(${name} PRIVATE ${F_INCLUDES})
  target_compile_options(${name} PRIVATE -g -O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined
                                         -fsanitize=fuzzer-no-link)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
endfunction()
