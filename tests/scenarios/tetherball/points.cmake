# What the tetherball run must show. The watcher's lines in order: the game
# from its pre-game screen (state 1) through intro (3), resetting (26), serve
# (27), the computer's return (28) that passes it, the wrap and player one's
# acceleration (29, then its hit), the computer's return again and the round
# end (30) at 2 to -2; the post-game record (winner 0, score 1000 worked out in
# tetherball.txt, accuracy 100, no power or mega hits); the end (9); the world;
# then the working copy with 10 marbles and sticker 1 for the book to place.
set(TETHERBALL_LINES
  "profile stickers 0 marbles 0 won sticker 0"
  "game 1 wraps 0 0 rounds 0 0 chances 0 hits 0"
  "game 3 wraps 0 0 rounds 0 0 chances 0 hits 0"
  "game 26 wraps 0 0 rounds 0 0 chances 0 hits 0"
  "game 27 wraps 0 0 rounds 0 0 chances 0 hits 0"
  "game 28 wraps 0 0 rounds 0 0 chances 0 hits 0"
  "game 29 wraps 1 -1 rounds 0 0 chances 0 hits 0"
  "game 29 wraps 1 -1 rounds 0 0 chances 1 hits 1"
  "game 28 wraps 1 -1 rounds 0 0 chances 1 hits 1"
  "game 30 wraps 2 -2 rounds 1 0 chances 1 hits 1"
  "record 0 1000 100 0 0"
  "game 9 wraps 2 -2 rounds 1 0 chances 1 hits 1"
  "world"
  "profile stickers 0 marbles 10 won sticker 1")
set(TETHERBALL_FRAMES 1900)

# The dare run (tetherball_dare.txt), from boot: the kid's first dare taken at
# the first meeting (dare 0, "dares_speed_rounds": three rounds of two wraps
# against a computer that swings in time): player one serves twice and never
# swings, so the computer wraps it twice each round (chances counted, no hits)
# and wins two rounds; the record has winner 4 and score 0, the world comes
# back and the marbles stay 0.
set(TETHERBALL_DARE_LINES
  "profile stickers 0 marbles 0 won sticker 0"
  "game 1 wraps 0 0 rounds 0 0 chances 0 hits 0"
  "game 27 wraps 0 0 rounds 0 0 chances 0 hits 0"
  "game 29 wraps -1 1 rounds 0 0 chances 1 hits 0"
  "game 30 wraps -2 2 rounds 0 1 chances 2 hits 0"
  "game 27 wraps 0 0 rounds 0 1 chances 2 hits 0"
  "game 30 wraps -2 2 rounds 0 2 chances 4 hits 0"
  "record 4 0 0 0 0"
  "game 9 wraps -2 2 rounds 0 2 chances 4 hits 0"
  "world")
set(TETHERBALL_DARE_FRAMES 2360)

# The checked frames and the pixels worked out by hand (x,y,rrggbb[,slack]).
# The HUD and the screens draw their 854 x 480 stage with units 107 to 747
# across the 640 columns and one unit a row, so a stage point (x, y) is pixel
# (x - 107, y); the black borders above and below the picture show on every
# frame.
# - round banner (950, the serve state's first 2 s): the banner's plate 204020
#   (stage 327..527 x 200..240) either side of its text "1/1", which is
#   centred in its field 40 units in (stage 367..487, middle 427, pixel 320),
#   so the plate shows at stage 387, the field's middle had it lost its offset;
#   and the serve bubble's white (stage 400..424 x 300..324);
# - serve (1050, the ball struck after its toss): the game timer's plate 202040
#   (stage 387..467 x 16..48) left of its text, shown once the serve is
#   struck, and the ground 5a7a4a where the bubble was (hidden at the toss);
# - hit (1250, just after player one's acceleration): player one's mega meter
#   (stage 147, 420; fill 100 x 16, frame 2 wider) holds charge 2 (the
#   multiplier raised to 2 by the accelerated hit, then the charge raised by
#   it): its fill 20e040 reaches 2 x 20 = 40 units, to stage x 187; past it the
#   frame's black;
#   and the pole's band, slid down by the indicator at player one's share of
#   the wraps (1 of 2, settled by frame 1230): t moves by 0.5 / 4 = 0.125, so
#   the dark rows 3 and 4 (t 0.375..0.625) show at t 0.25..0.5 and the band is
#   dark alone between their middles, t 0.3125..0.4375, 0.75 to 1.05 m up the
#   2.4 m pole. The pole stands at (4, 0, -3); bent onto the 1000 m world its
#   foot is at (4.000, -0.0125, -3.000) and its upright (-0.004, 1, 0.003).
#   The tetherball camera stands still from the serve on, its bent eye at
#   (8.141, 1.021, -6.443) looking at (2.902, -0.005, -1.488), up (0.003, 1,
#   -0.001); the world's 60 degrees across the 640 columns give 320 / tan 30
#   = 554.3 pixels a unit over depth, the middle at (320, 240). The pole's
#   point 0.776 m up is 5.36 m deep, 0.345 m right and 0.50 m up: (320 +
#   35.7, 240 - 52) = (356, 188), the band's 202020 (its 16 doubled); its
#   foot (5.47 m deep, 0.27 m down) falls on row 267 and its top above the
#   picture, behind the timer's plate;
# - post-game (1500): the win banner e0c020 (stage 187..667 x 80..128) of a won
#   match on the panel 302030 (stage 167..687 x 60..420), the ground outside.
# The dare run's checked frames:
# - dare talk (700, the first meeting, the choice moved right once): the
#   conversation panel 203040 (stage 147..707 x 290..470) with three answer
#   plates 405080 ("Yes" at stage 167..327, "Dare" at 347..507, "DONE" at
#   527..687, rows 410..450), the choice bar ffe060 under the second (rows
#   452..458), none under the first, and the panel right of the third plate
#   (stage 697);
# - dare post-game (2150, the dare lost): the panel 302030 with no win banner
#   at (82, 82), the done plate 4060a0 (stage 367..487 x 340..380) with its
#   focus bar ffe060 under it, and the replay plate 4060a0 (stage 547..667)
#   that a lost game offers.
set(TETHERBALL_GOLDENS "000950:round_banner" "001050:serve" "001250:hit" "001500:postgame")
set(TETHERBALL_DARE_GOLDENS "000700:dare_talk" "002150:dare_postgame")
set(TETHERBALL_BORDER "8,4,000000" "8,470,000000")
set(TETHERBALL_POINTS_round_banner "230,220,204020" "410,220,204020" "280,220,204020" "305,312,ffffff")
set(TETHERBALL_POINTS_serve "282,30,202040" "305,312,5a7a4a")
set(TETHERBALL_POINTS_hit "60,426,20e040" "85,426,000000" "356,188,202020,3")
set(TETHERBALL_POINTS_postgame "100,100,e0c020" "70,300,302030" "590,300,5a7a4a")
set(TETHERBALL_POINTS_dare_talk "583,300,203040,3" "62,412,405080,3" "242,412,405080,3" "422,412,405080,3"
    "320,455,ffe060,3" "140,455,203040,3" "590,412,203040,3")
set(TETHERBALL_POINTS_dare_postgame "62,300,302030,3" "82,82,302030,3" "262,342,4060a0,3" "300,385,ffe060,3"
    "500,360,4060a0,3" "600,440,5a7a4a,3")
