# What the multiplayer run must show, at fixed frames, with the pixels worked
# out by hand (x,y,rrggbb). The screens' 854 x 480 stage puts units 107 to 747
# across the 640 columns and one unit a row: stage (x, y) is pixel (x - 107, y).
# - menu (450, two presses of right on the main menu): the panel 203040
#   (stage 287..567 x 120..410) and the bar ffe060 (12 x 28) at stage 307,
#   140 + 2 x 44 = 228 left of "Multiplayer", none left of "Play" (140);
# - players (500, the number of players over the menu): the panel 304080
#   (stage 267..587 x 40..330) and the bar at stage 307, 150 left of
#   "2 players", none left of "3 players" (194);
# - kids (600, the kid selection after two players were taken): the ground
#   5a7a4a of the line-up where the players' panel was, and the front row's
#   end kids (z = -60, 4.7 m before the camera at (13.36, 3.44, -55.31)
#   looking 32.3 degrees down at (13.37, 0.16, -60.49)): slot 0 ("kid_player",
#   shirt 3060c0 lit to 60c0ff) 1.76 m left of the axis, 320 - 208 = column
#   112, and slot 7 ("lineup_07", c03030 lit to ff6060) 1.73 m right, column
#   320 + 204 = 524; the shirts' middles (1.25 m up) 7.3 degrees above the
#   axis, row 240 - 53 = 187. Across, the line-up's wide view puts 554 columns
#   to a unit of x over depth;
# - games (850, the game selection with two players: all seven games in type
#   order): the panel 306030 (stage 267..587 x 40..430) and the bar ffe060 at
#   stage 307, 110 + 2 x 44 = 198 (rows 198..226) left of "Tetherball", none
#   left of "RC cars" (154);
# - round 3 (3850, player one has won the last round): player one's win
#   banner e0c020 (stage 147..346 x 260..299) and none where player two's
#   (stage 507..706), up for round 2's win, was: the ground 5a7a4a there;
#   the scoreboard (stage 147..307 x 16..48, 402020) holds player one's 2 in
#   its field at stage 155..219 (middle 187) and player two's 1 in 235..299
#   (middle 267), so its plate shows at stage 180, where both stood on each
#   other when the fields lost their offsets (the middle 179 of 147..211);
# - post-game (4050, the match over): its banner e0c020 (stage 187..667 x
#   80..128) on the panel 302030 (stage 167..687 x 60..420), the done plate
#   4060a0 (stage 367..487 x 340..380);
# - back (4300, "Done" taken): the main menu again, its panel 203040 inside
#   its corners and the bar by "Play" (stage 307, 140), none by
#   "Multiplayer" (228).
set(MULTIPLAYER_FRAMES 4300)
set(MULTIPLAYER_BORDER_POINTS "8,4,000000" "8,470,000000")
set(MULTIPLAYER_GOLDENS "000450:menu" "000500:players" "000600:kids" "000850:games" "003850:round3" "004050:postgame" "004300:back")
set(MULTIPLAYER_POINTS_menu "190,400,203040" "205,240,ffe060" "205,150,203040")
set(MULTIPLAYER_POINTS_players "170,320,304080" "205,165,ffe060" "205,209,304080")
set(MULTIPLAYER_POINTS_kids "300,300,5a7a4a" "470,300,5a7a4a" "112,187,60c0ff,6" "524,187,ff6060,6")
set(MULTIPLAYER_POINTS_games "170,420,306030" "205,210,ffe060" "205,166,306030")
set(MULTIPLAYER_POINTS_round3 "73,32,402020,3" "41,262,e0c020,3" "238,297,e0c020,3" "37,280,5a7a4a,3" "405,265,5a7a4a,3" "500,280,5a7a4a,3")
set(MULTIPLAYER_POINTS_postgame "100,100,e0c020,3" "70,300,302030,3" "262,342,4060a0,3")
set(MULTIPLAYER_POINTS_back "182,122,203040,3" "458,408,203040,3" "205,155,ffe060,3" "205,243,203040,3")
