# The race scenarios' lengths in frames, their checked frames and the pixels
# worked out by hand (x,y,rrggbb[,tolerance]). The picture shows units 107 to
# 747 of the screens' 854 by 480 stage, one unit a pixel, so a stage point
# (x, y) is the pixel (x - 107, y); the black borders above and below the
# picture show on every frame. The race HUD (tests/disc/fe/screens/rccars):
# the timer plate (202040, stage 387..467 by 16..48, its text 20..44) holds
# (282, 46); the sprint's target plate (604020, 52..84) holds (282, 82); the
# lap plate (402060, stage 147..267) holds (42, 46) and the place plate
# (206040, stage 627..707) holds (522, 46), both once the race runs; the full
# nitro meter's fill (20e040, stage 147..247 by 200..216) holds (60, 208);
# the start animation's square (stage 387..467 by 180..260) holds (345, 185):
# amber (e0a020) in its second third, green (20e020) in its last. The lost
# banner (c03030, stage 227..627 by 216..264) holds (130, 260). The
# post-game screen's panel (302030) holds (62, 300); a won game's banner
# (e0c020) holds (82, 82), a lost one leaves the panel there; the done plate
# (4060a0) holds (262, 342) with the focus bar (ffe060) under it at
# (300, 385). The world after the game shows the school's ground (5a7a4a).
set(RACE_BORDER_POINTS "8,4,000000" "8,470,000000")
set(RACE_sprint_FRAMES 2150)
# The sprint's profile owns the start boost (ability 8) and no other: the car
# keeps the target 9.75 and the nitro 5.0 of a car without upgrades, and the
# shake inside the boost window around the go spends 1.5 of it (5.0 - 1.5 =
# 3.5), which the probe's lines show while the window is open (the nitro then
# refills at 0.3 a second).
set(RACE_sprint_ABILITIES 8)
# Single sounds in run a's WAV (its clock runs from the sound engine's start):
# the start boost plays the race HUD's sound 58, variation 19 of its class,
# which on the test disc is the fourth of the front end's four 60 ms UI tones
# (53 periods in 1920 samples at 32000 Hz: 883.3 Hz, amplitude 8000). It
# stands at the go, 35.7 to 35.9 s, and no such tone comes in the countdown
# before it (33 to 35.7 s; without the ability, as on the knockout's
# profile, the go has none either). The music's own components at that
# pitch stay below 6000.
set(RACE_sprint_TONES "35700|35900|883.33|tone" "33000|35700|883.33|notone")
set(RACE_sprint_LINES "window 1 nitro 5.0" "window 1 nitro 3.5" "world")
set(RACE_knockout_FRAMES 2150)
#   sprint_countdown:  the countdown's second third, the target time shown,
#                      lap and place not yet (frame 1250)
#   sprint_go:         its last third, at the go (frame 1300)
#   sprint_race:       the lap under way: lap, place, timer, target, nitro
#                      (frame 1400, about 3.6 s after the boost at the go:
#                      the nitro back at about 3.5 + 0.3 x 3.6 = 4.6 of 5.0,
#                      its fill ending near stage 147 + 92, so the meter's
#                      black back (000000, stage 145..249) still shows at
#                      (137, 208), stage 244, which a fill above 4.85 covers;
#                      by frame 1500 the boosted lap is over)
#   sprint_postgame:   won, its post-game screen (frame 1700)
#   sprint_world:      the world back after the sticker book (frame 2100)
#   knockout_countdown, knockout_race: as the sprint's, without the target
#                      (frames 1300 and 1400); in the knockout race the
#                      picture-in-picture frame (pip0) covers the place
#                      plate's left end, so its (590, 46) is checked
#   knockout_lost:     the player knocked out: the lost banner over the
#                      race, with the lap and place plates (frame 1500).
#                      Track 26's lanes are rings of 50 m (lane 0) to 60 m
#                      (lane 3), about 5 s at the places' 9.75 to 12.25 m/s:
#                      the car in third place ends its first whole lap (its
#                      highest lap rises from 1 to 2) about 4.9 s after the
#                      go, and the player, last on lap 0, goes out then
#   knockout_postgame: lost, its post-game screen (frame 1900)
#   knockout_world:    the world back, not won (frame 2100)
set(RACE_sprint_GOLDENS "001250:sprint_countdown" "001300:sprint_go" "001400:sprint_race" "001700:sprint_postgame"
    "002100:sprint_world")
set(RACE_knockout_GOLDENS "001300:knockout_countdown" "001400:knockout_race" "001500:knockout_lost"
    "001900:knockout_postgame" "002100:knockout_world")
set(RACE_POINTS_sprint_countdown "282,46,202040" "282,82,604020" "60,208,20e040" "345,185,e0a020,3")
set(RACE_POINTS_sprint_go "282,46,202040" "282,82,604020" "60,208,20e040" "345,185,20e020")
set(RACE_POINTS_sprint_race "42,46,402060" "522,46,206040" "282,46,202040" "282,82,604020" "60,208,20e040"
    "137,208,000000")
