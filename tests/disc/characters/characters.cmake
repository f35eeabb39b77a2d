# The characters: scenetool writes characters/characters.txt into a staging
# folder; the player animations and the shadow model are copied to the disc as
# they are, and the per-type archives are packed by bigtool into
# data/characters/models/characters.viv under "<type>.viv".
set(chars_src ${CMAKE_CURRENT_SOURCE_DIR}/characters)
set(chars_stage ${CMAKE_CURRENT_BINARY_DIR}/characters-stage)
set(chars_types kid_red kid_green kid_blue)
set(chars_stage_outputs ${chars_stage}/data/characters/player_anims.viv
                        ${chars_stage}/data/characters/models/shadow.viv)
set(chars_type_entries)
foreach(t IN LISTS chars_types)
  list(APPEND chars_stage_outputs ${chars_stage}/types/${t}.viv)
  list(APPEND chars_type_entries ${t}.viv=${chars_stage}/types/${t}.viv)
endforeach()
# scenetool reads a copy of the sources beside the marker set markerc writes
# from character_markers.txt, so that each type's archive can take it in.
set(chars_text ${CMAKE_CURRENT_BINARY_DIR}/characters-text)
foreach(f characters.txt player.csv player_female.csv)
  configure_file(${chars_src}/${f} ${chars_text}/${f} COPYONLY)
endforeach()
add_custom_command(
  OUTPUT ${chars_text}/character.mkr
  COMMAND markerc ${chars_text}/character.mkr ${chars_src}/character_markers.txt
  DEPENDS markerc ${chars_src}/character_markers.txt
  COMMENT "Writing the test disc's character marker set"
  VERBATIM)
add_custom_command(
  OUTPUT ${chars_stage_outputs}
  COMMAND scenetool ${chars_text}/characters.txt ${chars_stage}
  DEPENDS scenetool ${chars_text}/characters.txt ${chars_text}/player.csv ${chars_text}/player_female.csv
          ${chars_text}/character.mkr
  COMMENT "Writing the test disc's characters"
  VERBATIM)
set(chars_disc ${BRISKO_TEST_DISC_DIR}/data/characters)
add_custom_command(
  OUTPUT ${chars_disc}/player_anims.viv ${chars_disc}/models/shadow.viv ${chars_disc}/models/characters.viv
  COMMAND ${CMAKE_COMMAND} -E make_directory ${chars_disc}/models
  COMMAND ${CMAKE_COMMAND} -E copy ${chars_stage}/data/characters/player_anims.viv ${chars_disc}/player_anims.viv
  COMMAND ${CMAKE_COMMAND} -E copy ${chars_stage}/data/characters/models/shadow.viv ${chars_disc}/models/shadow.viv
  COMMAND bigtool ${chars_disc}/models/characters.viv ${chars_type_entries}
  DEPENDS bigtool ${chars_stage_outputs}
  COMMENT "Packing the test disc's character archives"
  VERBATIM)
list(APPEND brisko_test_disc_outputs ${chars_disc}/player_anims.viv ${chars_disc}/models/shadow.viv
     ${chars_disc}/models/characters.viv)
