# Runs `txnorm itn --lang LANG INPUT` and checks that it prints EXPECTED.
# cmake -DCLI=<tool> -DLANG=<code> -DINPUT=<spoken> -DEXPECTED=<written> -P CheckItnCli.cmake
execute_process(COMMAND ${CLI} itn --lang ${LANG} ${INPUT}
  OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "txnorm exited with ${_rc}: ${_err}")
endif()
if(NOT _out STREQUAL "${EXPECTED}\n")
  message(FATAL_ERROR "itn ${LANG} \"${INPUT}\"\n  gave     \"${_out}\"\n  expected \"${EXPECTED}\"")
endif()
