# The start that the scenarios playing in the world share: the player's road
# from the title into the world with a saved profile. A runner includes this
# file and, for each run, calls
#
#   brisko_scenario_start(SCRIPT RUN PROGRAM)
#
# with its input script, the run's folder and the program it runs. Afterwards
# SCENARIO_SCRIPT names the script to run (RUN/script.txt) and SCENARIO_NAND a
# flash folder (RUN/nand) holding one profile, "KID" in slot 0; the run passes
# both (--input, --nand).
#
# Scripts are written with the short start: A past the strap warning at step
# 90 (released at 94) and one A on the title at step 400 (released at 404),
# the world from about step 460. The press at 400 becomes the road's three:
# the title at 300 (the title is up from about frame 255), the profile
# screen's first slot at 350 (the screen is up by 320) and the main menu's
# first entry at 398 (the menu is up by 372), so the fade into the world
# starts in the frame it always did and the script's later steps stand as
# written. A script without the press at 400 and its release at 404 on
# controller 0 is refused.
#
# brisko_scenario_profile(PROGRAM VAR) sets VAR to the saved flash folder
# alone, for a run that presses its own way through the front end; copy it
# before use.
#
# Either takes ABILITIES N[,N...] after its arguments: the profile then owns
# those abilities from the start, saved apart (scenario-profile-N_N...).
#
# The profile is saved once a build folder by the program brisko_profile_setup
# beside PROGRAM (tests/scenarios/profile), through the game's own save, into
# scenario-profile/ beside it; it is made again when that program is newer.
set(_brisko_scenario_support ${CMAKE_CURRENT_LIST_DIR})

function(brisko_scenario_profile program out)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "ABILITIES" "")
  get_filename_component(bin ${program} DIRECTORY)
  set(setup ${bin}/brisko_profile_setup)
  set(store ${bin}/scenario-profile)
  if(arg_ABILITIES)
    string(REPLACE "," "_" tag "${arg_ABILITIES}")
    set(store ${bin}/scenario-profile-${tag})
  endif()
  if(NOT EXISTS ${setup})
    message(FATAL_ERROR "no ${setup} to save the scenarios' profile with")
  endif()
  file(LOCK ${store}.lock GUARD FUNCTION TIMEOUT 1700)
  if(NOT EXISTS ${store}/saved OR ${setup} IS_NEWER_THAN ${store}/saved)
    set(work ${store}-work)
    file(REMOVE_RECURSE ${work} ${store})
    file(MAKE_DIRECTORY ${work}/shots ${work}/home)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${work}/home/config XDG_DATA_HOME=${work}/home/data
              BRISKO_PROFILE_ABILITIES=${arg_ABILITIES} ${setup} --headless --frames 340 --input ${_brisko_scenario_support}/../scenarios/profile/setup.txt
              --nand ${work}/nand --screenshots ${work}/shots --every 340
      RESULT_VARIABLE rc
      OUTPUT_VARIABLE printed
      TIMEOUT 1500)
    if(NOT rc EQUAL 0 OR NOT printed MATCHES "profile saved 1")
      message(FATAL_ERROR "the scenarios' profile was not saved (exit ${rc}):\n${printed}")
    endif()
    file(RENAME ${work} ${store})
    file(TOUCH ${store}/saved)
  endif()
  set(${out} ${store}/nand PARENT_SCOPE)
endfunction()

function(brisko_scenario_start script run program)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "ABILITIES" "")
  file(READ ${script} text)
  set(press "\n400 0 btn=A\n")
  set(release "\n404 0 btn=-\n")
  string(FIND "${text}" "${press}" at_press)
  string(FIND "${text}" "${release}" at_release)
  if(at_press EQUAL -1 OR at_release EQUAL -1 OR at_release LESS at_press)
    message(FATAL_ERROR "${script} has no title press at step 400 with its release at 404 on controller 0")
  endif()
  string(REPLACE "${press}" "\n300 0 btn=A\n304 0 btn=-\n350 0 btn=A\n354 0 btn=-\n398 0 btn=A\n" text "${text}")
  string(REPLACE "${release}" "\n402 0 btn=-\n" text "${text}")
  file(MAKE_DIRECTORY ${run})
  file(WRITE ${run}/script.txt "${text}")
  set(owned)
  if(arg_ABILITIES)
    set(owned ABILITIES ${arg_ABILITIES})
  endif()
  brisko_scenario_profile(${program} saved ${owned})
  file(REMOVE_RECURSE ${run}/nand)
  file(COPY ${saved}/ DESTINATION ${run}/nand)
  set(SCENARIO_SCRIPT ${run}/script.txt PARENT_SCOPE)
  set(SCENARIO_NAND ${run}/nand PARENT_SCOPE)
endfunction()
