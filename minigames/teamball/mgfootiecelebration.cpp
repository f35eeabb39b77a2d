// The win celebration of a match-deciding goal: which celebration, which
// animations, the waits and slides, at the field's tag points.
#include "minigames/teamball/footiecharacter.h"
#include "minigames/teamball/footiefield.h"
#include "minigames/teamball/mgfootie.h"
#include "world/character.h"

namespace {

using G = AnimationStateGraph;
// Weights out of 100, indexed by celebration kind and matched to a roll from 0 to 99, so the
// entries must keep adding up to 100. Kind 4 has weight 0 and is not drawn at random, while kind 5
// takes 60 rolls in 100.
constexpr int kFootieCelebrationWeightings[6] = {10, 10, 10, 10, 0, 60};
// ANIM_NONE stands for the kid's own celebration, or a generic one.
constexpr G::AnimStates kFootiePrimaryWinCelebrationAnimation[6] = {
    G::ANIM_SC_CELEBWIN1, G::ANIM_SC_CELEBWIN2, G::ANIM_SC_CELEBWIN1, G::ANIM_SC_CELEBWIN1, G::ANIM_NONE, G::ANIM_NONE};
// Shares its index with the other per-kind tables here; a new kind needs an entry in each of them,
// since the lookups rely on FOOTIE_NUM_CELEBRATIONS not exceeding their six entries.
constexpr G::AnimStates kFootieSecondaryWinCelebrationAnimation[6] = {
    G::ANIM_SC_CELEBWIN1, G::ANIM_SC_CELEBWIN2, G::ANIM_SC_CELEBWIN2, G::ANIM_SC_CELEBGOAL, G::ANIM_NONE, G::ANIM_NONE};
constexpr G::AnimStates kFootieNeutralCelebrationAnimations[4] = {G::ANIM_CELEB_GENERIC1, G::ANIM_CELEB_GENERIC2,
                                                                  G::ANIM_CELEB_GENERIC3, G::ANIM_CELEB_GENERIC4};
// Equal minimum and maximum give a fixed wait, as with 150 for kind 0; kinds 4 and 5 vary between
// 400 and 600.
constexpr int kFootieMinPrimaryWinCelebrationWaitTime[6] = {150, 0, 0, 0, 400, 400};
constexpr int kFootieMaxPrimaryWinCelebrationWaitTime[6] = {150, 0, 0, 0, 600, 600};
constexpr int kFootieMinSecondaryWinCelebrationWaitTime[6] = {150, 0, 150, 400, 400, 400};
constexpr int kFootieMaxSecondaryWinCelebrationWaitTime[6] = {150, 0, 150, 600, 600, 600};
// Added to the chosen wait, so a zero here makes the slide's start value equal to the animation's
// wait.
constexpr int kFootiePrimaryWinCelebrationSlideDelay[6] = {0, 0, 0, 0, 0, 0};
constexpr int kFootiePrimaryWinCelebrationSlideDuration[6] = {700, 0, 0, 700, 0, 0};
constexpr float kFootiePrimaryWinCelebrationSlideMagnitude[6] = {5.0f, 0, 0, 5.0f, 0, 0};
constexpr int kFootieSecondaryWinCelebrationSlideDelay[6] = {0, 0, 0, 0, 0, 0};
// Only kind 0 gives the partner a slide; in kind 3 the primary slides and the partner does not.
constexpr int kFootieSecondaryWinCelebrationSlideDuration[6] = {700, 0, 0, 0, 0, 0};
constexpr float kFootieSecondaryWinCelebrationSlideMagnitude[6] = {5.0f, 0, 0, 0, 0, 0};

// The upper bound 3 is the last index of the four-entry table and must change with its size.
G::AnimStates RandomGeneric() { return kFootieNeutralCelebrationAnimations[hmRandRange(0, 3)]; }

// The kid's own celebration half the time when it has one, else a generic one.
G::AnimStates OwnOrGeneric(const FootieCharacter* p) {
  const Character* kid = p != nullptr ? p->GetCharacter() : nullptr;
  const G::AnimStates own = kid != nullptr ? kid->GetCelebrationAnimation() : CharacterState::kNoAnimState;
  // A kid without a celebration of its own goes straight to the generic draw, as does a null
  // player or character.
  if (own != CharacterState::kNoAnimState && hmRandRange(0, 99) < 50) return own;
  return RandomGeneric();
}

}  // namespace

