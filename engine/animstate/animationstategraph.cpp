/*
 * Fills a table of animation state records, indexed by state, from CSV rows or from numbered keys
 * in a database collection. Both loaders resolve a row's state name, look its animation names up
 * in the bank and only then write the record, so a row with an unknown state or without an
 * animation in the bank changes nothing. Rows apply in order, and a later row for a state writes
 * over an earlier one. Building from a base graph relies on this: the base records are copied
 * first, then the CSV rows replace the states they name.
 */
#include "engine/animstate/animationstategraph.h"

#include <cstdio>
#include <cstring>

#include "animation/AnimBank.h"
#include "foundation/base/csvparser.h"
#include "core/db.h"

// The order must match the AnimStates enum, because ConvertStringToState casts the array index
// straight to a state: "ANIM_WALK" sits at index 1 and so becomes the state with value 1. A new
// state needs its name at the same place here; with too few names the last entries would be null
// and strcmp would read through them.
const char* const AnimationStateGraph::sAnimStateNames[kNumStates] = {
    "ANIM_IDLE", "ANIM_WALK", "ANIM_WALK_BACK", "ANIM_SKIP", "ANIM_SNEAK", "ANIM_RUN", "ANIM_FIDGET",
    "ANIM_IO_USE", "ANIM_IO_DOOROPEN", "ANIM_INTERACT", "ANIM_HIGHFIVE1", "ANIM_HIGHFIVE2", "ANIM_AI_SPIN",
    "ANIM_AI_LEANWALL", "ANIM_AI_LEANWALL_LOOP", "ANIM_AI_STORYTELLER", "ANIM_AI_STORYLISTEN1",
    "ANIM_AI_STORYLISTEN2", "ANIM_AI_STORYLISTEN3", "ANIM_AI_SPITBALL", "ANIM_AI_NOSEPICK", "ANIM_AI_SHOETIE",
    "ANIM_AI_LOOKSKY", "ANIM_AI_SQUAT", "ANIM_AI_WAVING", "ANIM_AI_HEADSCRATCH", "ANIM_AI_POINTANDLAUGH",
    "ANIM_AI_SMELLANDSNEEZE", "ANIM_AI_SITBENCH", "ANIM_AI_SCRAPESHOE", "ANIM_AI_FRUSTRATION", "ANIM_AI_PICKME01",
    "ANIM_AI_PICKME02", "ANIM_AI_PICKME03", "ANIM_AI_PICKME04", "ANIM_AI_CONV01", "ANIM_AI_CONV02",
    "ANIM_AI_CONV03", "ANIM_AI_CONV04", "ANIM_AI_CONV05", "ANIM_AI_CONV06", "ANIM_BBALL_IDLE",
    "ANIM_BBALL_IDLEDRIBBLE", "ANIM_BBALL_RUN", "ANIM_BBALL_RUNDRIBBLE", "ANIM_BBALL_SHOT", "ANIM_BBALL_BOSS_IDLE",
    "ANIM_EMOTE_HAPPY", "ANIM_EMOTE_MISSSHOT", "ANIM_QDRAW_DRAWCENTER", "ANIM_QDRAW_DRAWLEFT",
    "ANIM_QDRAW_DRAWRIGHT", "ANIM_QDRAW_DRAWIDLE", "ANIM_QDRAW_HOLSTERCENTER", "ANIM_QDRAW_DEATH",
    "ANIM_QDRAW_COWBOYWALK", "ANIM_TB_IDLE", "ANIM_TB_IDLE_MIRROR", "ANIM_TB_SERVEIDLE", "ANIM_TB_SERVESTART",
    "ANIM_TB_SERVEEND", "ANIM_TB_LOWHITNORMALSTART", "ANIM_TB_LOWHITNORMALIDLE", "ANIM_TB_LOWHITNORMALEND",
    "ANIM_TB_LOWHITNORMALSTART_MIRROR", "ANIM_TB_LOWHITNORMALIDLE_MIRROR", "ANIM_TB_LOWHITNORMALEND_MIRROR",
    "ANIM_TB_LOWHITPOWERSTART", "ANIM_TB_LOWHITPOWERIDLE", "ANIM_TB_LOWHITPOWEREND",
    "ANIM_TB_LOWHITPOWERSTART_MIRROR", "ANIM_TB_LOWHITPOWERIDLE_MIRROR", "ANIM_TB_LOWHITPOWEREND_MIRROR",
    "ANIM_TB_HIGHHITNORMALSTART", "ANIM_TB_HIGHHITNORMALIDLE", "ANIM_TB_HIGHHITNORMALEND",
    "ANIM_TB_HIGHHITNORMALSTART_MIRROR", "ANIM_TB_HIGHHITNORMALIDLE_MIRROR", "ANIM_TB_HIGHHITNORMALEND_MIRROR",
    "ANIM_TB_HIGHHITPOWERSTART", "ANIM_TB_HIGHHITPOWERIDLE", "ANIM_TB_HIGHHITPOWEREND",
    "ANIM_TB_HIGHHITPOWERSTART_MIRROR", "ANIM_TB_HIGHHITPOWERIDLE_MIRROR", "ANIM_TB_HIGHHITPOWEREND_MIRROR",
    "ANIM_TB_WINNER", "ANIM_TB_LOSER", "ANIM_TB_HERO_IDLE", "ANIM_TB_HERO_IDLE_MIRROR",
    "ANIM_TB_HERO_LOWHITPOWERSTART", "ANIM_TB_HERO_LOWHITPOWERIDLE", "ANIM_TB_HERO_LOWHITPOWEREND",
    "ANIM_TB_HERO_LOWHITPOWERSTART_MIRROR", "ANIM_TB_HERO_LOWHITPOWERIDLE_MIRROR",
    "ANIM_TB_HERO_LOWHITPOWEREND_MIRROR", "ANIM_TB_HERO_WINNER", "ANIM_TB_BOSS_IDLE", "ANIM_BUGHUNT_IDLE",
    "ANIM_BUGHUNT_RUN", "ANIM_BUGHUNT_RUNSWING", "ANIM_BUGHUNT_STANDSWING", "ANIM_BUGHUNT_STUN",
    "ANIM_BUGHUNT_BURNING_NET", "ANIM_BUGHUNT_MEGASWIPE", "ANIM_BUGHUNT_DUMMY_STATE", "ANIM_DB_IDLE",
    "ANIM_DB_IDLEBALL", "ANIM_DB_DODGELEFT", "ANIM_DB_DODGERIGHT", "ANIM_DB_DODGELEFTBALL",
    "ANIM_DB_DODGERIGHTBALL", "ANIM_DB_THROW", "ANIM_DB_THROWPOWER", "ANIM_DB_THROWMEGA", "ANIM_DB_RUN",
    "ANIM_DB_RUNBACK", "ANIM_DB_RUNBALL", "ANIM_DB_RUNBACKBALL", "ANIM_DB_STARTIDLE", "ANIM_DB_BOOST",
    "ANIM_DB_STUMBLE", "ANIM_DB_STRAFELEFT", "ANIM_DB_STRAFERIGHT", "ANIM_DB_STRAFELEFTBALL",
    "ANIM_DB_STRAFERIGHTBALL", "ANIM_DB_CATCH", "ANIM_DB_BLOCK", "ANIM_DB_BOBBLESTART", "ANIM_DB_BOBBLECATCH",
    "ANIM_DB_BOBBLEDROP", "ANIM_DB_HIT", "ANIM_DB_HITPOWER", "ANIM_DB_HIT_PAUSE", "ANIM_DB_HITPOWER_PAUSE",
    "ANIM_DB_READY1", "ANIM_DB_READY2", "ANIM_DB_READY3", "ANIM_DB_READY4", "ANIM_DB_WINNER", "ANIM_DB_BOSS_IDLE",
    "ANIM_SC_IDLE", "ANIM_SC_RUN", "ANIM_SC_STRAFELEFT", "ANIM_SC_STRAFERIGHT", "ANIM_SC_STRAFEBACK",
    "ANIM_SC_SERVEIDLE", "ANIM_SC_SERVE", "ANIM_SC_JUGGLEIDLE", "ANIM_SC_JUGGLE", "ANIM_SC_DIVELEFT",
    "ANIM_SC_DIVERIGHT", "ANIM_SC_JUMPSTART", "ANIM_SC_JUMPIDLE", "ANIM_SC_JUMPEND", "ANIM_SC_JUMPKICKSTART",
    "ANIM_SC_JUMPKICKEND", "ANIM_SC_BLOCKSTART", "ANIM_SC_BLOCKEND", "ANIM_SC_BICYCLEKICKSTART",
    "ANIM_SC_BICYCLEKICKEND", "ANIM_SC_SPIKEHEADERSTART", "ANIM_SC_SPIKEHEADEREND", "ANIM_SC_MEGAKICK1",
    "ANIM_SC_MEGAKICK2", "ANIM_SC_HEADER", "ANIM_SC_CELEBGOAL", "ANIM_SC_CELEBWIN1", "ANIM_SC_CELEBWIN2",
    "ANIM_SC_BOSS_IDLE", "ANIM_DS_BLOCK", "ANIM_DS_DODGE", "ANIM_DS_IDLE", "ANIM_DS_DRAWCENTER",
    "ANIM_DS_DRAWIDLE", "ANIM_DS_DRAWLEFT", "ANIM_DS_DRAWRIGHT", "ANIM_DS_SHOOTLEFT", "ANIM_DS_SHOOTRIGHT",
    "ANIM_DS_RUNSHOOTLEFT", "ANIM_DS_RUNSHOOTRIGHT", "ANIM_DS_BOSSDEATH", "ANIM_DS_BOSSIDLE", "ANIM_DS_BOSSDRAW",
    "ANIM_DS_BOSSMEGALEFT", "ANIM_DS_BOSSMEGARIGHT", "ANIM_DS_HEADSHOT", "ANIM_DS_HIT", "ANIM_DS_ENTER1",
    "ANIM_DS_ENTER2", "ANIM_DS_ENTER3", "ANIM_DS_ENTER4", "ANIM_DS_ENTER5", "ANIM_DS_LEAVE1", "ANIM_DS_LEAVE2",
    "ANIM_DS_LEAVE3", "ANIM_DS_LEAVE4", "ANIM_DS_LEAVE5", "ANIM_DS_BOSSWORLDIDLE", "ANIM_WB_FOREHAND",
    "ANIM_WB_BACKHAND", "ANIM_WB_DIVE_LEFT", "ANIM_WB_DIVE_RIGHT", "ANIM_WB_SERVE", "ANIM_WB_SERVE_START",
    "ANIM_WB_SERVE_IDLE", "ANIM_WB_SERVE_END", "ANIM_WB_MEGAHIT_START", "ANIM_WB_MEGAHIT_END", "ANIM_WB_GET_HIT",
    "ANIM_WB_WIN", "ANIM_WB_BOSS_WIN", "ANIM_WB_LOSS", "ANIM_WB_BOSS_IDLE", "ANIM_PA_THROW", "ANIM_PA_IDLE",
    "ANIM_PA_BOSS_IDLE", "ANIM_RC_BOSS_IDLE", "ANIM_SELECTKID_RUN", "ANIM_SELECTKID_CELEBRATE", "ANIM_CONV_01",
    "ANIM_CONV_02", "ANIM_CONV_PROP_01", "ANIM_CONV_PROP_02", "ANIM_CONV_DART", "ANIM_CONV_PA",
    "ANIM_CELEB_GENERIC1", "ANIM_CELEB_GENERIC2", "ANIM_CELEB_GENERIC3", "ANIM_CELEB_GENERIC4",
    "ANIM_CELEB_ALICIA", "ANIM_CELEB_JAZZ", "ANIM_CELEB_JOSUN", "ANIM_CELEB_KALIA", "ANIM_CELEB_KEN",
    "ANIM_CELEB_NERDY", "ANIM_CELEB_SKATER", "ANIM_CELEB_TIMOTHY", "ANIM_CELEB_STICKERKID", "ANIM_CONV_SK",
    "ANIM_SK_IDLE", "ANIM_SK_BAG_REACH", "ANIM_EG_CELEB_01", "ANIM_EG_CELEB_02", "ANIM_EG_CELEB_03",
    "ANIM_EG_CELEB_04", "ANIM_EG_CELEB_05",
};

