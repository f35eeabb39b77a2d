/*
 * Carries out the control records of a timeline's frames: placements, removals, sounds, background
 * colour and script code. Controls() finds the records of a frame and gives an empty list for one
 * out of range, so the loops need no check of their own. doFrameControls acts on the real display
 * list, DoTemporaryFrameControls gathers placements in a pseudo list, and frame scripts are run or
 * queued by separate calls. Init actions are marked as run by negating an id inside the movie
 * data, which ResetInitIndicators turns back.
 */
#include "ui/player/VizoMovieTimeline.h"

#include <cstring>

#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoActionQueue.h"
#include "ui/player/VizoCharacterAnimation.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoDisplayList.h"
#include "ui/player/VizoFile.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoHostHandles.h"
#include "ui/player/VizoImage.h"
#include "ui/player/VizoNativeHash.h"

using namespace vizo_image;

namespace VizoMovie {

// While this is true, later background colours are ignored, so the first one met wins.
bool gbBackgroundColorSet = false;

namespace {

// Background colour and start sound: one word after the kind.
struct ValueControl : Control {
  be_u32 value;
};

// The controls of one frame; none for a frame outside the timeline.
uint32_t Controls(const Timeline* t, int frame, const be_u32** out) {
  *out = nullptr;
  if (t == nullptr || frame < 0 || static_cast<uint32_t>(frame) >= t->frameCount) return 0;
  const Frame& f = At<Frame>(t->frames)[frame];
  *out = At<be_u32>(f.controls);
  return f.controlCount;
}

const Character* CharacterOf(const Root* movie, int32_t id) {
  // Ids index the movie's character table directly. A negative id, as used for "no character",
  // gives null.
  if (movie == nullptr || id < 0 || static_cast<uint32_t>(id) >= movie->characterCount) return nullptr;
  return At<Character>(At<be_u32>(movie->characters)[id]);
}

const Root* MovieOf(const VizoCIH* clip) {
  const VizoCharacterInst* inst = clip != nullptr ? clip->GetInstance() : nullptr;
  return inst != nullptr ? inst->GetMovie() : nullptr;
}

void StartSound(const Root* movie, int32_t id) {
  const Character* c = CharacterOf(movie, id);
  if (c == nullptr || c->kind != kSound || gVizoFuncs.pStartSound == nullptr) return;
  gVizoFuncs.pStartSound(VizoHostHandles::Get(static_cast<const Sound*>(c)->sound), nullptr);
}

// The first init action of frame 0 of a movie's root timeline for the sprite id.
InitAction* FindInit(const Root* movie, int32_t spriteId) {
  const be_u32* controls = nullptr;
  const uint32_t n = Controls(&movie->timeline, 0, &controls);
  for (uint32_t k = 0; k < n; ++k) {
    auto* c = At<Control>(controls[k]);
    // An action that has run holds a negated id and no longer matches: after sprite 12 has run,
    // the word reads -12 and a search for 12 finds nothing.
    if (c->kind == kInitAction && static_cast<int32_t>(static_cast<InitAction*>(c)->sprite.get()) == spriteId)
      return static_cast<InitAction*>(c);
  }
  return nullptr;
}

void RunInit(InitAction* init, VizoCIH* clip) {
  const int32_t id = static_cast<int32_t>(init->sprite.get());
  // doFrameControls hands over every init action of its frame, including those an earlier
  // placement has already run.
  if (id < 0) return;
  // Marked before it runs, so that code placing the same character does not run it again.
  init->sprite = static_cast<uint32_t>(-id);
  RunCode(At<uint8_t>(init->code), clip);
}

}  // namespace

void RunCode(const void* code, VizoCIH* clip) {
  if (code == nullptr) return;
  VizoActionInterpreter& vm = gVizoActionInterpreter;
  // The returned state must go back to CleanupAfterExecution, so nothing may return between the
  // two calls.
  const int state = vm.PrepareForExecution();
  vm.runStream(static_cast<const uint8_t*>(code), clip, -1, clip != nullptr ? clip->GetRootAnimation() : nullptr);
  vm.CleanupAfterExecution(state);
}

void doFrameControls(const Timeline* t, VizoDisplayList* list, VizoCIH* clip, int frame) {
  const be_u32* controls = nullptr;
  const uint32_t n = Controls(t, frame, &controls);
  const Root* movie = MovieOf(clip);
  // Init actions take a pass of their own, so their code has run before any placement of this
  // frame, wherever they stand in the list.
  for (uint32_t k = 0; k < n; ++k) {
    auto* c = At<Control>(controls[k]);
    if (c->kind != kInitAction) continue;
    RunInit(static_cast<InitAction*>(c), clip);
  }
  for (uint32_t k = 0; k < n; ++k) {
    auto* c = At<Control>(controls[k]);
    switch (static_cast<uint32_t>(c->kind)) {
      case kBackgroundColour:
        if (!gbBackgroundColorSet) {
          if (gVizoFuncs.pSetBackgroundColour != nullptr)
            gVizoFuncs.pSetBackgroundColour(static_cast<const ValueControl*>(c)->value);
          // Set even when the host has no colour callback.
          gbBackgroundColorSet = true;
        }
        break;
      case kPlaceObject: {
        auto* p = static_cast<const PlaceObject*>(c);
        // Flag 0x02 means that the control brings a character. Its init actions run before
        // placeObject, and they run even when there is no display list.
        if (movie != nullptr && (p->flags & 0x02)) ExecuteInitActions(movie, clip, p->character);
        if (list != nullptr) list->placeObject(p, clip);
        break;
      }
      case kRemoveObject:
        if (list != nullptr) list->removeAtDepth(static_cast<int>(static_cast<const RemoveObject*>(c)->depth.get()));
        break;
      case kStartSound: StartSound(movie, static_cast<int32_t>(static_cast<const ValueControl*>(c)->value.get())); break;
      // Frame actions end up here too; runFrameActions or queueFrameActions deals with them.
      default: break;
    }
  }
}

// Folds the controls of a frame into one node per depth, so calls for successive frames leave the
// combined state of each depth. It runs no script and sets no background colour. The pseudo list
// must not be null.
void DoTemporaryFrameControls(const Timeline* t, VizoPseudoDisplayList* pseudo, int frame) {
  const be_u32* controls = nullptr;
  const uint32_t n = Controls(t, frame, &controls);
  const Root* movie = MovieOf(pseudo->GetOwner());
  for (uint32_t k = 0; k < n; ++k) {
    auto* c = At<Control>(controls[k]);
    switch (static_cast<uint32_t>(c->kind)) {
      case kPlaceObject: {
        auto* p = static_cast<const PlaceObject*>(c);
        const int depth = p->depth;
        const uint32_t flags = p->flags;
        VizoPseudoNode* node = pseudo->Find(depth);
        // A move changes a node that already holds a placement. Say depth 3 was placed with flags
        // 0x06 and a later frame has 0x08: the node keeps its character, matrix, control and
        // frame, gains the colour transform, and its flags become 0x0E.
        const bool move = node != nullptr && node->hasData && !(flags & 0x02);
        if (!move) {
          pseudo->RemoveDepth(depth);
          node = pseudo->Insert(depth);
          // Leaves only the switch; the remaining controls are still handled.
          if (node == nullptr) break;
          node->control = c;
          node->frame = frame;
          node->hasData = true;
          node->character = CharacterOf(movie, p->character);
          node->clipDepth = p->clipDepth;
        }
        // Only the parts whose flag is set are written, so a move leaves the others as earlier
        // frames set them.
        if (flags & 0x04) {
          node->hasMatrix = true;
          node->matrix = VizoMatrix{p->matrix.a, p->matrix.b, p->matrix.c, p->matrix.d, p->matrix.tx, p->matrix.ty};
        }
        if (flags & 0x08) {
          node->hasCX = true;
          node->cx.multiply.SetValue(static_cast<uint32_t>(p->cx.mult));
          node->cx.add.SetValue(static_cast<uint32_t>(p->cx.add));
        }
        if (flags & 0x80) {
          node->hasActions = true;
          node->actions = At<ClipActionList>(p->clipActions);
        }
        if (flags & 0x10) node->ratio = p->ratio;
        node->flags |= flags;
        break;
      }
      case kRemoveObject: {
        const int depth = static_cast<int>(static_cast<const RemoveObject*>(c)->depth.get());
        pseudo->RemoveDepth(depth);
        // The removal is recorded as a node of its own, so the depth still shows which control
        // cleared it and in which frame.
        if (VizoPseudoNode* node = pseudo->Insert(depth)) {
          node->control = c;
          node->frame = frame;
        }
        break;
      }
      case kStartSound:
        // Sounds of later frames are passed over, so gathering several frames does not start them
        // all at once.
        if (frame == 0 && pseudo->GetOwner() != nullptr)
          StartSound(movie, static_cast<int32_t>(static_cast<const ValueControl*>(c)->value.get()));
        break;
      default: break;
    }
  }
}

// Runs the frame's scripts at once, in the order of the controls; queueFrameActions puts the same
// scripts at the back of the action queue instead.
void runFrameActions(const Timeline* t, VizoCIH* clip, int frame) {
  const be_u32* controls = nullptr;
  const uint32_t n = Controls(t, frame, &controls);
  for (uint32_t k = 0; k < n; ++k) {
    auto* c = At<Control>(controls[k]);
    if (c->kind == kFrameAction) RunCode(At<uint8_t>(static_cast<const FrameAction*>(c)->code), clip);
  }
}

void queueFrameActions(const Timeline* t, VizoCIH* clip, int frame) {
  const be_u32* controls = nullptr;
  const uint32_t n = Controls(t, frame, &controls);
  const VizoCharacterInst* inst = clip != nullptr ? clip->GetInstance() : nullptr;
  // The instance's mLastQueued goes along with each queued script; a clip without an instance
  // passes 0.
  const int32_t check = inst != nullptr ? inst->mLastQueued : 0;
  for (uint32_t k = 0; k < n; ++k) {
    auto* c = At<Control>(controls[k]);
    if (c->kind == kFrameAction)
      VizoAnimationTarget::Queue().AddActionBack(At<uint8_t>(static_cast<const FrameAction*>(c)->code), clip, 0, check);
  }
}

// Gives -1 for a null argument, a timeline without labels or an unknown label, so callers must
// test for it before using the frame.
int labelToFrame(const Timeline* t, const char* label) {
  if (t == nullptr || label == nullptr) return -1;
  const auto* labels = At<VizoNativeHash>(t->labels);
  if (labels == nullptr) return -1;
  const VornStringC name(label);
  VizoValue* v = labels->Lookup(&name);
  return v != nullptr ? v->toInteger() : -1;
}

// Runs the init actions of the characters placed in frame 0 of a timeline, then that of the
// character itself. The timeline is the clip's own, or for an imported sprite the sprite's
// timeline in the exporting movie.
void ExecuteInitActions(const Root* movie, VizoCIH* clip, int characterId) {
  if (movie == nullptr) return;
  const VizoCharacterInst* inst = clip != nullptr ? clip->GetInstance() : nullptr;
  const Timeline* t = inst != nullptr ? inst->GetTimeline() : nullptr;
  // An imported character's init actions are those of the movie that exports it,
  // under the id it is exported as.
  const int import = VizoCharacterAnimation::IsImport(movie, characterId);
  if (import >= 0) {
    const int id = VizoCharacterAnimation::GetIDFromImportFile(movie, import);
    const auto& im = At<Import>(movie->imports)[import];
    const VizoFile* file = At<VizoFile>(im.file);
    const Root* other = file != nullptr ? file->mpRoot : nullptr;
    // An import that cannot be resolved runs nothing, not even the init actions for the clip's own
    // timeline.
    if (id == -1 || other == nullptr) return;
    // Ids in an export table may stand negated after ExportClassDefinitionAssets, so -7 is turned
    // back into 7.
    characterId = id < 0 ? -id : id;
    // From here on ids refer to the exporting movie, while the code still runs on the clip that
    // was passed in.
    movie = other;
    const Character* c = static_cast<uint32_t>(characterId) < other->characterCount
                             ? At<Character>(At<be_u32>(other->characters)[characterId])
                             : nullptr;
    // Only a sprite has a timeline; for other kinds just the character's own init action is tried.
    t = (c != nullptr && c->kind == kSprite) ? &static_cast<const Sprite*>(c)->timeline : nullptr;
  }
  if (t != nullptr && t->frameCount > 0) {
    const be_u32* controls = nullptr;
    const uint32_t n = Controls(t, 0, &controls);
    for (uint32_t k = 0; k < n; ++k) {
      auto* c = At<Control>(controls[k]);
      if (c->kind != kPlaceObject) continue;
      const int32_t id = static_cast<const PlaceObject*>(c)->character;
      if (id != -1) ExecuteInitAction(movie, clip, id);
    }
  }
  ExecuteInitAction(movie, clip, characterId);
}

void ExecuteInitAction(const Root* movie, VizoCIH* clip, int spriteId) {
  if (movie == nullptr || spriteId < 0) return;
  InitAction* init = FindInit(movie, spriteId);
  if (init == nullptr) return;
  // Class definitions go first, so the init code can use them. This is reached only when an init
  // action is still waiting to run.
  ExportClassDefinitionAssets(movie, clip);
  RunInit(init, clip);
}

void ExportClassDefinitionAssets(const Root* movie, VizoCIH* clip) {
  auto* exports = At<Export>(movie->exports);
  for (uint32_t k = 0; k < movie->exportCount; ++k) {
    Export& e = exports[k];
    const int32_t id = e.id;
    // A negated id shows that an earlier call, or one still running further up the stack, has
    // already begun on this table. The whole walk ends here.
    if (id < 0) return;
    const char* name = At<char>(e.name);
    if (name == nullptr || std::strstr(name, "__Packages.") == nullptr) continue;
    // Marked before the code runs, so a nested call made by that code stops at this entry. The
    // search below uses the saved positive id.
    e.id = -id;
    if (InitAction* init = FindInit(movie, id)) RunCode(At<uint8_t>(init->code), clip);
  }
}

// Turns both kinds of mark back, -12 to 12, so the init code can run again on the same movie data.
// Positive ids are left alone, which makes a second call harmless. gbBackgroundColorSet is not
// reset here.
void ResetInitIndicators(const Root* movie) {
  if (movie == nullptr) return;
  const be_u32* controls = nullptr;
  const uint32_t n = Controls(&movie->timeline, 0, &controls);
  for (uint32_t k = 0; k < n; ++k) {
    auto* c = At<Control>(controls[k]);
    if (c->kind != kInitAction) continue;
    auto* init = static_cast<InitAction*>(c);
    const int32_t id = static_cast<int32_t>(init->sprite.get());
    if (id < 0) init->sprite = static_cast<uint32_t>(-id);
  }
  auto* exports = At<Export>(movie->exports);
  for (uint32_t k = 0; k < movie->exportCount; ++k) {
    const int32_t id = exports[k].id;
    if (id < 0) exports[k].id = -id;
  }
}

}  // namespace VizoMovie
