# What the build looks for on the machine, each named with the Debian package
# that holds it. Every find_* call of the build goes through tolmsg_find, so
# that:
# - a missing required one stops configure with one line naming the package
#   to install, instead of CMake's bare "could not find";
# - each one looked for is recorded, and tolmsg_write_package_list (called
#   last) writes them to the build tree for the CTest that holds README's
#   package list to the build's (cmake/check_readme_packages.cmake).

# tolmsg_find(DEBIAN_PACKAGE REQUIRED|OPTIONAL find_command NAME ARGS...)
# runs find_command(NAME ARGS...); a find_package is made QUIET, since an
# optional one missing says so where it is used and a required one here.
# A macro, so that what the find sets (variables, imported targets) lands in
# the caller's scope.
macro(tolmsg_find package need command name)
  if(NOT "${need}" MATCHES "^(REQUIRED|OPTIONAL)$")
    message(FATAL_ERROR "tolmsg_find(${package} ${need} ...): REQUIRED or OPTIONAL")
  endif()
  if("${command}" STREQUAL "find_package")
    find_package(${name} ${ARGN} QUIET)
    set(_tolmsg_found "${${name}_FOUND}")
    set(_tolmsg_what "${name}")
  else()
    cmake_language(CALL ${command} ${name} ${ARGN})
    set(_tolmsg_found "${${name}}")
    # What was looked for: the file or program, after a NAMES.
    set(_tolmsg_what ${ARGN})
    list(REMOVE_ITEM _tolmsg_what NAMES)
    list(GET _tolmsg_what 0 _tolmsg_what)
  endif()
  set_property(GLOBAL APPEND PROPERTY TOLMSG_${need}_PACKAGES ${package})
  if("${need}" STREQUAL "REQUIRED" AND NOT _tolmsg_found)
    # A leading space keeps CMake from wrapping the line.
    message(FATAL_ERROR " ${_tolmsg_what} was not found: install Debian's ${package} (sudo apt install ${package}) and configure again")
  endif()
endmacro()

# Writes PROJECT_BINARY_DIR/packages.cmake: the packages this configuration
# requires and those it uses when present. The tools themselves are required
# too: cmake, the generator's program and the compiler.
function(tolmsg_write_package_list)
  set(tools cmake)
  if(CMAKE_GENERATOR MATCHES "Ninja")
    list(APPEND tools ninja-build)
  elseif(CMAKE_GENERATOR MATCHES "Makefiles")
    list(APPEND tools make)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_CROSSCOMPILING)
    list(APPEND tools g++)
  elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND NOT CMAKE_CROSSCOMPILING)
    list(APPEND tools clang)
  endif()
  get_property(required GLOBAL PROPERTY TOLMSG_REQUIRED_PACKAGES)
  get_property(optional GLOBAL PROPERTY TOLMSG_OPTIONAL_PACKAGES)
  list(APPEND required ${tools})
  list(REMOVE_DUPLICATES required)
  if(optional)
    list(REMOVE_DUPLICATES optional)
    list(REMOVE_ITEM optional ${required})
  endif()
  file(WRITE ${PROJECT_BINARY_DIR}/packages.cmake
       "set(REQUIRED_PACKAGES \"${required}\")\nset(OPTIONAL_PACKAGES \"${optional}\")\n")
endfunction()
