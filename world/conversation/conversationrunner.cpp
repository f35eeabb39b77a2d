// The running conversation of the conversation manager: its start, texts,
// responses and ends.
#include <cstring>

#include "audio/game/Audio.h"
#include "core/db.h"
#include "core/profile.h"
#include "engine/animstate/animationstate.h"
#include "engine/cameras/cameramanager.h"
#include "engine/cameras/framecamera.h"
#include "foundation/math/mat4math.h"
#include "foundation/system/printstr.h"
#include "input/controller.h"
#include "world/WorldManager.h"
#include "world/character.h"
#include "world/conversation/conversationmanager.h"
#include "world/worldhud.h"

namespace {

using AS = AnimationStateGraph;
// Root indexes that the branch actions jump to. SetRoot checks them against the record, since a
// conversation may have fewer roots.
constexpr int kGauntletRoot = 11;
constexpr int kGauntletReadyRoot = 12;
constexpr int kGauntletAfterFinalRoot = 13;
constexpr int kBranch16Root = 16;

Character* Player() { return gWorld != nullptr ? gWorld->GetPlayerCharacter(0) : nullptr; }

void SwitchAnimation(Character* c, AS::AnimStates state) {
  // A kid whose animation is not ready yet is skipped; the request is not kept for later.
  if (c != nullptr && c->mAnimationReady && c->mAnimation != nullptr) c->mAnimation->SetNextAnimState(state, false, 0);
}

// Viewport 0 to a camera of the type, blending from the view it showed.
Camera* SwitchCamera(CameraType type, int ms) {
  CameraManager* cameras = CameraManager::Get();
  if (cameras == nullptr) return nullptr;
  Camera* before = cameras->GetCamera(0);
  CameraViewInfo view;
  const bool haveView = before != nullptr;
  // The view is read before ReInitialize replaces the camera; afterwards only this copy is used as
  // the start of the blend.
  if (haveView) view = before->GetCameraViewInfo(true);
  cameras->ReInitialize(type, 0);
  Camera* after = cameras->GetCamera(0);
  if (after != nullptr && haveView) after->StartCameraSysTransition(view, ms, false);
  return after;
}

}  // namespace

// Pools are cached by character slot, and the stored GUID tells whether the slot still belongs to
// the same kid. A new kid in an old slot gets a fresh pool filled from its own conversation names.
// Null means the kid does not talk, its slot is out of range or no pool is free.
ConversationPool* ConversationManager::GetCharacterPool(Character* kid) {
  if (kid == nullptr || !kid->mState.HasConversation()) return nullptr;
  const int slot = kid->GetID().GetSlot();
  if (slot >= kSlots) return nullptr;
  if (mKidPools[slot] != nullptr && mKidPoolOwners[slot] == kid->GetID()) return mKidPools[slot];
  // The slot's earlier kid is gone: its pool goes with it.
  FreePool(mKidPools[slot]);
  // Asked for after the old pool is freed, so that slot can be reused even when the table was
  // full. With addSelf false, the pool holds only the kid's conversations and not its own name.
  ConversationPool* pool = GetPool(kid->mState.mConversationPool.c_str(), false);
  if (pool != nullptr)
    for (int i = 0; i < kid->mState.mNumConversations; ++i)
      pool->AddConversation(GenerateConversationId(kid->mState.mConversations[i].c_str()));
  // A null pool is stored too; the test above then fails, so the next call tries again.
  mKidPools[slot] = pool;
  mKidPoolOwners[slot] = kid->GetID();
  return pool;
}

