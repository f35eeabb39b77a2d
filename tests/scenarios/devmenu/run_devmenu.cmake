# The debug menu end to end on the test disc, headless: the developer program
# with its watcher runs devmenu.txt once (a), the program as shipped once on
# the same script; then the checks, run a's record (records/devmenu.txt,
# scenario_checks.cmake) among them.
#   cmake -DBRISKO=... -DSCRIPT=.../devmenu.txt -DOUT=... -DSTEP=a|shipped -P run_devmenu.cmake
#   cmake -DCHECK=<pixelcheck> -DGOLDEN=... -DOUT=... -DSTEP=check -P run_devmenu.cmake
set(frames 1400)
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_start.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../support/scenario_checks.cmake)
if(NOT STEP STREQUAL "check")
  set(dir ${OUT}/${STEP})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir}/host ${dir}/shots ${dir}/home)
  brisko_scenario_start(${SCRIPT} ${dir}/home ${BRISKO})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${dir}/home/config XDG_DATA_HOME=${dir}/home/data
            ${BRISKO} --headless --frames ${frames} --input ${SCENARIO_SCRIPT} --nand ${SCENARIO_NAND} --host-dir ${dir}/host
            --screenshots ${dir}/shots --every 20
    RESULT_VARIABLE rc
    OUTPUT_FILE ${dir}/out.txt
    TIMEOUT 1600)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the ${STEP} run ended with ${rc}, not 0")
  endif()
  return()
endif()

# The watcher's lines, in this order (others may come between): the menu opens
# on the root at "Cheats"; UP and A in one frame pass A, so "Cheats" opens
# there; the launcher starts dare 6 of the tetherball game (type 2); "Exit and
# Win Current MiniGame" (row 1 of "Cheats") ends it (the watcher runs inside the
# end) and closes the menu; the snapshot captures and ends.
file(STRINGS ${OUT}/a/out.txt lines)
set(want
  "menu open RootMenu 0" "menu open Cheats 0" "menu open Cheats 10" "menu open Start Dare 0"
  "menu open Tetherball 0" "menu open Tetherball 6" "minigame pending dare 6" "minigame running type 2"
  "menu open Cheats 1" "minigame none" "menu closed Cheats 1" "menu open Cheats 1" "menu open RootMenu 0"
  "menu open High Resolution Screen Capture 0" "capture 2" "capture 0"
  "menu closed High Resolution Screen Capture 0")
set(at 0)
list(LENGTH lines count)
foreach(line IN LISTS want)
  set(found -1)
  while(at LESS count)
    list(GET lines ${at} got)
    math(EXPR at "${at} + 1")
    if(got STREQUAL line)
      set(found 1)
      break()
    endif()
  endwhile()
  if(found EQUAL -1)
    message(FATAL_ERROR "the watcher did not print \"${line}\" where it should:\n${lines}")
  endif()
endforeach()

