# The footie scenario (tests/scenarios/footie): the program with a watcher
# walks to the footie kid, plays and wins a match from a recorded input
# script, goes back to the world, takes the keeper challenge and loses it;
# once, compared with its record, and checked against goldens and the watcher's lines.
include(${CMAKE_SOURCE_DIR}/tests/support/game_scenario.cmake)

function(brisko_add_footie_scenario)
  if(NOT TARGET brisko)
    return()
  endif()
  set(dir ${CMAKE_SOURCE_DIR}/tests/scenarios/footie)
  add_executable(brisko_footie_probe ${dir}/probe.cpp ${CMAKE_SOURCE_DIR}/foundation/base/MemMgrGlobalNew.cpp)
  target_link_libraries(brisko_footie_probe PRIVATE brisko_options brisko_game)
  add_dependencies(brisko_footie_probe brisko_test_disc)
  brisko_game_scenario(footie PROBE brisko_footie_probe DIR ${dir} PREFIX FOOTIE SCRIPT footie.txt
                       TIMEOUT 1800 COST 1000)
  # The block run: a match the player's side loses the ball in, blocks a shot and wins.
  brisko_game_scenario(footie_block PROBE brisko_footie_probe DIR ${dir} PREFIX FOOTIE SCRIPT footie_block.txt
                       CASE BLOCK TIMEOUT 1800 COST 1000)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL brisko_add_footie_scenario)
