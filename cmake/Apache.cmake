# Apache 2 development files: apxs (builds mod_ombrel) and the httpd and apr headers the Apache
# binding reads the request record through. Target Apache::Headers carries the include folders.
find_program(APXS_PROGRAM NAMES apxs apxs2 REQUIRED)
execute_process(COMMAND "${APXS_PROGRAM}" -q INCLUDEDIR OUTPUT_VARIABLE APACHE_INCLUDE_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND "${APXS_PROGRAM}" -q APR_INCLUDEDIR OUTPUT_VARIABLE APR_INCLUDE_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)
find_library(APR_LIBRARY apr-1 REQUIRED)
find_program(APACHE_PROGRAM NAMES apache2 httpd PATHS /usr/sbin REQUIRED)
execute_process(COMMAND "${APXS_PROGRAM}" -q LIBEXECDIR OUTPUT_VARIABLE APACHE_MODULES_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)

if(NOT TARGET Apache::Headers)
  add_library(Apache::Headers INTERFACE IMPORTED)
  set_target_properties(Apache::Headers PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${APACHE_INCLUDE_DIR};${APR_INCLUDE_DIR}"
    INTERFACE_COMPILE_DEFINITIONS "LINUX;_REENTRANT;_GNU_SOURCE")
endif()
