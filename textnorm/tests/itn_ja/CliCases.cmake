# Japanese sentences through the command-line tool: spoken in, written out.
# Included from textnorm/CMakeLists.txt, where _cli names the tool.
foreach(_case
    "三時十五分に会議|3時15分に会議"
    "二千二十四年三月五日火曜日|2024年3月5日(火)"
    "約三分の一の人が三点一四と言った|約1/3の人が3.14と言った"
    "第三回の参加者は一万二千人|第3回の参加者は12,000人")
  string(REPLACE "|" ";" _pair "${_case}")
  list(GET _pair 0 _in)
  list(GET _pair 1 _out)
  string(MD5 _id "${_in}")
  string(SUBSTRING "${_id}" 0 8 _id)
  add_test(NAME txnorm_cli_itn_ja_${_id}
    COMMAND ${CMAKE_COMMAND} -DCLI=${_cli} -DLANG=ja "-DINPUT=${_in}" "-DEXPECTED=${_out}"
            -P ${CMAKE_CURRENT_LIST_DIR}/CheckItnCli.cmake)
  set_tests_properties(txnorm_cli_itn_ja_${_id} PROPERTIES LABELS textnorm)
endforeach()
