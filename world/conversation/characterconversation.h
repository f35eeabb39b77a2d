// A kid's side of a conversation: the start, which turns the player's kid and
// the speaker to each other, keeps where the speaker stood and hands the kid's
// pool, name and minigame to the conversation manager. The kid's conversation
// data (pool name, conversations, name, minigame, saved place) is its state's.
#pragma once

class Character;

class CharacterConversation {
 public:
  // Nothing starts (and both kids are left as they were) when the speaker
  // does not talk, the player has no kid, or the pool names no loaded
  // conversation with that root.
  static void StartConversation(Character* speaker, int branch);
};
