# Configures the project on a machine made to lack one required package at a
# time, and checks that configure stops with the one line naming the Debian
# package to install.
#
#   cmake -DSOURCE_DIR=. -DWORK_DIR=dir -DGENERATOR=Ninja -P check_missing_package.cmake
cmake_minimum_required(VERSION 3.25)
# Each case: the package, then the settings that hide it (split at commas).
set(cases
  "nlohmann-json3-dev|-DCMAKE_IGNORE_PATH=/usr/include,-DCMAKE_SYSTEM_IGNORE_PATH=/usr/local/include"
  "libgtest-dev|-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON")
set(faults "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 package)
  list(GET case 1 hide)
  string(REPLACE "," ";" hide "${hide}")
  file(REMOVE_RECURSE ${WORK_DIR})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR} -G ${GENERATOR} ${hide}
                          -DTOLMSG_BUILD_BENCH=OFF
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  string(REGEX MATCHALL "[^\n]*${package}[^\n]*" lines "${errors}")
  list(LENGTH lines count)
  if(status EQUAL 0)
    list(APPEND faults "without ${package}, configure succeeded")
  elseif(NOT count EQUAL 1 OR NOT lines MATCHES "install Debian's ${package} \\(sudo apt install ${package}\\)")
    list(APPEND faults "without ${package}, configure said:\n${errors}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "${text}")
endif()
