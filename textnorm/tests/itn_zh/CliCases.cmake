# Chinese sentences through the command-line tool: spoken in, written out.
# Included from textnorm/CMakeLists.txt, where _cli names the tool.
foreach(_case
    "我在二〇二四年十二月五日下午三点半花了三百元|我在2024年12月5日下午3点半花了¥300"
    "温度是负三点五度，十二点三十分开会|温度是-3.5度，12:30开会"
    "第一名的首席执行官有五十美元和三分之二的股份|第1名的CEO有US$50和2/3的股份"
    "他有三万块钱和两千个苹果|他有3万块钱和2,000个苹果")
  string(REPLACE "|" ";" _pair "${_case}")
  list(GET _pair 0 _in)
  list(GET _pair 1 _out)
  string(MD5 _id "${_in}")
  string(SUBSTRING "${_id}" 0 8 _id)
  add_test(NAME txnorm_cli_itn_zh_${_id}
    COMMAND ${CMAKE_COMMAND} -DCLI=${_cli} -DLANG=zh "-DINPUT=${_in}" "-DEXPECTED=${_out}"
            -P ${CMAKE_CURRENT_LIST_DIR}/../itn_ja/CheckItnCli.cmake)
  set_tests_properties(txnorm_cli_itn_zh_${_id} PROPERTIES LABELS textnorm)
endforeach()
