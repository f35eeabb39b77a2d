// Button events, modifiers, controller states and loading of action maps.
#include "input/controller.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "input/controllernames.h"
#include "tests/input/controller_fixture.h"
#include "tests/input/fake_requirement_checks.h"

namespace {

using controllertest::ControllerTest;
using controllertest::Printed;
using requirementtest::RemoteConnected;

// One row per button event on A, each its own action, in the combat state.
constexpr const char* kARows =
    "EVENT_PLAYER_MOVE,STATE_COMBAT,,BUTTON_UP,,,A\n"
    "EVENT_PLAYER_FACEDIRECTION,STATE_COMBAT,,BUTTON_DOWN,,,A\n"
    "EVENT_PLAYER_JUMP,STATE_COMBAT,,BUTTON_DOUBLEDOWN,,,A\n"
    "EVENT_ENTER_MINIGAME,STATE_COMBAT,,BUTTON_PRESSED,,,A\n"
    "EVENT_EXIT_MINIGAME,STATE_COMBAT,,BUTTON_SECOND,,,A\n"
    "EVENT_SELECT_BUBBLE,STATE_COMBAT,,BUTTON_TAP,,,A\n"
    "EVENT_INTERACTIVE_OBJECT_USE,STATE_COMBAT,,BUTTON_HOLD,,,A\n"
    "EVENT_CAMERA_REORIENT,STATE_COMBAT,,BUTTON_HOLDPRESSED,,,A\n";
// In the order of the rows in kARows, which is also the order of the columns in Window::counts.
// The three are matched by index, so a change to one needs the same change in the others.
const int kAEvents[8] = {EVENT_PLAYER_MOVE,    EVENT_PLAYER_FACEDIRECTION, EVENT_PLAYER_JUMP,
                         EVENT_ENTER_MINIGAME, EVENT_EXIT_MINIGAME,        EVENT_SELECT_BUBBLE,
                         EVENT_INTERACTIVE_OBJECT_USE, EVENT_CAMERA_REORIENT};

TEST_F(ControllerTest, APressFiresTheButtonEventsItsLengthAllows) {
  Map(kARows);
  // 16 ms frames. A held 9 frames from step 10 (holds 0..128), then 70 frames
  // from step 60 (holds 0..1104), far enough apart to be no double press.
  Script("0 0 dev=core\n10 0 btn=A\n19 0 btn=-\n60 0 btn=A\n130 0 btn=-\n");
  // A press held for n frames has seen holds 0, 16 and so on up to 16 * (n - 1). For the long
  // press HOLD comes at 12 * 16 = 192, the first step past 180, and SECOND at 63 * 16 = 1008, the
  // first past 1000. HOLDPRESSED misses the first 8 frames, holds 0 to 112, which leaves 70 - 8 =
  // 62.
  struct Window {
    int to;  // the frame the window ends before
    int counts[8];  // UP DOWN DOUBLEDOWN PRESSED SECOND TAP HOLD HOLDPRESSED
    const char* why;
  } windows[] = {
      // HOLDPRESSED at 128 only; released at 128 < 180: a tap, never a hold.
      {50, {1, 1, 0, 9, 0, 1, 0, 1}, "a 150 ms press"},
      // HOLD once at 192, SECOND once at 1008, HOLDPRESSED from 128 on.
      {150, {1, 1, 0, 70, 1, 0, 1, 62}, "a press of over a second"},
  };
  // Runs on from one window to the next, because the script is a single timeline. Resetting it
  // would shift the second window off its press.
  int frame = 0;
  for (const Window& w : windows) {
    int counts[8] = {};
    for (; frame < w.to; ++frame) {
      Frame();
      for (int e = 0; e < 8; ++e) counts[e] += Fired(kAEvents[e]);
    }
    for (int e = 0; e < 8; ++e) EXPECT_EQ(counts[e], w.counts[e]) << w.why << ", event " << e;
  }
}

TEST_F(ControllerTest, ASecondPressWithinHalfASecondIsADoublePress) {
  Map(kARows);
  // Presses at steps 10, 35 (25 frames = 400 ms later) and 72 (37 frames = 592 ms).
  Script("0 0 dev=core\n10 0 btn=A\n12 0 btn=-\n35 0 btn=A\n37 0 btn=-\n72 0 btn=A\n74 0 btn=-\n");
  std::vector<int> doubles;
  for (int f = 0; f < 80; ++f) {
    Frame();
    // Adds one entry for each new press, 1 if the double press fired in the same frame. The list
    // therefore shows both how many presses were seen and which of them counted as double.
    if (Fired(EVENT_PLAYER_FACEDIRECTION)) doubles.push_back(Fired(EVENT_PLAYER_JUMP));
  }
  EXPECT_EQ(doubles, (std::vector<int>{0, 1, 0})) << "the first press ever is no double press";
}

TEST_F(ControllerTest, ModifiersRequireOrForbidAHeldButton) {
  // Four rows on the same button, differing only in the modifier, so one press shows which of them
  // are let through. A leading ~ means the button must not be held.
  Map("EVENT_CAMERA_ON,STATE_COMBAT,,BUTTON_PRESSED,~B,,A\n"
      "EVENT_CAMERA_OFF,STATE_COMBAT,,BUTTON_PRESSED,B,,A\n"
      "EVENT_CAMERA_ZOOMIN,STATE_COMBAT,,BUTTON_PRESSED,,,A\n"
      "EVENT_CAMERA_ZOOMOUT,STATE_COMBAT,,BUTTON_PRESSED,~UP,,A\n");
  Script("0 0 dev=core\n10 0 btn=A\n20 0 btn=A+B+UP\n");
  // Stops at step 15, inside the stretch where A is held alone. The ten further frames below reach
  // step 25, with A, B and UP all held.
  for (int f = 0; f < 15; ++f) Frame();
  EXPECT_TRUE(Fired(EVENT_CAMERA_ON));
  EXPECT_FALSE(Fired(EVENT_CAMERA_OFF));
  EXPECT_TRUE(Fired(EVENT_CAMERA_ZOOMIN));
  for (int f = 0; f < 10; ++f) Frame();
  EXPECT_FALSE(Fired(EVENT_CAMERA_ON)) << "~B blocks while B is held";
  EXPECT_TRUE(Fired(EVENT_CAMERA_OFF));
  EXPECT_TRUE(Fired(EVENT_CAMERA_ZOOMIN)) << "an empty modifier never blocks";
  EXPECT_TRUE(Fired(EVENT_CAMERA_ZOOMOUT)) << "UP is index 0, which means no modifier";
}

TEST_F(ControllerTest, TransitionsPushPopAndAnyMatchesEveryState) {
  // The order of the rows matters. In STATE_COMBAT a press of A matches both the conversation row
  // and the report card row, and the later one decides the state.
  Map("EVENT_PAUSE_ON,STATE_ANY,STATE_PAUSE,BUTTON_DOWN,,,PLUS\n"
      "EVENT_PAUSE_OFF,STATE_PAUSE,STATE_RETURN,BUTTON_DOWN,,,MINUS\n"
      "EVENT_PAUSE_OFF,STATE_COMBAT,STATE_RETURN,BUTTON_DOWN,,,MINUS\n"
      "EVENT_CONVERSATION_START,STATE_COMBAT,STATE_CONVERSATION,BUTTON_DOWN,,,A\n"
      "EVENT_REPORTCARD,STATE_COMBAT,STATE_PAUSE,BUTTON_DOWN,,,A\n"
      "EVENT_SELECTKID_SELECT,STATE_ANY,,BUTTON_DOWN,,,B\n"
      "EVENT_DEBUGMENU_ON,STATE_ANY,STATE_DEBUGMENU,BUTTON_DOWN,,,ONE\n"
      "EVENT_FREECAM_ON,STATE_ANY,STATE_FREECAM,BUTTON_DOWN,,,TWO\n");
  Script("0 0 dev=core\n10 0 btn=A\n11 0 btn=-\n12 0 btn=PLUS\n13 0 btn=-\n14 0 btn=MINUS\n15 0 btn=-\n"
         "16 0 btn=MINUS\n17 0 btn=-\n18 0 btn=B\n19 0 btn=-\n20 0 btn=1+2\n21 0 btn=-\n");
  std::vector<int> states;
  for (int f = 0; f < 25; ++f) {
    Frame();
    // Samples the state only in frames with a button down. Each press in the script lasts one
    // step, so the six presses give six entries.
    if (C()->mHeldButtons != 0) states.push_back(C()->GetCurrentControllerState());
  }
  // The third entry also shows that A pushed a single state. Had both of its transitions been
  // pushed, MINUS would have popped STATE_PAUSE and uncovered STATE_CONVERSATION. In the same way,
  // a push by PLUS would have left a second STATE_PAUSE on the stack.
  const std::vector<int> want = {
      STATE_PAUSE,  // A: transitions 9 and then 7 fire in one frame; the last wins
      STATE_PAUSE,  // PLUS: the any-state row leading to the pending state is inert
      STATE_COMBAT, // MINUS: STATE_RETURN pops
      STATE_COMBAT, // MINUS again: a return on the first entry changes nothing
      STATE_COMBAT, // B: an any-state row without a transition stays
      STATE_COMBAT, // 1+2: the debug menu and free camera need their switches
  };
  EXPECT_EQ(states, want);
  // Back to the one starting entry: the single push was popped, and the second MINUS didn't empty
  // the stack.
  EXPECT_EQ(C()->GetStateDepth(), 1);
}

TEST_F(ControllerTest, DebugStatesAreForPlayerZeroWithTheSwitchesOn) {
  const std::string rows = "EVENT_DEBUGMENU_ON,STATE_ANY,STATE_DEBUGMENU,BUTTON_DOWN,,,ONE\n";
  Map(rows, 0);
  // Both players get the same row and press the same button with the switch on, so the player
  // number is the only thing that can make the results differ.
  Map(rows, 1);
  gEnableDebugMenu = true;
  Script("0 0 dev=core\n0 1 dev=core\n10 0 btn=1\n10 1 btn=1\n");
  int fired = 0;
  for (int f = 0; f < 15; ++f) {
    Frame();
    fired += Fired(EVENT_DEBUGMENU_ON, 1);
  }
  // The switch is global, so it is turned off before the checks. Left on, it would let a later
  // test enter the debug state, which the transition test expects not to happen.
  gEnableDebugMenu = false;
  EXPECT_EQ(C(0)->GetCurrentControllerState(), STATE_DEBUGMENU);
  EXPECT_EQ(C(1)->GetCurrentControllerState(), STATE_COMBAT);
  EXPECT_EQ(fired, 1) << "the event fires; only the state stays";
}

TEST_F(ControllerTest, TheStateStackRefusesItsSixtyFifthEntry) {
  // Starts at 1 because the stack already holds its first entry: 63 pushes make 64. Setting the
  // state that is already current still adds an entry.
  for (int i = 1; i < Controller::kStateStackSize; ++i) C()->SetCurrentControllerState(STATE_PAUSE);
  EXPECT_EQ(C()->GetStateDepth(), 64);
  EXPECT_TRUE(Printed().empty());
  // A refused push must leave both the depth and the top entry alone and must say so in the
  // printed text.
  C()->SetCurrentControllerState(STATE_FE);
  EXPECT_EQ(C()->GetStateDepth(), 64);
  EXPECT_EQ(C()->GetCurrentControllerState(), STATE_PAUSE);
  EXPECT_NE(Printed().find("state stack is full"), std::string::npos);
  // Seven pops more than the 63 entries that can go. The extra ones must do nothing, because the
  // first entry has to stay for a current state to exist.
  for (int i = 0; i < 70; ++i) C()->PopState();
  EXPECT_EQ(C()->GetStateDepth(), 1);
  EXPECT_EQ(C()->GetCurrentControllerState(), STATE_COMBAT);
}

TEST_F(ControllerTest, LoadingConvertsNamesAndRefusesWhatDoesNotFit) {
  // Columns in any order; unknown names give the none values.
  std::string text =
      "BUTTON,MOD2,MOD1,CONTROLLER_EVENT,CONTROLLER_STATE_TRANSITION,CONTROLLER_STATE,ACTION_EVENT\n"
      "TWO,~B,PLUS,BUTTON_TAP,STATE_RETURN,STATE_PA,EVENT_RCCARS_1\n"
      "twO,,,button_tap,STATE_NOPE,,EVENT_NOPE\n";
  // The return value is the number of rows added. The second row counts too, although none of its
  // names is known.
  ASSERT_EQ(C()->LoadActionMap(text.data(), int(text.size()), "a.csv"), 2);
  const ControllerActionRow& r = C()->GetActionRow(0);
  EXPECT_EQ(r.mAction, EVENT_RCCARS_1);
  EXPECT_EQ(r.mAction, 49);
  EXPECT_EQ(r.mState, STATE_PA);
  EXPECT_EQ(r.mTransition, STATE_RETURN);
  EXPECT_EQ(r.mEvent, BUTTON_TAP);
  // The index is the modifier column, 0 for MOD1 and 1 for MOD2. A plain name fills mRequired and
  // a ~ name fills mForbidden; the one not used stays 0, meaning no condition.
  EXPECT_EQ(r.mRequired[0], BTN_PLUS);
  EXPECT_EQ(r.mForbidden[1], BTN_B);
  EXPECT_EQ(r.mRequired[1], 0);
  EXPECT_EQ(r.mButton, BTN_TWO);
  // Names are matched with their case, so twO and button_tap are as unknown as EVENT_NOPE. The
  // empty state cell gives the same none value, 31, as the unknown transition.
  const ControllerActionRow& n = C()->GetActionRow(1);
  EXPECT_EQ(n.mAction, 190);
  EXPECT_EQ(n.mState, 31);
  EXPECT_EQ(n.mTransition, 31);
  EXPECT_EQ(n.mEvent, 9);
  EXPECT_EQ(n.mButton, 0);

  // A column the map doesn't have: nothing of the file is loaded.
  std::string odd = "ACTION_EVENT,CONTROLLER_STATE,BUTTON,COLOUR\nEVENT_PAUSE_ON,STATE_ANY,A,red\n";
  EXPECT_EQ(C()->LoadActionMap(odd.data(), int(odd.size()), "odd.csv"), 0);
  EXPECT_NE(Printed().find("odd.csv has an unknown column \"COLOUR\""), std::string::npos);

  // Rows append up to 512; the rest are left out with a message.
  std::string many = ControllerTest::kHeader;
  for (int i = 0; i < 520; ++i) many += "EVENT_PAUSE_ON,STATE_ANY,,BUTTON_DOWN,,,A\n";
  // The two rows of a.csv are still in the map, so 512 - 2 = 510 of the 520 fit. Had the row of
  // odd.csv slipped in, this would be 509.
  EXPECT_EQ(C()->LoadActionMap(many.data(), int(many.size()), "many.csv"), 510);
  EXPECT_EQ(C()->GetActionRowCount(), 512);
  EXPECT_NE(Printed().find("many.csv brings the action map past 512 rows"), std::string::npos);
  // No data at all counts as an empty file and adds nothing.
  EXPECT_EQ(C()->LoadActionMap(nullptr, 0, "none.csv"), 0);
}

TEST_F(ControllerTest, AnotherControlTypeStartsTheMapAndStackOver) {
  Map("EVENT_PAUSE_ON,STATE_ANY,,BUTTON_DOWN,,,A\n");
  // Puts a second entry on the stack, so that the checks below can tell a cleared stack from an
  // untouched one.
  C()->SetCurrentControllerState(STATE_PA);
  C()->ReInitialize(CONTROL_TYPE_RCCARS);  // no file layer: the new map is empty
  EXPECT_EQ(C()->GetActionRowCount(), 0);
  EXPECT_EQ(C()->GetStateDepth(), 1);
  EXPECT_EQ(C()->GetCurrentControllerState(), STATE_COMBAT);
  // The player number belongs to the controller, not to the map, so it must survive the restart.
  EXPECT_EQ(C()->GetPlayer(), 0);
}

TEST_F(ControllerTest, ANotConnectedRemoteGivesNoInputAndKeepsItsTimers) {
  Map(kARows);
  // A held from step 10; the remote drops at 20 and comes back at 40, A still held.
  Script("0 0 dev=core\n10 0 btn=A\n20 0 dev=none\n40 0 dev=core\n");
  int down = 0, pressedWhileGone = 0;
  for (int f = 0; f < 60; ++f) {
    Frame();
    down += Fired(EVENT_PLAYER_FACEDIRECTION);
    // Starts five frames after the drop at step 20, which gives the loss time to reach the
    // controller, and ends before the remote is back at 40.
    if (f >= 25 && f < 40) {
      pressedWhileGone += Fired(EVENT_ENTER_MINIGAME);
      EXPECT_EQ(C()->mHeldButtons, 0);
      EXPECT_FALSE(RemoteConnected(0));
    }
  }
  EXPECT_EQ(pressedWhileGone, 0);
  EXPECT_TRUE(RemoteConnected(0));
  // mHeldButtons is a mask with one bit for each button index. A is held again after the reconnect
  // even though no new press was reported.
  EXPECT_EQ(C()->mHeldButtons, 1 << BTN_A);
  EXPECT_EQ(down, 1) << "the button was down before the drop, so coming back is no new press";
}

TEST_F(ControllerTest, OnlyRemotesInNoPlayersUseAreDisconnected) {
  requirementtest::FakeRequirementChecks checks;
  Script("0 0 dev=core\n0 1 dev=core\n0 2 dev=core\n");
  // The remotes need a few frames to connect before there is anything to drop. The same wait after
  // the call lets the disconnection go through.
  for (int f = 0; f < 5; ++f) Frame();
  // Marks channel 1 as in use by a player. Channel 2 is left unmarked, so the two differ in
  // nothing else.
  checks.mRegistered[1] = true;
  Controller::DisconnectAllUnusedRemotes();
  for (int f = 0; f < 5; ++f) Frame();
  // Channel 0 is never dropped; 1 is in use; 2 is not, so it goes.
  EXPECT_TRUE(RemoteConnected(0));
  EXPECT_TRUE(RemoteConnected(1));
  EXPECT_FALSE(RemoteConnected(2));
}

TEST_F(ControllerTest, StickDirectionPadAndFilterScales) {
  // The stick's centre is 128. With the dead zone, the first 50 units of offset give 0 and the
  // next 58 run up to 1: 200 is 72 off centre, so (72 - 50) / 58 = 22 / 58, 236 is exactly 1, and
  // 255 is held there. Without it the offset is simply divided by 128, so 255 gives 127 / 128 and
  // stays just short of 1.
  struct Scale {
    unsigned char v;
    float dead, plain;
  } scales[] = {
      {128, 0.0f, 0.0f}, {178, 0.0f, 50.0f / 128}, {200, 22.0f / 58, 72.0f / 128},
      {236, 1.0f, 108.0f / 128}, {255, 1.0f, 127.0f / 128}, {0, -1.0f, -1.0f}, {70, -8.0f / 58, -58.0f / 128},
  };
  for (const Scale& s : scales) {
    EXPECT_FLOAT_EQ(Controller::GetControllerAnalogScale(s.v), s.dead) << int(s.v);
    EXPECT_FLOAT_EQ(Controller::GetControllerAnalogScaleNoDeadZone(s.v), s.plain) << int(s.v);
  }
  // Screen directions: up is -y and down is +y. In the last case left wins over right, and the
  // diagonal is scaled to length 1, hence 0.707107 on each axis.
  struct Dir {
    unsigned mask;
    float x, y;
  } dirs[] = {
      {0, 0, 0}, {1u << BTN_RIGHT, 1, 0}, {1u << BTN_UP, 0, -1},
      {(1u << BTN_LEFT) | (1u << BTN_RIGHT) | (1u << BTN_DOWN), -0.707107f, 0.707107f},
  };
  for (const Dir& d : dirs) {
    const Controller::Point p = Controller::GetControllerDPadDirectionScale(static_cast<unsigned short>(d.mask));
    EXPECT_FLOAT_EQ(p.x, d.x) << d.mask;
    EXPECT_FLOAT_EQ(p.y, d.y) << d.mask;
  }
  // Six samples, truncated mean: 0 0 0 0 0 7 -> 1; then 7 7 7 7 7 -5 -> 5.
  int v = 0;
  // Five zeros and then the 7 replace all six samples, so whatever the filter held before has no
  // influence. The mean is 7 / 6, cut to 1.
  for (int i = 0; i < 5; ++i) C()->GetFilteredValue(AXIS_NUNCHUK_Y, 0);
  EXPECT_EQ(C()->GetFilteredValue(AXIS_NUNCHUK_Y, 7), 1);
  for (int i = 0; i < 5; ++i) v = C()->GetFilteredValue(AXIS_NUNCHUK_Y, 7);
  EXPECT_EQ(v, 7);
  // The -5 pushes out the oldest 7, leaving (5 * 7 - 5) / 6 = 5.
  EXPECT_EQ(C()->GetFilteredValue(AXIS_NUNCHUK_Y, -5), 5);
  // A remote alone: the stick rests at the centre.
  Script("0 0 dev=core\n");
  for (int f = 0; f < 5; ++f) Frame();
  EXPECT_EQ(C()->mStick[0], 128);
  EXPECT_EQ(C()->mStick[1], 128);
}

// Every action map the game loads is on the test disc, and each holds the
// actions the game reads for its control type.
TEST_F(ControllerTest, TheTestDiscHoldsEveryActionMapWithTheActionsTheGameReads) {
  struct Want {
    ControlType type;
    std::vector<const char*> actions;
  } wants[] = {
      {CONTROL_TYPE_WORLD,
       {"EVENT_PLAYER_MOVE", "EVENT_PLAYER_FACEDIRECTION", "EVENT_PLAYER_JUMP", "EVENT_PLAYER_MOVE_FORWARD",
        "EVENT_PLAYER_MOVE_BACKWARD", "EVENT_PLAYER_MOVE_LEFT", "EVENT_PLAYER_MOVE_RIGHT",
        "EVENT_CONVERSATION_START", "EVENT_CAMERA_REORIENT", "EVENT_CAMERA_RESET", "EVENT_CAMERA_ZOOMIN",
        "EVENT_CAMERA_ZOOMOUT", "EVENT_CAMERA_MOVE", "EVENT_PAUSE_ON", "EVENT_REPORTCARD",
        "EVENT_SELECTKID_SELECT", "EVENT_SELECTKID_CANCEL", "EVENT_FREECAM_ON", "EVENT_FREECAM_OFF",
        "EVENT_DEBUGMENU_ON", "EVENT_DEBUGMENU_OFF", "EVENT_DEBUGMENU_UP", "EVENT_DEBUGMENU_DOWN",
        "EVENT_DEBUGMENU_LEFT", "EVENT_DEBUGMENU_RIGHT", "EVENT_DEBUGMENU_BACK", "EVENT_DEBUGMENU_ACCEPT",
        "EVENT_DEBUGMENU_LEFTREPEAT", "EVENT_DEBUGMENU_RIGHTREPEAT"}},
      {CONTROL_TYPE_21, {"EVENT_PAUSE_ON"}},
      {CONTROL_TYPE_BUGHUNT, {"EVENT_PAUSE_ON"}},
      {CONTROL_TYPE_DARTSHOOTOUT,
       {"EVENT_DARTSHOOTOUT_FIRE", "EVENT_DARTSHOOTOUT_FIREPRESSED", "EVENT_DARTSHOOTOUT_DISABLE_BULLETTIME",
        "EVENT_DARTSHOOTOUT_ENABLE_BULLETTIME", "EVENT_DARTSHOOTOUT_CHARGE_MEGASHOT",
        "EVENT_DARTSHOOTOUT_ENABLE_SHIELD", "EVENT_PAUSE_ON"}},
      {CONTROL_TYPE_DODGEBALL,
       {"EVENT_DODGEBALL_MODIFIERA", "EVENT_DODGEBALL_BUTTONA", "EVENT_DODGEBALL_BUTTONB",
        "EVENT_DODGEBALL_TARGETDOWN", "EVENT_DODGEBALL_TARGETLEFT", "EVENT_DODGEBALL_TARGETRIGHT",
        "EVENT_DODGEBALL_GETREADY", "EVENT_DODGEBALL_MOVE", "EVENT_DODGEBALL_DPADMOVE", "EVENT_PAUSE_ON"}},
      {CONTROL_TYPE_DRIBBLING, {"EVENT_PAUSE_ON"}},
      {CONTROL_TYPE_FOOTIE,
       {"EVENT_FOOTIE_BUTTONA", "EVENT_FOOTIE_BUTTONB", "EVENT_FOOTIE_MODIFIERA", "EVENT_FOOTIE_MODIFIERB",
        "EVENT_FOOTIE_SWAP", "EVENT_PAUSE_ON"}},
      {CONTROL_TYPE_PAPERAIRPLANES, {"EVENT_PA_RESPAWN", "EVENT_PA_DASH", "EVENT_PAUSE_ON"}},
      {CONTROL_TYPE_QUICKDRAW, {"EVENT_PAUSE_ON"}},
      {CONTROL_TYPE_RCCARS,
       {"EVENT_RCCARS_A", "EVENT_RCCARS_A_DOUBLEDOWN", "EVENT_RCCARS_A_PRESSED", "EVENT_RCCARS_B",
        "EVENT_RCCARS_1", "EVENT_PAUSE_ON"}},
      {CONTROL_TYPE_TEMPLATE, {"EVENT_PAUSE_ON"}},
      {CONTROL_TYPE_TETHERBALL, {"EVENT_TETHERBALL_POWER_A", "EVENT_TETHERBALL_POWER_B", "EVENT_PAUSE_ON"}},
      {CONTROL_TYPE_WALLBALL, {"EVENT_WALLBALL_MODIFIERA", "EVENT_WALLBALL_MODIFIERB", "EVENT_PAUSE_ON"}},
      {CONTROL_TYPE_FREETHROW,
       {"EVENT_FREETHROW_A", "EVENT_FREETHROW_B", "EVENT_FREETHROW_MOD_A", "EVENT_FREETHROW_MOD_B",
        "EVENT_PAUSE_ON"}},
  };
  // One entry for each control type, so a newly added type fails here until its actions are
  // listed.
  ASSERT_EQ(std::size(wants), size_t(NUM_CONTROL_TYPES));
  for (const Want& w : wants) {
    const std::string file = ControlTypeFile(w.type);
    std::ifstream in(std::string(BRISKO_SOURCE_DIR) + "/tests/disc/boot/" + file);
    ASSERT_TRUE(in) << file;
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    // Empties the map, so that rows 0 to rows - 1 are exactly those of this file. Without it the
    // maps would pile up and the indices below would point into an earlier one.
    C()->ReInitialize(CONTROL_TYPE_WORLD);
    Printed().clear();
    const int rows = C()->LoadActionMap(text.data(), int(text.size()), file.c_str());
    ASSERT_GT(rows, 0) << file;
    // An unknown name doesn't stop the load; it turns into a none value. A misspelt cell in a map
    // would therefore go unnoticed without these checks.
    for (int i = 0; i < rows; ++i) {
      const ControllerActionRow& r = C()->GetActionRow(i);
      EXPECT_NE(r.mAction, EVENT_NONE) << file << " row " << i;
      EXPECT_NE(r.mState, STATE_NONE) << file << " row " << i;
      EXPECT_NE(r.mEvent, BUTTON_EVENT_NONE) << file << " row " << i;
    }
    for (const char* a : w.actions) {
      bool found = false;
      // Searches by action alone, so a row for any state, event or button will do.
      for (int i = 0; i < rows; ++i) found |= C()->GetActionRow(i).mAction == ActionEventFromName(a);
      EXPECT_TRUE(found) << file << " lacks " << a;
    }
    // Catches what the loader reports in text, such as rows past the limit. The text was cleared
    // before the load, so it belongs to this file.
    EXPECT_TRUE(Printed().empty()) << Printed();
  }
}

}  // namespace