// Scans the names in order for an exact, case-sensitive match; an empty or unknown name gives
// ANIM_NONE.
AnimationStateGraph::AnimStates AnimationStateGraph::ConvertStringToState(const char* name) {
  // The collection loader passes the result of GetString for the next state straight in, so a null
  // name must be accepted here.
  if (name == nullptr) return ANIM_NONE;
  for (int i = 0; i < kNumStates; ++i)
    if (std::strcmp(sAnimStateNames[i], name) == 0) return static_cast<AnimStates>(i);
  return ANIM_NONE;
}

AnimationStateGraph::AnimStates AnimationStateGraph::ConvertStringToState(const CString& name) {
  return ConvertStringToState(name.c_str());
}

namespace {

// The bank index of "S_" + the name, or -1.
int FindPrefixedAnim(VornGLAnim::FnAnimBank* bank, const char* name, int length) {
  // Without a bank no name resolves, so both loaders skip their rows and leave the records as they
  // were.
  if (bank == nullptr) return -1;
  char full[160];
  // The 3 bytes kept back are the two of "S_" and the terminator, so the longest name that fits is
  // 157 characters. A longer one counts as not found rather than being cut, which could match
  // another animation.
  if (length < 0 || length > static_cast<int>(sizeof full) - 3) return -1;
  std::memcpy(full, "S_", 2);
  // The name is copied by length because a piece of a CSV list ends at a '|' and not at a
  // terminator.
  std::memcpy(full + 2, name, static_cast<size_t>(length));
  full[2 + length] = '\0';
  return bank->GetAnimIndex(full);
}

// Any nonzero number counts as true. v starts at 0, so the flag is false if the field call writes
// nothing.
bool IntFlag(cCSVParser& csv, const char* column) {
  int v = 0;
  csv.GetIntField(column, v);
  return v != 0;
}

}  // namespace

