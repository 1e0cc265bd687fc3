# Holds README's build instructions to what the build looks for:
# - every find_* call of the build goes through tolmsg_find
#   (cmake/dependencies.cmake), which names the Debian package of each;
# - README's first `sudo apt install` line names every package this
#   configuration requires, and no package the build does not look for.
#
#   cmake -DSOURCE_DIR=. -DPACKAGES=build/packages.cmake -P check_readme_packages.cmake
cmake_minimum_required(VERSION 3.25)
include(${PACKAGES})
set(faults "")

file(GLOB_RECURSE build_files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/CMakeLists.txt ${SOURCE_DIR}/*.cmake)
foreach(build_file IN LISTS build_files)
  # (the page's tests install their npm packages in web/test/node_modules, some with CMake files of their own)
  if(build_file MATCHES "^(build|dist|\\.git)/" OR build_file MATCHES "(^|/)node_modules/" OR
     build_file STREQUAL "cmake/dependencies.cmake")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${build_file} bare REGEX "^[ \t]*find_(package|path|program|library|file)[ \t]*\\(")
  foreach(line IN LISTS bare)
    string(STRIP "${line}" line)
    list(APPEND faults "${build_file}: ${line} is not made through tolmsg_find, which names its Debian package")
  endforeach()
endforeach()

file(STRINGS ${SOURCE_DIR}/README.md install_lines REGEX "^    sudo apt install ")
if(NOT install_lines)
  list(APPEND faults "README.md has no `    sudo apt install ...` line")
else()
  list(GET install_lines 0 line)
  string(REGEX REPLACE "^    sudo apt install +" "" line "${line}")
  string(REGEX REPLACE " +" ";" readme "${line}")
  foreach(package IN LISTS REQUIRED_PACKAGES)
    if(NOT package IN_LIST readme)
      list(APPEND faults "README.md's package list lacks ${package}, which the build requires")
    endif()
  endforeach()
  foreach(package IN LISTS readme)
    if(NOT package IN_LIST REQUIRED_PACKAGES AND NOT package IN_LIST OPTIONAL_PACKAGES)
      list(APPEND faults "README.md's package list names ${package}, which the build does not look for")
    endif()
  endforeach()
endif()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "README.md names the packages the build requires: ${line}")
