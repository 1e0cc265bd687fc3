# Counts the instructions of one whole run of the tool on the benchmark
# workload with callgrind and fails when they exceed the budget. Instruction
# counts repeat exactly from run to run, so the check is not timed and not
# flaky.
#   cmake -DVALGRIND=... -DTOOL=... -DMAKE_WORKLOAD=... -DDIR=... -DBUDGET=N ["-DARGS=a b ..."]
#         -P check_instruction_budget.cmake
# ARGS are the tool's arguments, apart by spaces, workload.z64 by default.
file(REMOVE_RECURSE ${DIR})
execute_process(COMMAND ${MAKE_WORKLOAD} ${DIR} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "make_workload failed")
endif()
if(NOT DEFINED ARGS)
  set(ARGS workload.z64)
endif()
separate_arguments(ARGS)
execute_process(COMMAND ${VALGRIND} --tool=callgrind --callgrind-out-file=/dev/null ${TOOL} ${ARGS}
                WORKING_DIRECTORY ${DIR}
                OUTPUT_FILE ${DIR}/out.txt ERROR_VARIABLE report RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the tool failed on the workload (status ${status}):\n${report}")
endif()
string(REGEX MATCH "Collected : ([0-9]+)" found "${report}")
if(NOT found)
  message(FATAL_ERROR "no instruction count in callgrind's report:\n${report}")
endif()
set(count ${CMAKE_MATCH_1})
if(count GREATER BUDGET)
  message(FATAL_ERROR "one run took ${count} instructions, over the budget of ${BUDGET}")
endif()
message(STATUS "one run took ${count} instructions, within the budget of ${BUDGET}")