// Picks the conversation, checks it and the root, and only then changes the running state, the
// controls and the camera. Refusals return before mSpeaker is set, which is how
// CharacterConversation::StartConversation learns that nothing started and puts both kids back.
void ConversationManager::BeginConversation(ConversationPool* pool, hmVector3 playerPos, hmVector3 npcPos,
                                            Character* speaker, const char* nameId,
                                            unsigned long long minigameKey, ConversationBranchType branch) {
  if (pool == nullptr) return;
  mCurrentPool = pool;
  mMinigameKey = minigameKey;
  int index = 0;
  // A sticker kid has one conversation per area, so the area number is the index into its pool:
  // area 2 takes the third id. Other kids use the first.
  if (speaker != nullptr && speaker->mState.mStickerKid && gWorld != nullptr)
    index = static_cast<int>(gWorld->GetCurrentAreaAbstract());
  // The area may lie outside the pool, and an id of 0 means no conversation.
  if (index < 0 || index >= pool->mCount || pool->GetConversation(index) == 0) return;
  Conversation* c = FindConversation(pool->GetConversation(index));
  if (c == nullptr) return;
  if (branch < 0 || branch >= c->mNumRoots) {
    PRINT_string("ConversationManager: \"%s\" has no root %d\n", c->mName, branch);
    return;
  }
  mCurrent = c;
  mNode = &c->mRoots[branch];
  mSpeaker = speaker;
  // ExitConversation matches this with PopState.
  if (Controller* c0 = Controller::Get(0)) c0->SetCurrentControllerState(STATE_CONVERSATION);
  SwitchAnimation(Player(), AS::ANIM_IDLE);
  // strncpy leaves a name of 35 or more characters without a terminator, so the last element is
  // set by hand.
  std::strncpy(mNameId, nameId != nullptr ? nameId : "", kMaxNameId - 1);
  mNameId[kMaxNameId - 1] = '\0';
  WorldHud::Get().SetConversationSpeaker(mNameId);
  Camera* camera = SwitchCamera(CAMERA_FRAME, kFrameCameraTransitionMs);
  // Fetched after the switch, so this is the camera just set up. The screen waits for its
  // callback, which gets this manager as its argument.
  if (auto* frame = CameraManager::Get() != nullptr ? CameraManager::Get()->GetFrameCamera(0) : nullptr) {
    frame->SetFramePoints(playerPos, npcPos);
    frame->SetTransitionDoneCallback(&CameraFinishedTransitionCallback, this);
  } else if (camera == nullptr) {
    // Without cameras there is no transition to wait for.
    ShowScreen();
  }
}

void ConversationManager::CameraFinishedTransitionCallback(void* manager) {
  if (manager != nullptr) static_cast<ConversationManager*>(manager)->ShowScreen();
}

void ConversationManager::ShowScreen() {
  WorldHud& hud = WorldHud::Get();
  hud.KeepInterfaceRunning();
  hud.OpenVizoOverlay("Conversation");
  Audio::Instance()->PlaySFX(AUDIOKRENTFEHUDSFX(kOpenSound), 0, 100);
}

bool ConversationManager::PlayerInConversation() const {
  const Character* p = Player();
  return p != nullptr && p->mState.IsInConversation();
}

// More than a getter: each call also starts a talk animation and the line's speech, so call it
// once per line shown.
void ConversationManager::GetText(char16_t* buffer, int length) {
  // Cleared first so that the early returns leave an empty text and not old contents.
  if (buffer != nullptr && length > 0) buffer[0] = 0;
  if (!PlayerInConversation() || mNode == nullptr) return;
  if (buffer != nullptr) mNode->GetText(buffer, length);
  if (Character* s = mSpeaker) {
    AS::AnimStates talk;
    // The first match wins: a sticker king idle comes before the boss idles, and those before a
    // prop. Only the prop and plain cases choose between two animations at random.
    if (s->mState.mHasStickerKingIdle) {
      talk = AS::ANIM_CONV_SK;
    } else if (s->mState.mStaticAnim == AS::ANIM_PA_BOSS_IDLE) {
      talk = AS::ANIM_CONV_PA;
    } else if (s->mState.mStaticAnim == AS::ANIM_DS_BOSSWORLDIDLE || s->mState.mStaticAnim == AS::ANIM_RC_BOSS_IDLE) {
      talk = AS::ANIM_CONV_DART;
    } else if (s->HasProp()) {
      talk = hmRandRange(0, 1) == 0 ? AS::ANIM_CONV_PROP_01 : AS::ANIM_CONV_PROP_02;
    } else {
      talk = hmRandRange(0, 1) == 0 ? AS::ANIM_CONV_01 : AS::ANIM_CONV_02;
    }
    SwitchAnimation(s, talk);
    // mValue exists only on roots and dialog lines, so the node's type is checked before it is
    // read.
    if (const auto* line = dynamic_cast<const ConversationBranchNode*>(mNode))
      Audio::Instance()->PlaySpeech(AUDIOSPEECHGENDERTYPE(s->mState.mGender), s->mState.mPersonality, line->mValue);
  }
}