AnimationStateGraph::AnimationStateGraph(char* csvText, int csvSize, VornGLAnim::FnAnimBank* bank) {
  InitializeStateGraph(csvText, csvSize, bank);
}

AnimationStateGraph::AnimationStateGraph(bkDBCollection* collection, VornGLAnim::FnAnimBank* bank) {
  InitializeStateGraph(collection, bank);
}

AnimationStateGraph::AnimationStateGraph(const AnimationStateGraph* base, char* csvText, int csvSize,
                                         VornGLAnim::FnAnimBank* bank) {
  // Must run before the rows are read, or the base would wipe out the overrides. The copied
  // records keep the animation indices that the base resolved; they are not looked up again in
  // bank.
  if (base != nullptr)
    for (int i = 0; i < kNumStates; ++i) mStates[i] = base->mStates[i];
  InitializeStateGraph(csvText, csvSize, bank);
}

void AnimationStateGraph::InitializeStateGraph(char* csvText, int csvSize, VornGLAnim::FnAnimBank* bank) {
  if (csvText == nullptr || csvSize <= 0) return;
  cCSVParser csv(csvText, csvSize);
  while (csv.NextRecord() != 0) {
    CString text;
    csv.GetStringField("ANIM_STATE", text);
    const AnimStates state = ConvertStringToState(text);
    // Rows are skipped one by one, so an unknown state name does not stop the rows after it from
    // loading.
    if (state == ANIM_NONE) continue;
    AnimStateInfo& r = mStates[state];

    // At most two animations; a row naming none that the bank holds leaves the
    // record as it was, so no defined record is ever left without an animation.
    CString asset;
    csv.GetStringField("ANIM_ASSET", asset);
    int found[kMaxAnims];
    int count = 0;
    const char* piece = asset.c_str();
    // Splits the field at '|' without changing it. "Walk|Run" gives a piece of length 4 and one of
    // length 3, looked up as "S_Walk" and "S_Run"; pieces past kMaxAnims are ignored, even when an
    // earlier one was not found.
    for (int n = 0; n < kMaxAnims; ++n) {
      const char* bar = std::strchr(piece, '|');
      const int length = bar != nullptr ? static_cast<int>(bar - piece) : static_cast<int>(std::strlen(piece));
      const int index = FindPrefixedAnim(bank, piece, length);
      // Hits are packed to the front: if the first name is missing and the second is found, the
      // second lands in slot 0 and count is 1.
      if (index >= 0) found[count++] = index;
      if (bar == nullptr) break;
      piece = bar + 1;
    }
    if (count == 0) continue;
    r.mAnimCount = static_cast<uint8_t>(count);
    // Slots from count upward keep whatever they held, so a reader has to go by mAnimCount.
    for (int n = 0; n < count; ++n) r.mAnimIndex[n] = found[n];

    r.mLooping = IntFlag(csv, "ANIM_LOOPING");
    // The float fields are read straight into the record, so where the call writes nothing the
    // value from the base or an earlier row stays.
    csv.GetFloatField("ANIM_BLEND_TIME", r.mBlendTime);
    csv.GetStringField("ANIM_NEXT_STATE", text);
    // An empty or unknown next state is stored as ANIM_NONE and does not reject the row.
    r.mNextState = ConvertStringToState(text);
    csv.GetFloatField("START_TIME", r.mStartTime);
    csv.GetFloatField("TRUNCATE_TIME", r.mTruncateTime);
    r.mReverse = IntFlag(csv, "ANIM_REVERSE");
    r.mRandomStart = IntFlag(csv, "RANDOM_START_TIME");
    r.mFrameTime = IntFlag(csv, "USE_FRAMETIME");
    csv.GetStringField("CS_L_PROP_BONE", r.mLeftHandProp);
    csv.GetStringField("CS_R_PROP_BONE", r.mRightHandProp);
    csv.GetStringField("CS_BODY_PROP_BONE", r.mBodyProp);
    for (int j = 0; j < kMaxEvents; ++j) {
      char column[32];
      // Event columns count from 1 while the array counts from 0: j = 0 reads EVENT_NAME1 and
      // EVENT_TIME1.
      std::snprintf(column, sizeof column, "EVENT_NAME%d", j + 1);
      // Declared inside the loop so that each event starts with an empty name and cannot inherit
      // the one before it.
      CString name;
      csv.GetStringField(column, name);
      AnimEventInfo& e = r.mEvents[j];
      e.mActive = name.length() > 0;
      // An unnamed event is only switched off; its old mName and mTime remain, so they mean
      // something only while mActive is set.
      if (!e.mActive) continue;
      e.mName = name;
      std::snprintf(column, sizeof column, "EVENT_TIME%d", j + 1);
      csv.GetFloatField(column, e.mTime);
    }
    // Keeps the whole field as written, including the bars and any names that the bank did not
    // hold.
    r.mAssetText = asset;
    r.mDefined = true;
  }
}

