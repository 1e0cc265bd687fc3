# Installs the build into a fresh prefix and checks that both programs and
# their manual pages land where a user looks for them, and that they run.
#   cmake -DBUILD_DIR=... -DPREFIX=... -P check_install.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cmake --install failed")
endif()
foreach(installed bin/tolmsg share/man/man1/tolmsg.1 bin/tolmsg-table share/man/man1/tolmsg-table.1
                  bin/tolmsg-script share/man/man1/tolmsg-script.1)
  if(NOT EXISTS ${PREFIX}/${installed})
    message(FATAL_ERROR "${installed} was not installed")
  endif()
endforeach()
execute_process(COMMAND ${PREFIX}/bin/tolmsg OUTPUT_VARIABLE usage RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT usage MATCHES " usage:tolmsg tolvane.n64\n$")
  message(FATAL_ERROR "the installed tool did not print its usage: ${status} ${usage}")
endif()
execute_process(COMMAND ${PREFIX}/bin/tolmsg-table --help OUTPUT_VARIABLE usage RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT usage MATCHES "^usage: tolmsg-table build LISTING")
  message(FATAL_ERROR "the installed tolmsg-table did not print its usage: ${status} ${usage}")
endif()
execute_process(COMMAND ${PREFIX}/bin/tolmsg-script --help OUTPUT_VARIABLE usage RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT usage MATCHES "^usage: tolmsg-script ")
  message(FATAL_ERROR "the installed tolmsg-script did not print its usage: ${status} ${usage}")
endif()