# Nine tiles of one capture, 640 by 448, the same as the goldens' checksums.
file(GLOB tiles RELATIVE ${OUT}/a/host ${OUT}/a/host/*)
list(SORT tiles)
list(LENGTH tiles n)
if(NOT n EQUAL 9)
  message(FATAL_ERROR "the developer run wrote ${n} files, not 9: ${tiles}")
endif()
file(STRINGS ${GOLDEN}/tiles.sha256 goldens)
set(k 0)
foreach(tile IN LISTS tiles)
  if(NOT tile MATCHES "^BK_([0-9]+)_00000_00${k}\\.tga$" OR NOT CMAKE_MATCH_1 MATCHES "^[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]$")
    message(FATAL_ERROR "tile ${k} is named ${tile}")
  endif()
  file(SIZE ${OUT}/a/host/${tile} size)
  if(NOT size EQUAL 860178)
    message(FATAL_ERROR "${tile} holds ${size} bytes, not 860178")
  endif()
  file(SHA256 ${OUT}/a/host/${tile} sum)
  list(GET goldens ${k} golden)
  if(NOT golden STREQUAL sum)
    message(FATAL_ERROR "${tile} (sha256 ${sum}) is not the golden tile ${k} (${golden})")
  endif()
  math(EXPR k "${k} + 1")
endforeach()
# Worked out by hand: the bottom right tile's bottom right corner is the
# ground (5a7a4a, world.txt, drawn unlit), stored blue, green, red; the last
# pixel of the file is that corner, as the rows run from the top.
list(GET tiles 8 last)
file(READ ${OUT}/a/host/${last} corner OFFSET 860175 LIMIT 3 HEX)
if(NOT corner STREQUAL "4a7a5a")
  message(FATAL_ERROR "the bottom right corner of ${last} is ${corner} (blue, green, red), not 4a7a5a")
endif()
# The top left tile's top left corner is the sky's blue above the horizon,
# not the ground.
list(GET tiles 0 first)
file(READ ${OUT}/a/host/${first} sky OFFSET 18 LIMIT 3 HEX)
if(sky STREQUAL "4a7a5a")
  message(FATAL_ERROR "the top left corner of ${first} is the ground")
endif()

# The watcher's lines and every screenshot those of the record byte for byte.
brisko_scenario_record(${CMAKE_CURRENT_LIST_DIR}/records/devmenu.txt ${OUT}/a/shots ${OUT}/a/out.txt)

# The open menu over the world (frame 580, the root with "[Cheats]" selected):
# the golden, and pixels worked out by hand from the renderer's rule: the text
# at (35 + 2, 20 + 2) in the focused colour ff50ff at scale 1.4 over black
# copies at (35 + 1, 20 + 1) to (35 + 4, 20 + 4); the picture lies 16 rows down
# the screenshot. A stroke of the "h" covers (75, 45) in the focused colour,
# and two pixels right of its right edge (x 77) only the copies drawn four
# pixels right reach: black. The frame buffer's chroma is shared by pixel
# pairs, so each holds within a tolerance.
set(menu ${OUT}/a/shots/frame_000580.png)
execute_process(COMMAND ${CHECK} ${menu} 75,45,ff50ff,10 79,45,000000,20 RESULT_VARIABLE bad)
if(NOT bad EQUAL 0)
  message(FATAL_ERROR "${menu} does not show the colours worked out for the menu")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${menu} ${GOLDEN}/menu.png RESULT_VARIABLE diff)
if(NOT diff EQUAL 0)
  message(FATAL_ERROR "${menu} differs from the golden menu.png")
endif()

# The program as shipped on the same script: no menu, so no snapshot, and the
# frame that shows the menu in the developer run shows the world alone, the
# same as the frame before the menu opened in both.
file(GLOB shipped ${OUT}/shipped/host/*)
if(shipped)
  message(FATAL_ERROR "the program as shipped wrote ${shipped}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/shipped/shots/frame_000540.png ${OUT}/a/shots/frame_000540.png
                RESULT_VARIABLE diff)
if(NOT diff EQUAL 0)
  message(FATAL_ERROR "the two programs differ before the menu opens")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/shipped/shots/frame_000580.png ${menu} RESULT_VARIABLE diff)
if(diff EQUAL 0)
  message(FATAL_ERROR "the program as shipped shows what the developer program's menu frame shows")
endif()
execute_process(COMMAND ${CHECK} ${OUT}/shipped/shots/frame_000580.png 75,45,ff50ff,10 RESULT_VARIABLE shown
                OUTPUT_QUIET ERROR_QUIET)
if(shown EQUAL 0)
  message(FATAL_ERROR "the program as shipped draws the menu's focused row")
endif()

# Put together, the nine tiles are the frame drawn at 1920 by 1344: brought
# down to 640 by 448 they match the ordinary frame before the snapshot (1280;
# the world stood still between) below the menu's rows, within a small mean
# error that the seams and the frame buffer's chroma leave (a picture moved by
# eight pixels is off by 1.4 %). ImageMagick does the joining when installed.
find_program(MAGICK_COMPARE compare)
if(MAGICK_COMPARE)
  get_filename_component(magick ${MAGICK_COMPARE} DIRECTORY)
  set(tile_args)
  foreach(row 0 1 2)
    list(APPEND tile_args "(")
    foreach(column 0 1 2)
      math(EXPR t "${row} * 3 + ${column}")
      list(GET tiles ${t} tile)
      list(APPEND tile_args ${OUT}/a/host/${tile})
    endforeach()
    list(APPEND tile_args +append ")")
  endforeach()
  execute_process(COMMAND ${magick}/convert ${tile_args} -append -filter box -resize 640x448! -crop 640x300+0+148
                          +repage ${OUT}/joined.png RESULT_VARIABLE rc)
  execute_process(COMMAND ${magick}/convert ${OUT}/a/shots/frame_001280.png -crop 640x300+0+164 +repage
                          ${OUT}/frame.png RESULT_VARIABLE rc2)
  execute_process(COMMAND ${MAGICK_COMPARE} -metric MAE ${OUT}/joined.png ${OUT}/frame.png null:
                  ERROR_VARIABLE error RESULT_VARIABLE rc3)
  if(NOT rc EQUAL 0 OR NOT rc2 EQUAL 0 OR NOT error MATCHES "\\(([0-9.e-]+)\\)")
    message(FATAL_ERROR "ImageMagick could not join and compare the tiles: ${error}")
  endif()
  if(CMAKE_MATCH_1 GREATER 0.008)
    message(FATAL_ERROR "the joined tiles differ from the frame by ${CMAKE_MATCH_1} on average")
  endif()
else()
  message(STATUS "no ImageMagick: the joined tiles are not compared with the frame")
endif()
