# What the dodgeball run must show. The watcher's lines in order: the game from
# its pre-game screen (state 1) through loading, intro, ready and the
# countdown (5) to play (6); player one's kid (team 0, slot 0) is hit and goes
# out, and its controller passes to the computer teammate (slot 1), invincible
# for 2000 ms; the teammate's ball hits the last opponent: team 0 wins the one
# round of easy (7), the post-game record (outcome 0 won, score 10 worked out
# in dodge.txt, round wins 1 and 0, no replay), the end (9) and the world.
# Then the dodge dare: player one's kid alone against two, hit once: the
# round lost, the record (outcome 4 lost, score 0, round wins 0 and 1, the
# replay offered), the end and the world.
set(DODGE_LINES
  "game 1 round 1 wins 0 0 kids 2 2 held 0 thrown 0 hits 0"
  "player 0 0 invincible 0"
  "game 5 round 1 wins 0 0 kids 2 2 held 0 thrown 0 hits 0"
  "game 6 round 1 wins 0 0 kids 2 2 held 0 thrown 0 hits 0"
  "game 6 round 1 wins 0 0 kids 2 1 held 0 thrown 0 hits 1"
  "game 6 round 1 wins 0 0 kids 1 1 held 1 thrown 0 hits 1"
  "player 0 1 invincible 1"
  "player 0 1 invincible 0"
  "game 6 round 1 wins 0 0 kids 1 0 held 0 thrown 0 hits 2"
  "game 7 round 1 wins 1 0 kids 1 0 held 0 thrown 0 hits 2"
  "record 0 10 1 0 0"
  "game 9 round 1 wins 1 0 kids 1 0 held 0 thrown 0 hits 2"
  "world"
  "game 1 round 1 wins 0 0 kids 1 2 held 0 thrown 0 hits 0"
  "game 6 round 1 wins 0 0 kids 1 2 held 0 thrown 0 hits 0"
  "game 7 round 1 wins 0 1 kids 0 2 held 0 thrown 0 hits 0"
  "record 4 0 0 1 1"
  "world")

# The checked frames and the pixels worked out by hand (x,y,rrggbb[,slack]).
# The HUD and the screens draw their 854 x 480 stage with units 107 to 747
# across the 640 columns and one unit a row, so a stage point (x, y) is pixel
# (x - 107, y); the black borders above and below the picture show on every
# frame. The court lies on the school's ground (5a7a4a, world.txt), which
# fills the upper middle of the court view.
# - countdown (1050): DodgeballHud's start square (e02020, stage 387..467 x
#   180..260) at (320, 220); two kids at their start places, two a side, at
#   court z = -3.64 + 7.28 / 3 = -1.213 (x -4.32 for team 0, 4.32 for team 1).
#   The court turns by 3.6838 about (46.2375, 0, -71.897): player one's kid
#   (team 0, slot 0) stands at (50.564, 0, -73.087), bent by the 1000 m world
#   to feet at (50.408, -3.944, -73.022), shirt middle (1.25 m up the bent
#   upright) at (50.471, -2.699, -73.113); the opponent in team 1's slot 1 at
#   (43.163, 0, -68.628), shirt middle bent to (43.102, -2.037, -68.660). The
#   court camera stands still through the countdown, its bent eye at (67.824,
#   6.801, -84.706) looking at (46.364, -3.331, -72.126) with 15.9 degrees
#   across the 640 columns and square pixels: 320 / tan 7.95 = 2291 pixels to
#   a unit over depth, the picture's middle at (320, 240). The player's shirt
#   is 22.88 m deep, 1.183 m left and 0.991 m below the axis: (320 - 118.5,
#   240 + 99.3) = (201, 339), its shirt 3060c0; the opponent's 30.60 m deep,
#   1.466 m left and 2.860 m above: (320 - 109.8, 240 - 214.1) = (210, 26),
#   its shirt ff6060;
# - hit (1250): player one's kid going down after the hit, the ground at
#   (320, 220);
# - handover (1300): player one's controller on the teammate, invincible
#   (drawn at half strength), the ground at (320, 100);
# - postgame (1800): the post-game screen's panel (302030) at (62, 300), the
#   win banner (e0c020, stage 187..667 x 80..128) at (82, 82), the done plate
#   (4060a0, stage 367..487 x 340..380) at (262, 342) with the focus bar
#   (ffe060) under it at (300, 385), no replay plate (the panel at (500, 360));
# - dare (3050): the lost dare's post-game screen: no win banner (the panel at
#   (82, 82)), the replay plate (stage 547..667) at (500, 360);
# - world (3200): the world back by the dodgeball kid, under the high five's
#   help pop-up (its panel 213040 at (320, 300)), above the school's ground
#   at (600, 440).
set(DODGE_FRAMES 3200)
set(DODGE_GOLDENS "001050:countdown" "001250:hit" "001300:handover" "001800:postgame" "003050:dare" "003200:world")
set(DODGE_BORDER "8,4,000000" "8,470,000000")
set(DODGE_POINTS_countdown "320,220,e02020,3" "201,339,3060c0,3" "210,26,ff6060,3")
set(DODGE_POINTS_hit "320,220,5a7a4a,3")
set(DODGE_POINTS_handover "320,100,5a7a4a,3")
set(DODGE_POINTS_postgame "62,300,302030,3" "82,82,e0c020,3" "262,342,4060a0,3" "300,385,ffe060,3" "500,360,302030,3")
set(DODGE_POINTS_dare "62,300,302030,3" "82,82,302030,3" "262,342,4060a0,3" "300,385,ffe060,3" "500,360,4060a0,3")
set(DODGE_POINTS_world "320,300,213040,3" "600,440,5a7a4a,3")
