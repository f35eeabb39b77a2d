# What the footie run must show. The watcher's lines in order: the game from
# its pre-game screen (state 1) through loading (2) and intro (3) to play (6);
# the serve (1 touch), the juggle (2) and the shot (0 touches, 3 in the rally)
# that scores (goal state 37, 1 to 0); the computer's attack landing in the
# player's court (fumble state 36); its next attack's give-away at the touch
# limit (0 touches, the rally's 3rd hit) played on by the player's side (1 touch, the 4th) and shot back
# (the 5th) for the goal that wins it 2 to 0, the outro (7) and the
# post-game record (outcome 0 won, score 250 worked out in footie.txt, team
# goals 2 and 0, no replay); the end (9); the world. Then the keeper
# challenge: its goal against (0 to 1), the record (outcome 4 lost, score 0,
# goals 0 and 1, the replay offered), the end and the world.
set(FOOTIE_LINES
  "game 1 goals 0 0 touches 0 rally 0 saves 0"
  "game 2 goals 0 0 touches 0 rally 0 saves 0"
  "game 3 goals 0 0 touches 0 rally 0 saves 0"
  "game 6 goals 0 0 touches 0 rally 0 saves 0"
  "game 6 goals 0 0 touches 1 rally 1 saves 0"
  "game 6 goals 0 0 touches 2 rally 2 saves 0"
  "game 6 goals 0 0 touches 0 rally 3 saves 0"
  "game 37 goals 1 0 touches 0 rally 3 saves 0"
  "game 36 goals 1 0 touches 0 rally 3 saves 0"
  "game 6 goals 1 0 touches 0 rally 3 saves 0"
  "game 6 goals 1 0 touches 1 rally 4 saves 0"
  "game 6 goals 1 0 touches 0 rally 5 saves 0"
  "game 37 goals 2 0 touches 0 rally 5 saves 0"
  "game 7 goals 2 0 touches 0 rally 5 saves 0"
  "record 0 250 2 0 0"
  "game 9 goals 2 0 touches 0 rally 5 saves 0"
  "world"
  "game 1 goals 0 0 touches 0 rally 0 saves 0"
  "game 37 goals 0 1 touches 0 rally 4 saves 0"
  "record 4 0 0 1 1"
  "world")

# The checked frames and the pixels worked out by hand (x,y,rrggbb[,slack]).
# The HUD and the screens draw their 854 x 480 stage with units 107 to 747
# across the 640 columns and one unit a row, so a stage point (x, y) is pixel
# (x - 107, y); the black borders above and below the picture show on every
# frame. FootieHud's ball meter plate (206040, stage 627..707 x 16..48) holds
# (524, 20) and its hit counter plate (204060, stage 627..707 x 60..92) holds
# (524, 64), both left of their counts; the scoreboard's plate (402020, stage
# 147..307 x 16..48) holds (196, 20) right of its second count, and (67, 30),
# stage 174: the two goal counts are centred in their 64-wide fields 8 and
# 88 units in (middles 187 and 267), and a one-glyph count of the 24-high font
# is narrower than 26 units, so neither reaches stage 174, where both counts'
# left strokes stood when the fields lost their offsets (both centred at 179).
# - serve (1000): the first serve, the player's kid waits with the ball; the
#   HUD plates (the bubble's place comes from the camera's projection);
# - goal (1200, 500 to 2100 ms into the goal state): the goal banner of player
#   one's side (20a040, stage 327..527 x 200..240) at (230, 210);
# - postgame (2350): the post-game screen's panel (302030) at (62, 300), the
#   win banner (e0c020, stage 187..667 x 80..128) at (82, 82), the done plate
#   (4060a0, stage 367..487 x 340..380) at (262, 342) with the focus bar
#   (ffe060) under it at (300, 385), no replay plate (the panel at (500, 360));
# - challenge (3250): the lost keeper challenge's post-game screen: no win
#   banner (the panel at (82, 82)), the replay plate (stage 547..667) at
#   (500, 360);
# - world (3400): the world back by the footie kid, under the high five's help
#   pop-up (its panel 213040 at (320, 300)), above the school's ground
#   (5a7a4a) at (600, 440).
set(FOOTIE_FRAMES 3460)
set(FOOTIE_GOLDENS "001000:serve" "001200:goal" "002350:postgame" "003300:challenge" "003450:world")
set(FOOTIE_BORDER "8,4,000000" "8,470,000000")
set(FOOTIE_HUD "524,20,206040,3" "524,64,204060,3" "196,20,402020,3" "67,30,402020,3")
set(FOOTIE_POINTS_serve ${FOOTIE_HUD})
set(FOOTIE_POINTS_goal ${FOOTIE_HUD} "230,210,20a040,3")
set(FOOTIE_POINTS_postgame "62,300,302030,3" "82,82,e0c020,3" "262,342,4060a0,3" "300,385,ffe060,3"
    "500,360,302030,3")
set(FOOTIE_POINTS_challenge "62,300,302030,3" "82,82,302030,3" "262,342,4060a0,3"
    "300,385,ffe060,3" "500,360,4060a0,3")
set(FOOTIE_POINTS_world "320,300,213040,3" "600,440,5a7a4a,3")

# The block run (footie_block.txt): the goal that makes it 1 to 0; the
# computer's shot at touch 2 (0 touches, the rally's 2nd hit) and the block
# (1 touch, the 3rd); the player's side juggles it (2 touches, the 4th) and
# shoots it (the 5th) for the goal that wins it 2 to 0; the outro and the
# post-game record (outcome 0 won, score 281 worked out in footie_block.txt,
# team goals 2 and 0, no replay). Its frame block (2050, within the block's
# 400 ms) keeps the borders and the HUD plates worked out above; blockwin
# (2600) is the won post-game screen with the pixels of postgame.
set(FOOTIE_BLOCK_FRAMES 2600)
set(FOOTIE_BLOCK_LINES
  "game 6 goals 0 0 touches 0 rally 3 saves 0"
  "game 37 goals 1 0 touches 0 rally 3 saves 0"
  "game 6 goals 1 0 touches 0 rally 2 saves 0"
  "game 6 goals 1 0 touches 1 rally 3 saves 0"
  "game 6 goals 1 0 touches 2 rally 4 saves 0"
  "game 6 goals 1 0 touches 0 rally 5 saves 0"
  "game 37 goals 2 0 touches 0 rally 5 saves 0"
  "game 7 goals 2 0 touches 0 rally 5 saves 0"
  "record 0 281 2 0 0")
set(FOOTIE_BLOCK_GOLDENS "002050:block" "002600:blockwin")
set(FOOTIE_POINTS_block ${FOOTIE_HUD})
set(FOOTIE_POINTS_blockwin ${FOOTIE_POINTS_postgame})
