# French sentences through the command-line tool: spoken in, written out.
# Included from textnorm/CMakeLists.txt, where _cli names the tool.
add_test(NAME txnorm_cli_itn_fr_sentences
  COMMAND ${CMAKE_COMMAND} -DCLI=${_cli} -DCASES=${CMAKE_CURRENT_LIST_DIR}/data/cli_cases.txt
          -P ${CMAKE_CURRENT_LIST_DIR}/RunCliCases.cmake)
set_tests_properties(txnorm_cli_itn_fr_sentences PROPERTIES LABELS textnorm)
