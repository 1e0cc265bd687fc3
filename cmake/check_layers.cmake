# Checks that every source file under src/ includes only what its layer may
# use (ARCHITECTURE.md), and names each project header by its path from src/:
#
#   platform/           platform/ only
#   src/ (tolmsg)       src/'s own modules and platform/
#   shared/             shared/, src/'s modules and platform/
#   a program's folder  its own folder, shared/, src/'s modules and platform/
#
#   cmake -DSOURCE_DIR=src -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.h)
set(faults "")
foreach(source IN LISTS sources)
  # The top of src/ is called "top" here.
  get_filename_component(folder ${source} DIRECTORY)
  if(folder STREQUAL "")
    set(folder top)
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^#include \"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
    get_filename_component(header_folder "${header}" DIRECTORY)
    if(header_folder STREQUAL "")
      set(header_folder top)
    endif()
    if(NOT EXISTS ${SOURCE_DIR}/${header})
      list(APPEND faults "${source}: \"${header}\" is not a path from src/")
      continue()
    endif()
    if(folder STREQUAL "platform")
      set(allowed platform)
    elseif(folder STREQUAL "top")
      set(allowed top platform)
    elseif(folder STREQUAL "shared")
      set(allowed shared top platform)
    else()
      set(allowed ${folder} shared top platform)
    endif()
    if(NOT header_folder IN_LIST allowed)
      list(APPEND faults "${source}: includes ${header}, which its layer may not use")
    endif()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files under src/ keep to their layers")
