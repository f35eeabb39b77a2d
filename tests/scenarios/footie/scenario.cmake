# The footie scenario (tests/scenarios/footie): the program with a watcher
# walks to the footie kid, plays and wins a match from a recorded input
# script, goes back to the world, takes the keeper challenge and loses it;
# twice, compared, and checked against goldens and the watcher's lines.
function(brisko_add_footie_scenario)
  if(NOT TARGET brisko)
    return()
  endif()
  set(dir ${CMAKE_SOURCE_DIR}/tests/scenarios/footie)
  # The shared runner, on this game's lists.
  set(runner -DPOINTS=${dir}/points.cmake -DPREFIX=FOOTIE -P ${CMAKE_SOURCE_DIR}/tests/support/run_game_scenario.cmake)
  add_executable(brisko_footie_probe ${dir}/probe.cpp ${CMAKE_SOURCE_DIR}/foundation/base/MemMgrGlobalNew.cpp)
  target_link_libraries(brisko_footie_probe PRIVATE brisko_options brisko_game)
  add_dependencies(brisko_footie_probe brisko_test_disc)
  set(runs)
  foreach(run a b)
    list(APPEND runs brisko.scenario_footie_${run})
    add_test(NAME brisko.scenario_footie_${run}
             COMMAND ${CMAKE_COMMAND} -DBRISKO=$<TARGET_FILE:brisko_footie_probe> -DSCRIPT=${dir}/footie.txt
                     -DOUT=${CMAKE_BINARY_DIR}/scenario-footie -DSTEP=${run} ${runner})
  endforeach()
  add_test(NAME brisko.scenario_footie
           COMMAND ${CMAKE_COMMAND} -DCHECK=$<TARGET_FILE:brisko_pixelcheck> -DGOLDEN=${dir}/golden
                   -DOUT=${CMAKE_BINARY_DIR}/scenario-footie -DSTEP=check ${runner})
  set_tests_properties(${runs} PROPERTIES TIMEOUT 1800 FIXTURES_SETUP brisko_footie_runs COST 1000)
  set_tests_properties(brisko.scenario_footie PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED brisko_footie_runs)
  # The block run: a match the player's side loses the ball in, blocks a shot and wins.
  set(runs)
  foreach(run a b)
    list(APPEND runs brisko.scenario_footie_block_${run})
    add_test(NAME brisko.scenario_footie_block_${run}
             COMMAND ${CMAKE_COMMAND} -DBRISKO=$<TARGET_FILE:brisko_footie_probe> -DSCRIPT=${dir}/footie_block.txt
                     -DOUT=${CMAKE_BINARY_DIR}/scenario-footie-block -DSTEP=${run} -DCASE=BLOCK ${runner})
  endforeach()
  add_test(NAME brisko.scenario_footie_block
           COMMAND ${CMAKE_COMMAND} -DCHECK=$<TARGET_FILE:brisko_pixelcheck> -DGOLDEN=${dir}/golden
                   -DOUT=${CMAKE_BINARY_DIR}/scenario-footie-block -DSTEP=check -DCASE=BLOCK ${runner})
  set_tests_properties(${runs} PROPERTIES TIMEOUT 1800 FIXTURES_SETUP brisko_footie_block_runs COST 1000)
  set_tests_properties(brisko.scenario_footie_block PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED brisko_footie_block_runs)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL brisko_add_footie_scenario)
