# The micro-game scripts, the watcher's lines each must print (in order) or
# never print, the checked frames and the pixels worked out by hand
# (x,y,rrggbb[,tolerance]).
set(MICRO_SCRIPTS freethrow freethrow_loss dribbling highfive bughunt)

# The free throw won: the court starts (type 8), ten baskets on the first
# round's clock, the outro (state 7) and the first win's marbles (5, element 0
# of "marbles_won") with the court's high score 10 and its beaten flag, paid
# once, and the kid back in the world.
set(MICRO_WANT_freethrow
  "profile marbles 0 court 0 0 bughunt 0 dribbling 0 highfives 0"
  "minigame pending" "minigame running type 8 state 6 score 0" "minigame running type 8 state 6 score 10"
  "minigame running type 8 state 7 score 10" "minigame running type 8 state 9 score 10"
  "profile marbles 5 court 10 1 bughunt 0 dribbling 0 highfives 0" "minigame none")
set(MICRO_NEVER_freethrow
  "minigame running type 8 state 6 score 11"
  "profile marbles 10 court 10 1 bughunt 0 dribbling 0 highfives 0")

# The free throw lost, on a profile that has never played it: three baskets,
# the clock runs out, and a loss neither pays, nor marks the court beaten,
# nor stores its score as the high score (3 would beat the stored 0), so the
# profile line never changes.
set(MICRO_WANT_freethrow_loss
  "profile marbles 0 court 0 0 bughunt 0 dribbling 0 highfives 0"
  "minigame pending" "minigame running type 8 state 6 score 0" "minigame running type 8 state 6 score 3"
  "minigame running type 8 state 7 score 3" "minigame running type 8 state 9 score 3" "minigame none")
set(MICRO_NEVER_freethrow_loss
  "minigame running type 8 state 6 score 4"
  "profile marbles 0 court 3 0 bughunt 0 dribbling 0 highfives 0"
  "profile marbles 0 court 0 1 bughunt 0 dribbling 0 highfives 0"
  "profile marbles 5 court 3 1 bughunt 0 dribbling 0 highfives 0"
  "profile marbles 5 court 0 1 bughunt 0 dribbling 0 highfives 0")

# Dribbling: the beat game (state 2) counts the streak to three, the first
# win in the school area pays its 4 marbles and sets the area's flag; the
# throw (3), the ball in flight (4) and idle (0). The second round counts one
# toss, misses the next window (the streak back to 0) and ends on the clock,
# paying nothing.
set(MICRO_WANT_dribbling
  "profile marbles 0 court 0 0 bughunt 0 dribbling 0 highfives 0"
  "dribbling 2 streak 1" "dribbling 2 streak 2" "dribbling 2 streak 3"
  "profile marbles 4 court 0 0 bughunt 0 dribbling 1 highfives 0"
  "dribbling 3 streak 3" "dribbling 4 streak 3" "dribbling 0 streak 3"
  "dribbling 2 streak 0" "dribbling 2 streak 1" "dribbling 2 streak 0" "dribbling 0 streak 0")
set(MICRO_NEVER_dribbling "profile marbles 8 court 0 0 bughunt 0 dribbling 1 highfives 0")

# The high five: idle (1), start (2), effect (3), finish (4) and the HUD
# state (5); the first with the talker pays 3 marbles; the second runs the
# same states, pays nothing and is idle again at once.
set(MICRO_WANT_highfive
  "highfive 1" "highfive 2" "highfive 3" "highfive 4" "highfive 5"
  "profile marbles 3 court 0 0 bughunt 0 dribbling 0 highfives 1"
  "highfive 1" "highfive 2" "highfive 3" "highfive 4" "highfive 5" "highfive 1")
set(MICRO_NEVER_highfive
  "profile marbles 6 court 0 0 bughunt 0 dribbling 0 highfives 1"
  "profile marbles 6 court 0 0 bughunt 0 dribbling 0 highfives 2")

# The bug hunt in the nature area (area 2): the first round runs (1) and
# ends on the clock (result 2) with nothing caught and nothing paid; the
# second catches one bug, then the second of the two to win (result 1): the
# area's 6 marbles and its beaten flag, once. The result turns 3 two seconds
# into a round as well as two seconds after its banner.
set(MICRO_WANT_bughunt
  "profile marbles 0 court 0 0 bughunt 0 dribbling 0 highfives 0"
  "bughunt 1 caught 0 result 0" "bughunt 1 caught 0 result 3" "bughunt 0 caught 0 result 2"
  "bughunt 0 caught 0 result 3" "bughunt 1 caught 0 result 0" "bughunt 1 caught 1 result 3"
  "bughunt 1 caught 2 result 3" "bughunt 0 caught 0 result 1"
  "profile marbles 6 court 0 0 bughunt 1 dribbling 0 highfives 0" "bughunt 0 caught 0 result 3")
set(MICRO_NEVER_bughunt
  "profile marbles 6 court 0 0 bughunt 0 dribbling 0 highfives 0"
  "profile marbles 12 court 0 0 bughunt 1 dribbling 0 highfives 0"
  "bughunt 0 caught 1 result 2")

# The checked frames and the pixels worked out by hand. Every frame: the
# screen's black top and bottom borders (the picture lies 16 rows down).
# The world HUD's pieces (WorldHud_shapes.txt) stand where the HUD movie
# places them, 107 pixels left of their place on its 854-wide stage: the
# micro games' timer plate (202040) at x 280 to 400 from the top, a meter's
# black frame 2 pixels left of its green fill (20E040), which grows from the
# meter's left edge (the shot meter's at x 40, the dribbling meter's at
# x 480), and the win banner (E0C020) from x 220 to 420 across the middle.
set(MICRO_BORDER_POINTS "8,4,000000" "8,470,000000")
set(MICRO_GOLDENS_freethrow "001650:freethrow_meter" "001700:freethrow_basket")
set(MICRO_GOLDENS_dribbling "001600:dribbling_meter" "001700:dribbling_banner")
set(MICRO_GOLDENS_highfive "000700:highfive_effect")
set(MICRO_GOLDENS_bughunt "002450:bughunt_lost" "002650:bughunt_play" "002700:bughunt_banner")
set(MICRO_POINTS_freethrow_meter "283,35,202040,2" "39,430,000000,2" "42,430,20e040,2")
set(MICRO_POINTS_freethrow_basket "283,35,202040,2" "39,430,000000,2" "42,430,20e040,2")
set(MICRO_POINTS_dribbling_meter "283,35,202040,2" "479,430,000000,2" "482,430,20e040,2")
set(MICRO_POINTS_dribbling_banner "222,220,e0c020,2" "320,220,e0c020,2" "417,220,e0c020,2")
# The bug hunt in the nature area: the lost banner over the kid at the
# icon; the second round's timer plate and, under it, the counter's (placed
# at 387, 56 on the stage: x 280, y 56 to 88 here, its count right-aligned);
# then the win banner.
set(MICRO_POINTS_bughunt_lost "222,220,e0c020,2" "320,220,e0c020,2" "417,220,e0c020,2")
set(MICRO_POINTS_bughunt_play "283,35,202040,2" "283,75,202040,2" "397,60,202040,2")
set(MICRO_POINTS_bughunt_banner "222,220,e0c020,2" "320,220,e0c020,2" "417,220,e0c020,2")
# The high five over the school's ground (5A7A4A, world.txt, drawn unlit) in
# the bottom corners.
set(MICRO_POINTS_highfive_effect "40,440,5a7a4a,2" "600,440,5a7a4a,2")