int ConversationManager::GetNumResponses() const {
  if (!PlayerInConversation() || mNode == nullptr) return 0;
  return mNode->GetNumChild();
}

void ConversationManager::GetResponse(int i, char16_t* buffer, int length) {
  if (buffer != nullptr && length > 0) buffer[0] = 0;
  if (!PlayerInConversation() || mNode == nullptr || mCurrent == nullptr || buffer == nullptr) return;
  if (i < 0 || i >= mNode->GetNumChild()) return;
  // Two steps: choice i gives the child index, and that gives the entry in mResponses. The
  // record's loader does not check the index against the response count, so it is checked here and
  // in ProcessPlayerResponse.
  const int r = mNode->GetChildId(i);
  if (r >= 0 && r < mCurrent->mNumResponses) mCurrent->mResponses[r].GetText(buffer, length);
}

void ConversationManager::DoNextText() {
  if (Character* s = mSpeaker)
    Audio::Instance()->PlaySpeech(AUDIOSPEECHGENDERTYPE(s->mState.mGender), s->mState.mPersonality, 4);
}

void ConversationManager::SetRoot(int i) {
  if (mCurrent != nullptr && i >= 0 && i < mCurrent->mNumRoots) {
    mNode = &mCurrent->mRoots[i];
    return;
  }
  PRINT_string("ConversationManager: no root %d to branch to\n", i);
  // Without a node there are no responses, and ProcessPlayerResponse changes nothing, but the talk
  // is not ended; that still takes ExitConversation.
  mNode = nullptr;
}

// Follows one choice: the minigame, dare and exit actions end the talk and return false, and the
// rest move mNode and return true. A choice that leads to no response also returns true and leaves
// the node as it was.
bool ConversationManager::ProcessPlayerResponse(int choice) {
  if (mNode == nullptr || mCurrent == nullptr) return true;
  if (choice < 0 || choice >= mNode->GetNumChild()) return true;
  const int r = mNode->GetChildId(choice);
  if (r < 0 || r >= mCurrent->mNumResponses) return true;
  const ConversationResponse& response = mCurrent->mResponses[r];
  const int action = response.mAction;
  switch (action) {
    case RESPONSE_START_MINIGAME:
    case RESPONSE_START_DARE1:
    case RESPONSE_START_DARE2:
    case RESPONSE_START_DARE3: {
      // The speaker's place was saved when the talk began; the player's is saved only now, before
      // the minigame.
      if (Character* p = Player()) p->SaveConversationPositionAndRotation();
      // Copied before ExitConversation because that runs the end callback, which could begin
      // another conversation and replace mMinigameKey.
      const unsigned long long key = mMinigameKey;
      // Dares are passed on as a plain minigame start too, so the end callback cannot tell them
      // apart.
      ExitConversation(RESPONSE_START_MINIGAME);
      int dare = Enums::DARE_NONE;
      if (action != RESPONSE_START_MINIGAME) {
        static const char* const kDares[] = {"minigame_dare_1", "minigame_dare_2", "minigame_dare_3"};
        if (bkDBCollection* mg = bkIDatabase::GetCollection("minigames", key)) {
          // RESPONSE_START_DARE2 is 3, so 3 - 2 = 1 picks "minigame_dare_2". If the collection is
          // not found, dare stays DARE_NONE.
          dare = mg->GetInt32FromArray(kDares[action - RESPONSE_START_DARE1], 0);
          bkIDatabase::DestroyCollection(mg);
        }
      }
      if (gWorld != nullptr) gWorld->StartMinigame(key, static_cast<Enums::MiniGameDareType>(dare));
      return false;
    }
    case RESPONSE_EXIT:
    case RESPONSE_EXIT_TO_STORE:
    case RESPONSE_EXIT2:
    case RESPONSE_EXIT_FAREWELL: ExitConversation(action); return false;
    case RESPONSE_GAUNTLET_BRANCH: {
      CharacterProfile* profile = CharacterProfile::mInstance;
      // Not ready, or no profile, leads to root 11; ready leads to 12, or to 13 once the endgame
      // has been reached.
      if (profile != nullptr && profile->GetPlayerReadyForGauntlet())
        SetRoot(profile->GetProfile() != nullptr && profile->GetProfile()->mEndgameReached ? kGauntletAfterFinalRoot
                                                                                         : kGauntletReadyRoot);
      else
        SetRoot(kGauntletRoot);
      return true;
    }
    case RESPONSE_RANDOM_BRANCH: SetRoot(hmRandRange(1, 6)); return true;
    case RESPONSE_BRANCH16: SetRoot(kBranch16Root); return true;
    default:
      // Also taken by action values not listed above. A child of -1 or past the dialog lines
      // leaves no node, yet the talk counts as going on.
      mNode = response.mChild >= 0 && response.mChild < mCurrent->mNumDialogs ? &mCurrent->mDialogs[response.mChild]
                                                                              : nullptr;
      return true;
  }
}

