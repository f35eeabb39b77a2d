// A conversation from the world: the player's kid walks up to the disc's
// talker, A is pressed on a scripted remote, the talker's first-meeting root
// offers its three responses, and "Yes" ends the talk and starts the
// talker's minigame through the world manager.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "engine/cameras/cameramanager.h"
#include "engine/cameras/framecamera.h"
#include "core/GameState.h"
#include "core/profile.h"
#include "input/controller.h"
#include "input/gestures/zemba.h"
#include "input/pad.h"
#include "sdk/host/input/hostinput.h"
#include "sdk/host/input/inputscript.h"
#include "sdk/host/options/options.h"
#include "sdk/os/clock.h"
#include "sdk/os/os.h"
#include "sdk/pad/pad.h"
#include "sdk/wpad/wpad.h"
#include "tests/world/ai_fixture.h"
#include "tools/gesture/hostplatform.h"
#include "ui/frontend/FEManager.h"
#include "world/accessibilitymanager.h"
#include "world/ai/worldaientities.h"
#include "world/conversation/conversationmanager.h"

namespace {

#ifdef BRISKO_TEST_DISC_DIR
// Adds to the AI world what a talk needs from outside it: a virtual clock, scripted pads, a
// controller with one mapped action, a profile and the disc's conversation archive. A test places
// its kids, may load an input script, and then either calls Step to let a button press travel
// through the controller to the kids, or starts the talk directly on the talker.
class AIConversationTest : public aitest::AIWorldTest {
 protected:
  std::string Database() const override {
    return aitest::DiscSource("db/profile.txt") + aitest::DiscSource("db/world_ai.txt");
  }
  void SetUp() override {
    AIWorldTest::SetUp();
    // The base fixture sets only the current world; here the world manager's walkable world is the
    // same object, and TearDown clears the pointer again.
    world_.mBriskoWorld = &walkable_;
    FEManager::Init();
    // With a virtual clock the run does not depend on how fast the machine is; Step moves time on
    // by one retrace.
    OSHostSetClock(OSHostClock::Virtual);
    OSHostSetMainThread();
    HostOptions options = HostDefaultOptions();
    options.headless = true;
    HostSetOptions(options);
    // The host input layers are global, so they are reset before the pads are initialised, and
    // again in TearDown, to keep one test's buttons out of the next.
    HostInputReset();
    WPADHostReset();
    PADHostReset();
    PAD_hostreset();
    PADInit();
    PAD_init();
    Vorn::Zemba::Initialize(&platform_);
    Controller::Create(CONTROL_TYPE_WORLD);
    // The single row turns A going down in STATE_COMBAT into the start of a conversation. There is
    // no row for STATE_CONVERSATION, so A raises nothing through this map while a talk or a pop-up
    // is open.
    std::string map =
        "ACTION_EVENT,CONTROLLER_STATE,CONTROLLER_STATE_TRANSITION,CONTROLLER_EVENT,MOD1,MOD2,BUTTON\n"
        "EVENT_CONVERSATION_START,STATE_COMBAT,,BUTTON_DOWN,~ONE,,A\n";
    // The result counts the mappings loaded, one here; the heading row is not among them.
    ASSERT_EQ(Controller::Get(0)->LoadActionMap(map.data(), static_cast<int>(map.size()), "test.csv"), 1);
    ASSERT_TRUE(CharacterProfile::Create());
    GameState::InstallHooks();
    CharacterProfile::mInstance->StartNewProfile(0, false);
    std::ifstream in(BRISKO_TEST_DISC_DIR "/data/conversation/conversation.viv", std::ios::binary);
    ASSERT_TRUE(in);
    // The parentheses around the first iterator are needed: without them the line would declare a
    // function instead of a vector.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // kid_tether, kid_hello, ai_talker, the walk's walk_talker and the game kids'.
    ASSERT_EQ(ConversationManager::Get()->LoadConversationArchive(ToPool(bytes), static_cast<int>(bytes.size())), 10);
  }
  // The characters go first, while the conversation manager, controller and profile they may refer
  // to still exist. The base TearDown uninitialises the characters a second time, so that call has
  // to stand being repeated.
  void TearDown() override {
    characters_.UnInitialize();
    ConversationManager::Destroy();
    GameState::UninstallHooks();
    CharacterProfile::Destroy();
    Controller::Destroy();
    Vorn::Zemba::Shutdown();
    PAD_hostreset();
    HostInputReset();
    WPADHostReset();
    PADHostReset();
    FEManager::Shutdown();
    world_.mBriskoWorld = nullptr;
    AIWorldTest::TearDown();
  }
  void Script(const std::string& text) {
    int line = 0;
    std::string error;
    ASSERT_TRUE(script_.Parse(text, &line, &error)) << "line " << line << ": " << error;
    // The input source is a pointer to a fixture member, so the script lives as long as the steps
    // that play it.
    HostInputSetSource(&script_);
  }
  // The order carries a press through in one step: the retrace brings the script's next input
  // frame, the controller turns it into an event, and the AI and the kids then run with the
  // result.
  void Step() {
    OSHostAdvanceRetrace();
    Controller::Update(16);
    Frame(16);
  }

