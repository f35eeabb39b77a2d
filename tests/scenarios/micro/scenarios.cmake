# The micro games end to end on the test disc: each script named in
# checks.cmake runs once, side by side with the others, with the watcher of
# probe.cpp, then one check compares the runs with their records, with the
# watcher's expected lines and with the goldens.
function(brisko_add_micro_scenarios)
  if(NOT TARGET brisko)
    return()
  endif()
  set(dir ${CMAKE_SOURCE_DIR}/tests/scenarios/micro)
  add_executable(brisko_micro_probe ${dir}/probe.cpp ${CMAKE_SOURCE_DIR}/foundation/base/MemMgrGlobalNew.cpp)
  target_link_libraries(brisko_micro_probe PRIVATE brisko_options brisko_game)
  add_dependencies(brisko_micro_probe brisko_test_disc)
  include(${dir}/checks.cmake)
  set(runs)
  foreach(name IN LISTS MICRO_SCRIPTS)
    list(APPEND runs brisko.scenario_micro_${name}_a)
    add_test(NAME brisko.scenario_micro_${name}_a
             COMMAND ${CMAKE_COMMAND} -DPROBE=$<TARGET_FILE:brisko_micro_probe> -DSCRIPT=${dir}/${name}.txt
                     -DOUT=${CMAKE_BINARY_DIR}/scenario-micro -DSTEP=${name}-a -P ${dir}/run_micro.cmake)
  endforeach()
  add_test(NAME brisko.scenario_micro
           COMMAND ${CMAKE_COMMAND} -DCHECK=$<TARGET_FILE:brisko_pixelcheck> -DGOLDEN=${dir}/golden
                   -DOUT=${CMAKE_BINARY_DIR}/scenario-micro -DSTEP=check -P ${dir}/run_micro.cmake)
  set_tests_properties(${runs} PROPERTIES TIMEOUT 1800 FIXTURES_SETUP brisko_micro_runs COST 2000)
  set_tests_properties(brisko.scenario_micro PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED brisko_micro_runs)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL brisko_add_micro_scenarios)
