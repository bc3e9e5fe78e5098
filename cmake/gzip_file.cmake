# Compresses a file with gzip, the same bytes on every run (no name, no time).
# Called as: cmake -DINPUT=... -DOUTPUT=... -P gzip_file.cmake
execute_process(COMMAND gzip -9 -n -c ${INPUT} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "gzip failed on ${INPUT}")
endif()
