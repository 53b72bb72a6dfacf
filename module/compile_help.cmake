# Runs chmcmd on a project file (cmake -DCHMCMD=... -DPROJECT_FILE=... -P compile_help.cmake, in
# the folder of the project): its banner and progress stay out of the build's output, which shows
# them only when the compile fails.
execute_process(
  COMMAND ${CHMCMD} --verbosity 0 ${PROJECT_FILE}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "chmcmd failed (${status}):\n${output}")
endif()
