# cmake -DGENERATOR=program -DSOURCE=file -P compare_generated_table.cmake
# Runs GENERATOR and fails unless its output appears in SOURCE as it stands,
# byte for byte.
execute_process(COMMAND ${GENERATOR} OUTPUT_VARIABLE generated RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed: ${status}")
endif()
file(READ ${SOURCE} source)
string(FIND "${source}" "${generated}" position)
if(position EQUAL -1)
  message(FATAL_ERROR "the output of ${GENERATOR} is not in ${SOURCE} as it stands; "
                      "replace the table with it")
endif()
