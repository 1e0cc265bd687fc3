# Holds README's paragraph on the Debian package to what the package holds:
# every program with a manual page in man/ (all of them are installed) is
# named there, with its `man` command.
#
#   cmake -DSOURCE_DIR=. -P check_readme_programs.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${SOURCE_DIR}/README.md readme)
# From its bold title to the next one.
string(FIND "${readme}" "**Debian and Ubuntu**" start)
set(paragraph "")
if(NOT start EQUAL -1)
  string(SUBSTRING "${readme}" ${start} -1 paragraph)
  string(FIND "${paragraph}" "\n**" end)
  string(SUBSTRING "${paragraph}" 0 ${end} paragraph)
endif()
string(REGEX REPLACE "[ \n]+" " " paragraph "${paragraph}")
file(GLOB pages RELATIVE ${SOURCE_DIR}/man ${SOURCE_DIR}/man/*.1)
set(faults "")
if(paragraph STREQUAL "")
  list(APPEND faults "README.md has no paragraph **Debian and Ubuntu**")
endif()
foreach(page IN LISTS pages)
  string(REGEX REPLACE "\\.1$" "" program ${page})
  foreach(name "`${program}`" "`man ${program}`")
    string(FIND "${paragraph}" "${name}" at)
    if(at EQUAL -1)
      list(APPEND faults "README.md's paragraph on the Debian package does not name ${name}")
    endif()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "${text}")
endif()