void ConversationManager::ReturnCamera() { SwitchCamera(CAMERA_HINGE, kHingeCameraTransitionMs); }

// Puts the speaker back where SaveConversationPositionAndRotation recorded it and releases both
// kids. It does nothing without a speaker, so it has to run before mSpeaker is cleared. The
// position is only marked as pending; the body takes it at the state's next Update.
void ConversationManager::ReturnSpeaker() {
  Character* s = mSpeaker;
  if (s == nullptr) return;
  s->mState.SetPosition(s->mState.GetConversationPosition());
  s->mState.SetRot(s->mState.GetConversationRotation());
  s->mState.SetIsInConversation(false);
  if (Character* p = Player()) p->mState.SetIsInConversation(false);
}

// Closes the overlay and ends the talk, in one step or, for the store, in two: there the speaker
// plays the bag animation and stays held, with the camera left alone, until
// FinishConversationStoreExit.
void ConversationManager::ExitConversation(int action) {
  WorldHud::Get().CloseVizoOverlay();
  Audio::Instance()->PlaySFX(AUDIOKRENTFEHUDSFX(kCloseSound), 0, 100);
  if (action == RESPONSE_EXIT_TO_STORE) {
    SwitchAnimation(mSpeaker, AS::ANIM_SK_BAG_REACH);
    mStoreExitPending = true;
  } else {
    ReturnSpeaker();
    SwitchAnimation(mSpeaker, AS::ANIM_IDLE);
    ReturnCamera();
    mSpeaker = nullptr;
  }
  // The controls are given back on both paths, so a pending store exit does not hold them.
  if (Controller* c0 = Controller::Get(0)) c0->PopState();
  // Called last, when mSpeaker is already null unless a store exit is pending.
  if (mEndCallback != nullptr) mEndCallback(action);
}

void ConversationManager::FinishConversationStoreExit() {
  if (!mStoreExitPending) return;
  // Cleared before the work, so a repeated call returns at once. The end callback is not called
  // again here, as ExitConversation already did that.
  mStoreExitPending = false;
  ReturnSpeaker();
  ReturnCamera();
  if (mSpeaker != nullptr)
    SwitchAnimation(mSpeaker, mSpeaker->mState.mHasStickerKingIdle ? AS::ANIM_SK_IDLE : AS::ANIM_IDLE);
  mSpeaker = nullptr;
}
