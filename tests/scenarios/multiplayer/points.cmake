# What the multiplayer run must show, at fixed frames, with the pixels worked
# out by hand (x,y,rrggbb). The screens' 854 x 480 stage puts units 107 to 747
# across the 640 columns and one unit a row: stage (x, y) is pixel (x - 107, y).
# - menu (450, two presses of right on the main menu): the panel 203040
#   (stage 287..567 x 120..410) and the bar ffe060 (12 x 28) at stage 307,
#   140 + 2 x 44 = 228 left of "Multiplayer", none left of "Play" (140);
# - players (500, the number of players over the menu): the panel 304080
#   (stage 267..587 x 40..330) and the bar at stage 307, 150 left of
#   "2 players", none left of "3 players" (194);
# - kids (900, the kid selection after two players were taken): the ground
#   5a7a4a of the line-up where the players' panel was, and the front row's
#   end kids (z = -60, 4.7 m before the camera at (13.36, 3.44, -55.31)
#   looking 32.3 degrees down at (13.37, 0.16, -60.49)): slot 0 ("kid_player",
#   shirt 3060c0 lit to 60c0ff) 1.76 m left of the axis, 320 - 208 = column
#   112, and slot 7 ("lineup_07", c03030 lit to ff6060) 1.73 m right, column
#   320 + 204 = 524; the shirts' middles (1.25 m up) 7.3 degrees above the
#   axis, row 240 - 53 = 187. Across, the line-up's wide view puts 554 columns
#   to a unit of x over depth.
set(MULTIPLAYER_FRAMES 900)
set(MULTIPLAYER_BORDER_POINTS "8,4,000000" "8,470,000000")
set(MULTIPLAYER_GOLDENS "000450:menu" "000500:players" "000900:kids")
set(MULTIPLAYER_POINTS_menu "190,400,203040" "205,240,ffe060" "205,150,203040")
set(MULTIPLAYER_POINTS_players "170,320,304080" "205,165,ffe060" "205,209,304080")
set(MULTIPLAYER_POINTS_kids "300,300,5a7a4a" "470,300,5a7a4a" "112,187,60c0ff,6" "524,187,ff6060,6")
