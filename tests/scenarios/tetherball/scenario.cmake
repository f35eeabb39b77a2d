# The tetherball scenario (tests/scenarios/tetherball): the program with a
# watcher walks to the kid who offers tetherball, plays and wins a match from
# a recorded input script, goes back to the world, takes the kid's first dare
# and loses it; twice, compared, and checked against goldens and the watcher's
# lines.
function(brisko_add_tetherball_scenario)
  if(NOT TARGET brisko)
    return()
  endif()
  set(dir ${CMAKE_SOURCE_DIR}/tests/scenarios/tetherball)
  # The shared runner, on this game's lists.
  set(runner -DPOINTS=${dir}/points.cmake -DPREFIX=TETHERBALL -P
             ${CMAKE_SOURCE_DIR}/tests/support/run_game_scenario.cmake)
  add_executable(brisko_tetherball_probe ${dir}/probe.cpp ${CMAKE_SOURCE_DIR}/foundation/base/MemMgrGlobalNew.cpp)
  target_link_libraries(brisko_tetherball_probe PRIVATE brisko_options brisko_game)
  add_dependencies(brisko_tetherball_probe brisko_test_disc)
  set(runs)
  foreach(run a b)
    list(APPEND runs brisko.scenario_tetherball_${run})
    add_test(NAME brisko.scenario_tetherball_${run}
             COMMAND ${CMAKE_COMMAND} -DBRISKO=$<TARGET_FILE:brisko_tetherball_probe> -DSCRIPT=${dir}/tetherball.txt
                     -DOUT=${CMAKE_BINARY_DIR}/scenario-tetherball -DSTEP=${run} ${runner})
  endforeach()
  add_test(NAME brisko.scenario_tetherball
           COMMAND ${CMAKE_COMMAND} -DCHECK=$<TARGET_FILE:brisko_pixelcheck> -DGOLDEN=${dir}/golden
                   -DOUT=${CMAKE_BINARY_DIR}/scenario-tetherball -DSTEP=check ${runner})
  # The game won, then its dare lost: about 3800 frames, some 1500 s a run under
  # the sanitizers on a loaded machine.
  set_tests_properties(${runs} PROPERTIES TIMEOUT 3300 FIXTURES_SETUP brisko_tetherball_runs COST 2000)
  set_tests_properties(brisko.scenario_tetherball PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED brisko_tetherball_runs)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL brisko_add_tetherball_scenario)
