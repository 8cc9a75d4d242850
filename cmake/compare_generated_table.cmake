# cmake -DGENERATOR=program -DSOURCE=file -P compare_generated_table.cmake
# Runs GENERATOR and fails unless SOURCE is its output, byte for byte.
execute_process(COMMAND ${GENERATOR} OUTPUT_VARIABLE generated RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed: ${status}")
endif()
file(READ ${SOURCE} source)
if(NOT source STREQUAL generated)
  message(FATAL_ERROR "${SOURCE} is not the output of ${GENERATOR}; "
                      "write the program's output over it")
endif()