  HostZembaPlatform platform_;
  HostInputScript script_;
};

TEST_F(AIConversationTest, WalkUpPressAAndTheMinigameResponseReachesTheWorldManager) {
  Character* talker = SpawnKid("ai_kid_talker", 10, 10);
  ASSERT_NE(talker, nullptr);
  ASSERT_TRUE(talker->mState.HasConversation());
  GiveBrain<MetaWorldStaticAIEntity>(talker);
  // The player's kid walks up to 1.5 m in front of the talker on its own
  // brain, then the player takes it over.
  Character* kid = SpawnKid("ai_kid_walker", 10, 16);
  auto* walk = GiveBrain<SimpleMovementAIEntity>(kid);
  const hmVector3 spot(10, 0, 11.5f);
  // A null heading makes this a bare position, so the walk ends wherever the kid is facing.
  const hmTagPoint there(&spot, nullptr);
  bool arrived = false;
  walk->SetDestination(&there, [](void* d) { *static_cast<bool*>(d) = true; }, &arrived);
  // The walk is 4.5 m and 300 frames of 16 ms are 4.8 s, so any speed from about 1 m/s arrives in
  // time. The limit keeps a kid that never arrives from hanging the test.
  for (int f = 0; f < 300 && !arrived; ++f) Frame(16);
  ASSERT_TRUE(arrived);
  characters_.SetPlayerCharacter(kid, 0);
  ASSERT_EQ(gWorld->GetPlayerCharacter(0), kid);

  Script("0 0 dev=core\n10 0 btn=A\n14 0 btn=-\n");
  // A goes down at frame 10 of the script, which leaves about ten steps for the talk to begin
  // before the loop gives up.
  for (int f = 0; f < 20 && ConversationManager::Get()->GetSpeaker() == nullptr; ++f) Step();
  ConversationManager* m = ConversationManager::Get();
  ASSERT_EQ(m->GetSpeaker(), talker) << "A near the talker starts its conversation";
  EXPECT_TRUE(kid->mState.IsInConversation());
  EXPECT_TRUE(talker->mState.IsInConversation());
  EXPECT_EQ(Controller::Get(0)->GetCurrentControllerState(), STATE_CONVERSATION);
  EXPECT_STREQ(FEManager::GetInstance()->GetOverlay(), "Conversation");
  EXPECT_STREQ(m->GetSpeakerNameId(), "NAME_AI_TALKER");
  // A first meeting: root 1 with "Yes", "No" and "DONE".
  ASSERT_EQ(m->GetNumResponses(), 3);
  char16_t text[16];
  const char16_t* expected[] = {u"Yes", u"No", u"DONE"};
  for (int i = 0; i < 3; ++i) {
    m->GetResponse(i, text, 16);
    EXPECT_EQ(std::u16string(text), expected[i]) << i;
  }
  m->GetResponse(3, text, 16);
  // The buffer still held "DONE" from the loop, so the zero shows that GetResponse writes an empty
  // string for an index past the end.
  EXPECT_EQ(text[0], 0) << "past the responses";
  EXPECT_TRUE(m->ProcessPlayerResponse(7)) << "a choice past the responses does nothing";

  // The result tells whether the talk goes on: true for the ignored choice 7 above, false here
  // because "Yes" ends it.
  EXPECT_FALSE(m->ProcessPlayerResponse(0));
  EXPECT_TRUE(world_.mMinigamePending) << "the minigame response reached the world manager";
  EXPECT_EQ(WorldMan::GetMinigameType(world_.mPendingCode), 2) << "the talker's tetherball game";
  EXPECT_EQ(world_.mPendingDare, Enums::DARE_NONE);
  EXPECT_EQ(m->GetSpeaker(), nullptr);
  EXPECT_FALSE(kid->mState.IsInConversation());
  EXPECT_FALSE(talker->mState.IsInConversation());
  EXPECT_EQ(FEManager::GetInstance()->GetOverlay()[0], '\0');
  EXPECT_EQ(Controller::Get(0)->GetCurrentControllerState(), STATE_COMBAT);
}

TEST_F(AIConversationTest, AHelpPopUpWaitingToOpenTakesTheAAndTheTalkWaitsForItsClose) {
  Character* talker = SpawnKid("ai_kid_talker", 10, 10);
  ASSERT_NE(talker, nullptr);
  GiveBrain<MetaWorldStaticAIEntity>(talker);
  Character* kid = SpawnKid("ai_kid_walker", 10, 11.5f, true);
  ASSERT_EQ(gWorld->GetPlayerCharacter(0), kid);
  ASSERT_NE(AccessibilityManager::Create(), nullptr);
  // A first-time hint asked for as a talk ends opens 25 updates later; an A in
  // between must not start a talk that the pop-up then opens over.
  AccessibilityManager::mInstance->ShowPopup(Enums::ACCESSIBILITY_FIRST_HIGH_FIVE, 25);
  // The first A falls inside the wait for the pop-up, the second at frame 40 comes after it has
  // been closed.
  Script("0 0 dev=core\n10 0 btn=A\n14 0 btn=-\n40 0 btn=A\n44 0 btn=-\n");
  for (int f = 0; f < 20; ++f) Step();
  EXPECT_EQ(ConversationManager::Get()->GetSpeaker(), nullptr) << "no talk while the pop-up waits";
  EXPECT_FALSE(kid->mState.IsInConversation());
  // Step runs the controller, the AI and the kids but not the world's own update, which counts the
  // delay down, so the pop-up is opened by hand.
  AccessibilityManager::mInstance->OpenPopup();
  EXPECT_EQ(Controller::Get(0)->GetCurrentControllerState(), STATE_CONVERSATION);
  AccessibilityManager::mInstance->PopupClosed();
  EXPECT_EQ(Controller::Get(0)->GetCurrentControllerState(), STATE_COMBAT);
  // Twenty steps have gone by, so thirty more reach frame 50 and take in the second press.
  for (int f = 0; f < 30 && ConversationManager::Get()->GetSpeaker() == nullptr; ++f) Step();
  EXPECT_EQ(ConversationManager::Get()->GetSpeaker(), talker) << "the next A after the close talks";
  AccessibilityManager::Destroy();
}

TEST_F(AIConversationTest, ARootPastTheConversationStartsNothingAndReleasesBothKids) {
  Character* talker = SpawnKid("ai_kid_talker", 10, 10);
  Character* kid = SpawnKid("ai_kid_walker", 10, 11.5f, true);
  ASSERT_EQ(gWorld->GetPlayerCharacter(0), kid);
  talker->StartConversation(5);
  // Both kids must be let go as well, since a kid left marked as in conversation would count as
  // talking although nobody is.
  EXPECT_EQ(ConversationManager::Get()->GetSpeaker(), nullptr);
  EXPECT_FALSE(kid->mState.IsInConversation());
  EXPECT_FALSE(talker->mState.IsInConversation());
  EXPECT_NE(attribtest::Printed().find("has no root 5"), std::string::npos);
  // Root 1 starts; "No" leads to the dialog, whose one response says goodbye.
  talker->StartConversation(1);
  ConversationManager* m = ConversationManager::Get();
  ASSERT_EQ(m->GetSpeaker(), talker);
  // "No" is answered with a further dialog, so the talk continues and the response list is now
  // that dialog's single entry.
  EXPECT_TRUE(m->ProcessPlayerResponse(1));
  ASSERT_EQ(m->GetNumResponses(), 1);
  EXPECT_FALSE(m->ProcessPlayerResponse(0));
  EXPECT_EQ(m->GetSpeaker(), nullptr);
  EXPECT_FALSE(world_.mMinigamePending);
}
TEST_F(AIConversationTest, TheFrameCameraFramesBothKidsAndTheOverlayOpensWhenItArrives) {
  // Without a camera manager, as in the first test, the overlay opens together with the talk. With
  // one it has to wait for the camera.
  ASSERT_NE(CameraManager::Create(), nullptr);
  CameraManager::Get()->Initialize(CAMERA_HINGE, 0);
  Character* talker = SpawnKid("ai_kid_talker", 10, 10);
  Character* kid = SpawnKid("ai_kid_walker", 10, 11.5f, true);
  ASSERT_EQ(gWorld->GetPlayerCharacter(0), kid);
  talker->mState.mHeight = 1.5f;
  kid->mState.mHeight = 1.3f;
  talker->StartConversation(1);
  ASSERT_EQ(ConversationManager::Get()->GetSpeaker(), talker);
  EXPECT_EQ(CameraManager::Get()->GetCameraType(0), CAMERA_FRAME);
  EXPECT_EQ(FEManager::GetInstance()->GetOverlay()[0], '\0') << "not before the camera has arrived";
  // 750 ms of transition.
  for (int t = 0; t < 700; t += 100) CameraManager::Get()->Update(100);
  // Seven updates of 100 ms make 700, still 50 short of the transition; the eighth brings it to
  // 800 and the overlay opens.
  EXPECT_EQ(FEManager::GetInstance()->GetOverlay()[0], '\0');
  CameraManager::Get()->Update(100);
  EXPECT_STREQ(FEManager::GetInstance()->GetOverlay(), "Conversation");
  // It frames the kids' middles, (0.75 + 0.65) / 2 = 0.7 above the ground
  // between them at z 10.75, from 1.1 above that and 2.9 away.
  const FrameCamera* frame = CameraManager::Get()->GetFrameCamera(0);
  ASSERT_NE(frame, nullptr);
  EXPECT_NEAR(frame->GetTarget(false).y, 0.7f, 1e-4f);
  EXPECT_NEAR(frame->GetTarget(false).z, 10.75f, 1e-4f);
  // The height is the target's 0.7 plus 1.1. The z of 10.75 above is the middle between the kids
  // at 10 and 11.5.
  EXPECT_NEAR(frame->GetPos(false).y, 1.8f, 1e-4f);
  EXPECT_FALSE(ConversationManager::Get()->ProcessPlayerResponse(2)) << "DONE: goodbye";
  EXPECT_EQ(CameraManager::Get()->GetCameraType(0), CAMERA_HINGE) << "back behind the player";
  // TearDown does not do this. A camera manager left behind would delay the overlay in a test that
  // expects it at once.
  CameraManager::Destroy();
}
#endif

}  // namespace
