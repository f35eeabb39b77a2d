# Registers one scenario of a game on the shared runner (run_game_scenario.cmake):
# its headless run (a fixture) and the check that compares it with its record
# (DIR/records/NAME.txt) and its goldens.
#   brisko_game_scenario(NAME PROBE <target> DIR <scenario folder> PREFIX <lists' prefix>
#                        SCRIPT <file in DIR> [CASE <case>] TIMEOUT <s a run> COST <n>)
# The tests are brisko.scenario_NAME_a and brisko.scenario_NAME; their
# output goes to scenario-NAME (with '-' for '_') in the build folder.
include_guard(GLOBAL)

function(brisko_game_scenario name)
  cmake_parse_arguments(PARSE_ARGV 1 S "" "PROBE;DIR;PREFIX;SCRIPT;CASE;TIMEOUT;COST" "")
  set(runner -DPOINTS=${S_DIR}/points.cmake -DPREFIX=${S_PREFIX})
  if(S_CASE)
    list(APPEND runner -DCASE=${S_CASE})
  endif()
  list(APPEND runner -P ${CMAKE_SOURCE_DIR}/tests/support/run_game_scenario.cmake)
  string(REPLACE "_" "-" out ${name})
  set(out ${CMAKE_BINARY_DIR}/scenario-${out})
  add_test(NAME brisko.scenario_${name}_a
           COMMAND ${CMAKE_COMMAND} -DBRISKO=$<TARGET_FILE:${S_PROBE}> -DSCRIPT=${S_DIR}/${S_SCRIPT}
                   -DOUT=${out} -DSTEP=a ${runner})
  add_test(NAME brisko.scenario_${name}
           COMMAND ${CMAKE_COMMAND} -DCHECK=$<TARGET_FILE:brisko_pixelcheck> -DGOLDEN=${S_DIR}/golden
                   -DRECORD=${S_DIR}/records/${name}.txt -DOUT=${out} -DSTEP=check ${runner})
  set_tests_properties(brisko.scenario_${name}_a PROPERTIES TIMEOUT ${S_TIMEOUT} FIXTURES_SETUP brisko_${name}_runs COST ${S_COST})
  set_tests_properties(brisko.scenario_${name} PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED brisko_${name}_runs)
endfunction()
