# Compiler settings, sanitizers, output folders and run-time search paths shared by every target.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

option(OMBREL_BENCHMARKS "Build the Google Benchmark programs in bench/" ON)
set(OMBREL_SANITIZE "" CACHE STRING "Sanitizer build: empty, address (with undefined) or thread")

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

add_compile_options(-Wall -Wextra)
# GCC 12 at -O3 (Release) reports overlapping copies inside std::string that cannot happen wherever
# a literal is put before a string ("x" + f(), s = "x"), a known fault of that compiler (GCC bugs
# 105329 and 105651) met in dozens of places: there -Wrestrict is off in that build type alone; the
# other build types keep it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options($<$<CONFIG:Release>:-Wno-restrict>)
endif()
# Warnings are errors where the project builds itself (scripts/build, and so ./test.sh and CI, turn
# this on); a plain configure leaves them warnings, so that a build type or compiler the project
# did not try still builds.
option(OMBREL_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
set(CMAKE_COMPILE_WARNING_AS_ERROR ${OMBREL_WARNINGS_AS_ERRORS})

# LLVM's linker: the build links well over a hundred test programs and libraries with debug
# information, several times faster than with the system's default linker.
find_program(OMBREL_LLD ld.lld)
if(OMBREL_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Outside the sanitizer builds debug information stays in .dwo files beside the objects
# (-gsplit-dwarf): the test programs link the libraries' objects, and copying their debug
# information into every program took most of the link time and of the build tree's size. Its
# paths are relative to the build tree, so that objects from the shared compiler cache find their
# .dwo files in any checkout (gdb run in the build tree).
if(NOT OMBREL_SANITIZE)
  add_compile_options(-gsplit-dwarf "-fdebug-prefix-map=${CMAKE_BINARY_DIR}=.")
endif()

# The optimised and the sanitizer builds keep line tables only (-g1): backtraces and sanitizer
# reports still give function, file and line, and they compile about a quarter faster than with
# full debug information. A plain Debug build keeps it all, for stepping through in a debugger.
if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo" OR (OMBREL_SANITIZE AND CMAKE_BUILD_TYPE STREQUAL "Debug"))
  add_compile_options(-g1)
endif()
if(OMBREL_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Programs are linked at a fixed address (-no-pie): as position-independent executables they
  # carried a run-time relocation for each of the sanitizers' data pointers, a third of their size.
  add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>")
elseif(OMBREL_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT OMBREL_SANITIZE STREQUAL "")
  message(FATAL_ERROR "OMBREL_SANITIZE must be empty, address or thread")
endif()

# Programs in bin/, libraries in lib/, supplier plug-ins in suppliers/ (set per target).
set(OMBREL_BIN_DIR "${CMAKE_BINARY_DIR}/bin")
set(OMBREL_LIB_DIR "${CMAKE_BINARY_DIR}/lib")
set(OMBREL_SUPPLIER_DIR "${CMAKE_BINARY_DIR}/suppliers")
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${OMBREL_BIN_DIR}")
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY "${OMBREL_LIB_DIR}")
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/archive")

# Every program and library finds the project's shared libraries beside it or in ../lib.
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(CMAKE_BUILD_RPATH "\$ORIGIN;\$ORIGIN/../lib")
set(CMAKE_INSTALL_RPATH "\$ORIGIN;\$ORIGIN/../lib")

# A supplier plug-in: a shared library named Supplier_<name>.so in suppliers/.
function(ombrel_supplier_plugin target)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY "${OMBREL_SUPPLIER_DIR}")
endfunction()

# Every target of DIR and the folders below it, into OUT.
function(ombrel_folder_targets dir out)
  get_property(found DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    ombrel_folder_targets("${subdir}" below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Adds every subfolder of the calling folder that has a CMakeLists.txt, in name order, so a new
# plug-in, host or tool needs no line anywhere else.
function(ombrel_add_subfolders)
  file(GLOB subdirs LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT subdirs)
  foreach(dir IN LISTS subdirs)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