void AnimationStateGraph::InitializeStateGraph(bkDBCollection* collection, VornGLAnim::FnAnimBank* bank) {
  if (collection == nullptr) return;
  char key[48];
  // Every call formats into the same key buffer and returns it, so a result is good only until the
  // next call. Each key is therefore used at once, and two must not be needed in the same
  // expression.
  auto name = [&key](const char* format, int i) {
    std::snprintf(key, sizeof key, format, i);
    return key;
  };
  for (int i = 0;; ++i) {
    const char* stateName = collection->GetString(name("anim_state_%d", i));
    // Entries are numbered from 0 and the first missing anim_state key ends the list, so a gap in
    // the numbering hides all entries after it. The skips below use continue and do not end it.
    if (stateName == nullptr) break;
    const AnimStates state = ConvertStringToState(stateName);
    if (state == ANIM_NONE) continue;
    const char* asset = collection->GetString(name("anim_asset_%d", i));
    if (asset == nullptr) continue;
    // The asset is taken as one whole name here; a '|' is not split as it is in the CSV loader, so
    // a record gets exactly one animation.
    const int index = FindPrefixedAnim(bank, asset, static_cast<int>(std::strlen(asset)));
    if (index < 0) continue;

    AnimStateInfo& r = mStates[state];
    r.mAssetText = asset;
    r.mAnimIndex[0] = index;
    r.mAnimCount = 1;
    r.mLooping = collection->GetBoolFromArray(name("anim_looping_%d", i), 0);
    r.mBlendTime = collection->GetFloatFromArray(name("anim_blendtime_%d", i), 0);
    r.mNextState = ConvertStringToState(collection->GetString(name("anim_next_state_%d", i)));
    r.mStartTime = collection->GetFloatFromArray(name("start_time_%d", i), 0);
    r.mTruncateTime = collection->GetFloatFromArray(name("truncate_time_%d", i), 0);
    r.mReverse = collection->GetBoolFromArray(name("anim_reverse_%d", i), 0);
    // The collection loader reads no keys for the fields from here to mBodyProp. They are reset so
    // that a state loaded before, with events or props of its own, does not keep them alongside
    // its new animation.
    r.mRandomStart = false;
    r.mFrameTime = false;
    for (AnimEventInfo& e : r.mEvents) e.mActive = false;
    r.mLeftHandProp = "";
    r.mRightHandProp = "";
    r.mBodyProp = "";
    r.mDefined = true;
  }
}
