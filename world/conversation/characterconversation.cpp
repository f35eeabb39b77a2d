#include "world/conversation/characterconversation.h"

#include "world/WorldManager.h"
#include "world/character.h"
#include "world/conversation/conversationmanager.h"
#include "world/localcharactercontrol.h"

void CharacterConversation::StartConversation(Character* speaker, int branch) {
  Character* player = gWorld != nullptr ? gWorld->GetPlayerCharacter(0) : nullptr;
  if (player == nullptr || speaker == nullptr || player == speaker) return;
  ConversationManager* manager = ConversationManager::Get();
  ConversationPool* pool = manager->GetCharacterPool(speaker);
  if (pool == nullptr) return;
  const bool playerWas = player->mState.IsInConversation(), speakerWas = speaker->mState.IsInConversation();
  const hmAngle playerFacing = player->mState.mFacingAngle, speakerFacing = speaker->mState.mFacingAngle;
  player->mState.SetIsInConversation(true);
  if (LocalCharacterControl* local = player->GetLocalControl()) local->ClearHistory();
  player->mState.FaceDesiredPos(speaker->GetPosition());
  speaker->SaveConversationPositionAndRotation();
  speaker->mState.FaceDesiredPos(player->GetPosition());
  speaker->mState.SetIsInConversation(true);
  // The kids' positions are at their feet; the frame camera, 1.1 above its
  // target and looking at it, frames the two points as the kids' middles, so
  // it is given each kid's position raised by half its height: at the feet it
  // looks at the ground between them and their heads are out of the picture.
  const auto middle = [](const Character* kid) {
    hmVector3 p = kid->GetPosition();
    p.y += kid->GetCollisionHeight() * 0.5f;
    return p;
  };
  manager->BeginConversation(pool, middle(player), middle(speaker), speaker,
                             speaker->mState.GetNameStringId().c_str(), speaker->mState.mConversationMinigame, branch);
  if (manager->GetSpeaker() != speaker) {
    // Nothing started: neither kid stays held in a conversation.
    player->mState.SetIsInConversation(playerWas);
    speaker->mState.SetIsInConversation(speakerWas);
    player->mState.SetRot(playerFacing);
    speaker->mState.SetRot(speakerFacing);
  }
}
