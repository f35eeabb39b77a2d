# The tetherball scenario (tests/scenarios/tetherball): the program with a
# watcher walks to the kid who offers tetherball, plays and wins a match from
# a recorded input script and goes back to the world; the dare run, from boot
# again, takes the kid's first dare at the first meeting and loses it; each
# once, compared with its record, and checked against goldens and the watcher's lines.
include(${CMAKE_SOURCE_DIR}/tests/support/game_scenario.cmake)

function(brisko_add_tetherball_scenario)
  if(NOT TARGET brisko)
    return()
  endif()
  set(dir ${CMAKE_SOURCE_DIR}/tests/scenarios/tetherball)
  add_executable(brisko_tetherball_probe ${dir}/probe.cpp ${CMAKE_SOURCE_DIR}/foundation/base/MemMgrGlobalNew.cpp)
  target_link_libraries(brisko_tetherball_probe PRIVATE brisko_options brisko_game)
  add_dependencies(brisko_tetherball_probe brisko_test_disc)
  # The game won: 1900 frames; the dare lost: 2360 frames, some 950 s a run under
  # the sanitizers on a loaded machine.
  brisko_game_scenario(tetherball PROBE brisko_tetherball_probe DIR ${dir} PREFIX TETHERBALL SCRIPT tetherball.txt
                       TIMEOUT 1800 COST 1000)
  brisko_game_scenario(tetherball_dare PROBE brisko_tetherball_probe DIR ${dir} PREFIX TETHERBALL
                       SCRIPT tetherball_dare.txt CASE DARE TIMEOUT 2100 COST 1200)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL brisko_add_tetherball_scenario)
