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
add_custom_command(
  OUTPUT ${chars_stage_outputs}
  COMMAND scenetool ${chars_src}/characters.txt ${chars_stage}
  DEPENDS scenetool ${chars_src}/characters.txt ${chars_src}/player.csv ${chars_src}/player_female.csv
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