// Walks the weights, taking each one off the roll until the remainder falls inside one. A roll of
// 25 becomes 15 after kind 0 and 5 after kind 1, and 5 is below 10, so kind 2 is returned.
int MGFootie::ChooseRandomCelebration() const {
  int n = hmRandRange(0, 99);
  for (int kind = 0; kind < FOOTIE_NUM_CELEBRATIONS; ++kind) {
    if (kFootieCelebrationWeightings[kind] > n) return kind;
    n -= kFootieCelebrationWeightings[kind];
  }
  // With weights totalling 100 the loop returns first; this covers a table whose total has dropped
  // below the roll.
  return FOOTIE_CELEBRATION_OWN;
}

void MGFootie::ChooseCelebrationAnimation(int kind, const FootieCharacter* primary, const FootieCharacter* partner,
                                          AnimStates* primaryAnimation, AnimStates* partnerAnimation) const {
  // An out-of-range kind is replaced before it can index the tables.
  const int k = kind >= 0 && kind < FOOTIE_NUM_CELEBRATIONS ? kind : FOOTIE_CELEBRATION_OWN;
  // One draw serves both players, so the pair perform the same animation.
  if (k == FOOTIE_CELEBRATION_GENERIC) {
    *primaryAnimation = *partnerAnimation = RandomGeneric();
    return;
  }
  AnimStates a = kFootiePrimaryWinCelebrationAnimation[k];
  if (a == G::ANIM_NONE) a = OwnOrGeneric(primary);
  AnimStates b = kFootieSecondaryWinCelebrationAnimation[k];
  if (b == G::ANIM_NONE) {
    const Character* kid = partner != nullptr ? partner->GetCharacter() : nullptr;
    const AnimStates own = kid != nullptr ? kid->GetCelebrationAnimation() : CharacterState::kNoAnimState;
    if (own != CharacterState::kNoAnimState && hmRandRange(0, 99) < 50) {
      b = own;
    } else {
      // Redraws until the generic differs from the primary's animation. This comparison covers the
      // generic draw alone; the partner's own celebration is taken as it is.
      do {
        b = RandomGeneric();
      } while (b == a);
    }
  }
  *primaryAnimation = a;
  *partnerAnimation = b;
}

// Nobody is started unless both players are usable: a null primary, or a partner that is null or
// uninitialised, returns before either SetWin call. The kind indexes the timing tables directly,
// which holds because ChooseRandomCelebration returns a valid one.
void MGFootie::PlayCelebrationAnimations(FootieCharacter* primary) {
  const int kind = ChooseRandomCelebration();
  if (primary == nullptr) return;
  const int team = primary->GetTeam();
  FootieCharacter* partner = Partner(primary);
  if (partner == nullptr || !partner->IsInitialized()) return;
  AnimStates a = G::ANIM_NONE, b = G::ANIM_NONE;
  ChooseCelebrationAnimation(kind, primary, partner, &a, &b);
  const hmTagPoint primaryTag = mField->GetCelebrationTagPoint(kind, true, team);
  const int wait = hmRandRange(kFootieMinPrimaryWinCelebrationWaitTime[kind], kFootieMaxPrimaryWinCelebrationWaitTime[kind]);
  primary->SetWin(a, wait, &primaryTag, kFootiePrimaryWinCelebrationSlideDuration[kind],
                  kFootiePrimaryWinCelebrationSlideMagnitude[kind], wait + kFootiePrimaryWinCelebrationSlideDelay[kind]);
  const hmTagPoint partnerTag = mField->GetCelebrationTagPoint(kind, false, team);
  // The partner reuses the primary's wait and slide values here, keeping the shared animation in
  // step.
  if (kind == FOOTIE_CELEBRATION_GENERIC) {
    partner->SetWin(b, wait, &partnerTag, kFootiePrimaryWinCelebrationSlideDuration[kind],
                    kFootiePrimaryWinCelebrationSlideMagnitude[kind], wait + kFootiePrimaryWinCelebrationSlideDelay[kind]);
    return;
  }
  // Other kinds time the partner separately: in kind 3 the primary waits 0 and the partner between
  // 400 and 600.
  const int partnerWait =
      hmRandRange(kFootieMinSecondaryWinCelebrationWaitTime[kind], kFootieMaxSecondaryWinCelebrationWaitTime[kind]);
  partner->SetWin(b, partnerWait, &partnerTag, kFootieSecondaryWinCelebrationSlideDuration[kind],
                  kFootieSecondaryWinCelebrationSlideMagnitude[kind],
                  partnerWait + kFootieSecondaryWinCelebrationSlideDelay[kind]);
}
