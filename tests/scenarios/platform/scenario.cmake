# The platform flows in the world (tests/scenarios/platform): the program with
# a watcher takes the disc out, opens the home menu and goes back, and loses
# remote 1 of a multiplayer pair; a second run chooses the console's menu in
# the home menu and must end with 0; a third presses home while the menu is
# forbidden; then the checks.
function(brisko_add_platform_scenario)
  if(NOT TARGET brisko)
    return()
  endif()
  set(dir ${CMAKE_SOURCE_DIR}/tests/scenarios/platform)
  add_executable(brisko_platform_probe ${dir}/probe.cpp ${CMAKE_SOURCE_DIR}/foundation/base/MemMgrGlobalNew.cpp)
  target_link_libraries(brisko_platform_probe PRIVATE brisko_options brisko_game)
  add_dependencies(brisko_platform_probe brisko_test_disc)
  set(runs)
  foreach(run a sysmenu ban)
    list(APPEND runs brisko.scenario_platform_${run})
    add_test(NAME brisko.scenario_platform_${run}
             COMMAND ${CMAKE_COMMAND} -DBRISKO=$<TARGET_FILE:brisko_platform_probe> -DDIR=${dir}
                     -DOUT=${CMAKE_BINARY_DIR}/scenario-platform -DSTEP=${run} -P ${dir}/run_platform.cmake)
  endforeach()
  add_test(NAME brisko.scenario_platform
           COMMAND ${CMAKE_COMMAND} -DCHECK=$<TARGET_FILE:brisko_pixelcheck> -DWAVCHECK=$<TARGET_FILE:brisko_wavcheck> -DDIR=${dir}
                   -DOUT=${CMAKE_BINARY_DIR}/scenario-platform -DSTEP=check -P ${dir}/run_platform.cmake)
  set_tests_properties(${runs} PROPERTIES TIMEOUT 1500 FIXTURES_SETUP brisko_platform_runs COST 900)
  set_tests_properties(brisko.scenario_platform PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED brisko_platform_runs)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL brisko_add_platform_scenario)
