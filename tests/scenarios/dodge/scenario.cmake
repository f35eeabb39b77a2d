# The dodgeball scenario (tests/scenarios/dodge): the program with a watcher
# walks to the dodgeball kid, plays and wins a series from a recorded input
# script, goes back to the world, takes the dodge dare and loses it; twice,
# compared, and checked against goldens and the watcher's lines.
function(brisko_add_dodge_scenario)
  if(NOT TARGET brisko)
    return()
  endif()
  set(dir ${CMAKE_SOURCE_DIR}/tests/scenarios/dodge)
  # The shared runner, on this game's lists.
  set(runner -DPOINTS=${dir}/points.cmake -DPREFIX=DODGE -P ${CMAKE_SOURCE_DIR}/tests/support/run_game_scenario.cmake)
  add_executable(brisko_dodge_probe ${dir}/probe.cpp ${CMAKE_SOURCE_DIR}/foundation/base/MemMgrGlobalNew.cpp)
  target_link_libraries(brisko_dodge_probe PRIVATE brisko_options brisko_game)
  add_dependencies(brisko_dodge_probe brisko_test_disc)
  set(runs)
  foreach(run a b)
    list(APPEND runs brisko.scenario_dodge_${run})
    add_test(NAME brisko.scenario_dodge_${run}
             COMMAND ${CMAKE_COMMAND} -DBRISKO=$<TARGET_FILE:brisko_dodge_probe> -DSCRIPT=${dir}/dodge.txt
                     -DOUT=${CMAKE_BINARY_DIR}/scenario-dodge -DSTEP=${run} ${runner})
  endforeach()
  add_test(NAME brisko.scenario_dodge
           COMMAND ${CMAKE_COMMAND} -DCHECK=$<TARGET_FILE:brisko_pixelcheck> -DGOLDEN=${dir}/golden
                   -DOUT=${CMAKE_BINARY_DIR}/scenario-dodge -DSTEP=check ${runner})
  set_tests_properties(${runs} PROPERTIES TIMEOUT 1800 FIXTURES_SETUP brisko_dodge_runs COST 1000)
  set_tests_properties(brisko.scenario_dodge PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED brisko_dodge_runs)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL brisko_add_dodge_scenario)