set(RACE_POINTS_sprint_postgame "62,300,302030,3" "82,82,e0c020,3" "262,342,4060a0,3" "300,385,ffe060,3")
set(RACE_POINTS_sprint_world "600,440,5a7a4a,12")
set(RACE_POINTS_knockout_countdown "282,46,202040" "60,208,20e040" "345,185,e0a020,3")
set(RACE_POINTS_knockout_race "42,46,402060" "590,46,206040" "282,46,202040" "60,208,20e040")
set(RACE_POINTS_knockout_lost "130,260,c03030" "42,46,402060" "590,46,206040")
set(RACE_POINTS_knockout_postgame "62,300,302030,3" "82,82,302030,3" "262,342,4060a0,3" "300,385,ffe060,3")
set(RACE_POINTS_knockout_world "600,440,5a7a4a,12")

# The two-human race (split.txt, started by probe.cpp): track 23 by the
# multiplayer track rule 0, four cars (two humans and two computer cars) and
# the rules' eight laps. The HUD's second player shows in the lower half (its
# lap plate at stage 147..267 by 256..288 holds (42, 286), its place plate at
# 627..707 by 256..288 (522, 286), its full nitro meter's fill at stage
# 147..247 by 440..456 (60, 448)); the timer shows in the upper half only.
# Where neither the world nor the sky dome draws, the sky's viewport shows its
# clear colour (4c89a5): in the upper view left of the track at (10, 225).
# The record: the first finisher (slot 3, a computer car); player 0 fourth
# (place 3) with no time in first place and 7 pickups, 5 x 7 = 35 points,
# player 1 third (place 2) with 1 s in first place and 6 pickups,
# 10 x 1 + 5 x 6 = 40 points.
#   split_countdown: the countdown's second third, one start animation for
#                   both viewports in the middle of the frame, the timer in
#                   the upper half, both full nitro meters (frame 1050)
#   split_race:     both viewports, lap 5 of 8 (frame 1700)
#   split_postgame: the post-game screen: panel, done plate and focus bar
#                   (frame 2300)
set(RACE_split_FRAMES 2800)
# The race's music and engines sound without a break while the cars race: the
# WAV, from the sound engine's start, holds sound in every 10 ms from 36 s to
# 54 s (the race runs from about 34 s to 57 s; without the race's banks and
# streams on the disc that stretch is silent).
set(RACE_split_SOUND "36000|54000")
set(RACE_split_GOLDENS "001050:split_countdown" "001700:split_race" "002300:split_postgame")
set(RACE_POINTS_split_countdown "345,185,e0a020,3" "282,46,202040,3" "60,208,20e040,3" "60,448,20e040,3")
set(RACE_split_LINES "race 23 4 8" "record 3 35 40 3 2 stats 0 7 0 0 1 6 0 0" "world")
set(RACE_POINTS_split_race "42,46,402060,3" "522,46,206040,3" "282,46,202040,3" "60,208,20e040,3" "42,286,402060,3"
    "522,286,206040,3" "60,448,20e040,3" "10,225,4c89a5,3")
set(RACE_POINTS_split_postgame "62,300,302030,3" "262,342,4060a0,3" "300,385,ffe060,3")

# The zap (zap.txt, started by probe.cpp): track 26, one player, four cars;
# 3 s into the race the car behind the player (car 1) zaps it and the window
# follows that car for 2 s. At full size the window's border (20006f, four
# pixels wide, stage 557..687 by 54..153, drawn over the window's edge) holds
# (451, 100) on the left, (578, 100) on the right and (515, 151) below.
#   zap_window: the window open on the zapper, 4 s into the race (frame 1250)
set(RACE_zap_FRAMES 1400)
set(RACE_zap_GOLDENS "001250:zap_window")
set(RACE_zap_LINES "pip -1" "zap 1 0" "pip 1" "pip -1")
set(RACE_POINTS_zap_window "451,100,20006f" "578,100,20006f" "515,151,20006f" "282,46,202040,3" "42,46,402060,3")

# The computer drivers' own zap (aizap.txt, started by probe.cpp): the race of
# zap.txt with nothing forced and the player driving. Car 3 uses two zaps
# that reach nobody (no car it may zap, or a shielded one); in the third lap
# car 1 uses its zap on car 2, and the window follows them, its border as for
# the zap, about 40 s into the race: the one zap of the run that lands.
#   aizap_window: the window open during car 1's zap of car 2 (frame 2400,
#                 the zap of 1750 ms begun about 44 frames before)
set(RACE_aizap_FRAMES 2450)
set(RACE_aizap_GOLDENS "002400:aizap_window")
set(RACE_aizap_LINES "pip -1" "zap used 1" "zapped 2" "pip 2" "pip -1")
set(RACE_POINTS_aizap_window "451,100,20006f" "578,100,20006f" "515,151,20006f" "282,46,202040,3" "42,46,402060,3")
