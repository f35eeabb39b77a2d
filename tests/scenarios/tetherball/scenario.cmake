# The tetherball scenario (tests/scenarios/tetherball): the program with a
# watcher walks to the kid who offers tetherball, plays and wins a match from
# a recorded input script, goes back to the world, takes the kid's first dare
# and loses it; twice, compared, and checked against goldens and the watcher's
# lines.
include(${CMAKE_SOURCE_DIR}/tests/support/game_scenario.cmake)

function(brisko_add_tetherball_scenario)
  if(NOT TARGET brisko)
    return()
  endif()
  set(dir ${CMAKE_SOURCE_DIR}/tests/scenarios/tetherball)
  add_executable(brisko_tetherball_probe ${dir}/probe.cpp ${CMAKE_SOURCE_DIR}/foundation/base/MemMgrGlobalNew.cpp)
  target_link_libraries(brisko_tetherball_probe PRIVATE brisko_options brisko_game)
  add_dependencies(brisko_tetherball_probe brisko_test_disc)
  # The game won, then its dare lost: about 3800 frames, some 1500 s a run under
  # the sanitizers on a loaded machine.
  brisko_game_scenario(tetherball PROBE brisko_tetherball_probe DIR ${dir} PREFIX TETHERBALL SCRIPT tetherball.txt
                       TIMEOUT 3300 COST 2000)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL brisko_add_tetherball_scenario)
