# The modules' floors as the build enforces them for links (docs/ARCHITECTURE.md, "Modules and
# their floors"). Every library and program outside the tests folders belongs to the module of the
# nearest folder of the table at or above its own; it may link the targets of its own module, those
# of modules on lower floors and those of the modules the table names beside it on its floor, and
# no target another module keeps private (ombrel_private_targets). Configuration fails on any other
# link, and on a target of a folder the table does not place. Tests and benchmarks may link across.
#   folder                          floor  beside (modules on its floor it may link, "," between)
set(OMBREL_MODULE_FLOORS
  platform/ole                      0      ""
  platform/winmsg                   0      ""
  platform/ini                      0      ""
  platform/canvas                   0      ""
  platform/controls                 1      ""
  framework/runtime                 1      ""
  supplier/contract                 1      ""
  framework/server                  2      ""
  supplier/runtime                  2      ""
  framework/documents               3      ""
  catalogue/data/dbc                3      ""
  catalogue/identity                3      ""
  supplier/plugin                   3      ""
  # The adapters and Tessaly.so's exports are two halves of one library; the development kits
  # build on the adapters' interface table, Tessaly.so carries the kits.
  supplier/adapters                 3      "supplier/tessaly"
  supplier/tessaly                  3      "supplier/adapters,supplier/sdk"
  supplier/sdk                      3      "supplier/adapters"
  xpcontrols                        3      ""
  catalogue/data                    4      ""
  catalogue/identity/standin        4      ""
  supplier/stub                     4      ""
  odbcsupplier                      4      ""
  catalogue/data/firebird           5      ""
  catalogue/data/mariadb            5      ""
  catalogue/data/sqlserver          5      ""
  catalogue/data/oracle             5      ""
  catalogue/data/startup            6      ""
  catalogue/data/api                7      ""
  catalogue/service                 8      ""
  hosts/ombrel-host                 9      ""
  hosts/apache                      9      ""
  # ombrel-xapp starts the application with the core of ombrel-host.
  hosts/xapp                        9      "hosts/ombrel-host"
  tools/fbtemplate                  9      ""
  tools/ombrel-dbtool               9      ""
  tools/tessaly-cli                 9      ""
  tools/webmethod-reference         9      ""
  tools/xpcontrols-gallery          9      ""
  tools/ypkpack                     9      ""
  tools/yrqrt                       9      "")

# Marks TARGETS as private to the module that makes them: no other module may link them.
function(ombrel_private_targets)
  set_target_properties(${ARGN} PROPERTIES OMBREL_PRIVATE ON)
endfunction()

# The table by folder: OMBREL_FLOOR_<folder> and OMBREL_BESIDE_<folder>.
set(rows "${OMBREL_MODULE_FLOORS}")
while(rows)
  list(POP_FRONT rows row_folder row_floor row_beside)
  set("OMBREL_FLOOR_${row_folder}" ${row_floor})
  string(REPLACE "," ";" "OMBREL_BESIDE_${row_folder}" "${row_beside}")
endwhile()
unset(rows)
unset(row_folder)
unset(row_floor)
unset(row_beside)

# The module (folder of the table) of the source folder DIR into MODULE, its floor into FLOOR and
# the modules it may link on its floor into BESIDE: those of the nearest folder of the table at or
# above DIR. MODULE is "tests" for test code and empty outside the table.
function(ombrel_folder_module dir module floor beside)
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${dir}")
  if(folder MATCHES "(^|/)tests(/|$)" OR folder MATCHES "^bench(/|$)")
    set(${module} tests PARENT_SCOPE)
    return()
  endif()
  while(folder AND NOT DEFINED "OMBREL_FLOOR_${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
  set(${module} "${folder}" PARENT_SCOPE)
  set(${floor} "${OMBREL_FLOOR_${folder}}" PARENT_SCOPE)
  set(${beside} "${OMBREL_BESIDE_${folder}}" PARENT_SCOPE)
endfunction()

# Checks the links of the TARGETS (every target of the tree) against the table; fails the
# configuration with every link that breaks it. OMBREL_FLOOR_PROBE_LINKS (target>linked, ...) adds
# links first: the floors test configures with bad ones and expects them named.
function(ombrel_check_floors)
  set(OMBREL_FLOOR_PROBE_LINKS "" CACHE STRING "Links the floors test adds to show they are refused")
  mark_as_advanced(OMBREL_FLOOR_PROBE_LINKS)
  foreach(probe IN LISTS OMBREL_FLOOR_PROBE_LINKS)
    string(REPLACE ">" ";" probe "${probe}")
    list(GET probe 0 target)
    list(GET probe 1 linked)
    target_link_libraries(${target} PRIVATE ${linked})
  endforeach()
  # The module, floor and neighbours of each target that builds or links something, looked up
  # once per folder.
  set(checked "")
  foreach(target IN LISTS ARGN)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|INTERFACE_LIBRARY)$")
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    if(NOT DEFINED "module_of_${dir}")
      ombrel_folder_module("${dir}" "module_of_${dir}" "floor_of_${dir}" "beside_of_${dir}")
    endif()
    set("module_${target}" "${module_of_${dir}}")
    set("floor_${target}" "${floor_of_${dir}}")
    set("beside_${target}" "${beside_of_${dir}}")
    list(APPEND checked ${target})
  endforeach()
  set(errors "")
  foreach(target IN LISTS checked)
    set(module "${module_${target}}")
    set(floor "${floor_${target}}")
    if(module STREQUAL "tests")
      continue()
    elseif(module STREQUAL "")
      get_target_property(dir ${target} SOURCE_DIR)
      string(APPEND errors "  ${target} (${dir}) is in no module of the floors' table\n")
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${target} LINK_LIBRARIES)
    endif()
    get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
    # A static library's private links are in its interface too, as $<LINK_ONLY:...>.
    list(TRANSFORM interface_links REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1")
    list(APPEND links ${interface_links})
    list(REMOVE_DUPLICATES links)
    foreach(link IN LISTS links)
      if(NOT TARGET "${link}")
        continue()
      endif()
      get_target_property(linked ${link} ALIASED_TARGET)
      if(NOT linked)
        set(linked ${link})
      endif()
      if(NOT DEFINED "module_${linked}")
        continue() # imported, from outside the tree
      endif()
      set(link_module "${module_${linked}}")
      set(link_floor "${floor_${linked}}")
      get_target_property(private ${linked} OMBREL_PRIVATE)
      if(link_module STREQUAL module)
        continue()
      elseif(link_module STREQUAL "tests")
        string(APPEND errors "  ${target} (${module}) links ${link}, test code\n")
      elseif(private)
        string(APPEND errors "  ${target} (${module}) links ${link}, private to ${link_module}\n")
      elseif(link_floor GREATER floor)
        string(APPEND errors
          "  ${target} (${module}, floor ${floor}) links ${link} (${link_module}), up on floor ${link_floor}\n")
      elseif(link_floor EQUAL floor AND NOT link_module IN_LIST beside_${target})
        string(APPEND errors "  ${target} (${module}, floor ${floor}) links ${link} (${link_module}), "
          "on its floor and not beside it in the table\n")
      endif()
    endforeach()
  endforeach()
  if(errors)
    message(FATAL_ERROR "Links that break the modules' floors (cmake/Floors.cmake):\n${errors}")
  endif()
endfunction()
