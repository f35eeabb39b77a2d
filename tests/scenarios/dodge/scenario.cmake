# The dodgeball scenario (tests/scenarios/dodge): the program with a watcher
# walks to the dodgeball kid, plays and wins a series from a recorded input
# script, goes back to the world, takes the dodge dare and loses it; once,
# compared with its record, and checked against goldens and the watcher's lines.
include(${CMAKE_SOURCE_DIR}/tests/support/game_scenario.cmake)

function(brisko_add_dodge_scenario)
  if(NOT TARGET brisko)
    return()
  endif()
  set(dir ${CMAKE_SOURCE_DIR}/tests/scenarios/dodge)
  add_executable(brisko_dodge_probe ${dir}/probe.cpp ${CMAKE_SOURCE_DIR}/foundation/base/MemMgrGlobalNew.cpp)
  target_link_libraries(brisko_dodge_probe PRIVATE brisko_options brisko_game)
  add_dependencies(brisko_dodge_probe brisko_test_disc)
  brisko_game_scenario(dodge PROBE brisko_dodge_probe DIR ${dir} PREFIX DODGE SCRIPT dodge.txt
                       TIMEOUT 1800 COST 1000)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL brisko_add_dodge_scenario)
