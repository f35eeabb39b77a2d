// What the interpreter's clip opcodes ask of clips (frames, play and stop,
// labels, clones and their removal) and the attachment of a loaded movie to its
// target handle.
#include "ui/player/VizoClipControl.h"

#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoActionQueue.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoClipOps.h"
#include "ui/player/VizoDisplayList.h"
#include "ui/player/VizoFile.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoImage.h"
#include "ui/player/VizoLinker.h"
#include "ui/player/VizoMovieTimeline.h"
#include "ui/player/VizoTarget.h"

namespace {

VizoCIH* Clip(VizoValue* v) {
  return (v != nullptr && v->GetKind() == VizoValue::kCIH && v->IsDefined()) ? static_cast<VizoCIH*>(v) : nullptr;
}

int CurrentFrame(VizoValue* v) {
  const VizoCIH* c = Clip(v);
  return c != nullptr ? c->GetCurrentFrame() : -1;
}

void JumpToFrame(VizoValue* v, int frame, bool play) {
  VizoCIH* c = Clip(v);
  if (c == nullptr || !c->IsSpriteBased()) return;
  c->SetIsPlaying(play);
  c->jumpToFrame(frame);
}

void SetPlaying(VizoValue* v, bool play) {
  if (VizoCIH* c = Clip(v)) c->SetIsPlaying(play);
}

int LabelToFrame(VizoValue* v, const char* label) {
  const VizoCIH* c = Clip(v);
  const VizoCharacterInst* inst = c != nullptr ? c->GetInstance() : nullptr;
  return inst != nullptr ? VizoMovie::labelToFrame(inst->GetTimeline(), label) : -1;
}

void RunFrameActions(VizoValue* v, int frame) {
  VizoCIH* c = Clip(v);
  const VizoCharacterInst* inst = c != nullptr ? c->GetInstance() : nullptr;
  if (inst != nullptr) VizoMovie::runFrameActions(inst->GetTimeline(), c, frame);
}

// The opcode's depth is the display list's own (a compiled duplicate already
// carries the 16384 of script depths); one beyond the 16-bit field is refused.
VizoValue* CloneSprite(VizoValue* v, const char* name, int depth) {
  if (Clip(v) == nullptr || depth < -32768 || depth > 32767) return nullptr;
  return _doCloneSprite(v, nullptr, v, VornStringC(name), depth, nullptr);
}

void RemoveClone(VizoValue* v) {
  VizoCIH* c = Clip(v);
  if (c == nullptr || c->GetParent() == nullptr) return;
  if (VizoDisplayList* list = c->GetParent()->GetDisplayList()) list->removeClonedObject(c);
}

void Translation(VizoValue* v, float* x, float* y) {
  const VizoCIH* c = Clip(v);
  *x = c != nullptr ? c->GetProceduralProperty(VizoCIH::kX) : 0.0f;
  *y = c != nullptr ? c->GetProceduralProperty(VizoCIH::kY) : 0.0f;
}

}  // namespace

VizoClipOps gVizoClipOps = {CurrentFrame, JumpToFrame, SetPlaying, LabelToFrame, RunFrameActions,
                            CloneSprite,  RemoveClone, Translation, VizoLoadAnimation};

bool VizoScriptDepth(int scriptDepth, int* internal) {
  // Internal depths are 16-bit: script depths outside -49152..16383 do not fit.
  if (scriptDepth < -49152 || scriptDepth > 16383) return false;
  *internal = scriptDepth + kVizoScriptDepthBase;
  return true;
}

VizoValue* _doCloneSprite(VizoValue* target, VizoValue* with, VizoValue* source, const VornStringC& newName, int depth,
                          VizoValue* initObject) {
  VizoValue* object = nullptr;
  gVizoActionInterpreter.valueToObject(target, with, source, &object);
  VizoCIH* s = Clip(object);
  VizoCIH* parent = s != nullptr ? s->GetParent() : nullptr;
  const VizoCharacterInst* inst = s != nullptr ? s->GetInstance() : nullptr;
  if (parent == nullptr || inst == nullptr || inst->GetCharacter() == nullptr) return gpUndefinedValue;
  // The source holds on while its place may be taken by the copy.
  s->AddRef();
  VizoCIH* copy = parent->InsertChild(s, inst->GetCharacter(), depth, &newName, initObject);
  if (copy != nullptr && copy->GetInstance() != nullptr && s->GetInstance() != nullptr)
    copy->GetInstance()->CopyRenderDataFrom(*s->GetInstance());
  s->Release();
  if (copy == nullptr) return gpUndefinedValue;
  copy->AddRef();
  VizoAnimationTarget::TickNewInsts();
  const bool alive = copy->IsDefined();
  copy->Release();
  return alive ? static_cast<VizoValue*>(copy) : gpUndefinedValue;
}

void VizoAttachMovie(VizoFile* file, VizoValue* target, void*) {
  VizoCIH* clip = (target != nullptr && target->GetKind() == VizoValue::kCIH) ? static_cast<VizoCIH*>(target) : nullptr;
  if (clip == nullptr || file == nullptr || file->mpRoot == nullptr) return;
  VizoCharacterInst* inst = VizoCharacterInst::CreateOfKind(VizoCharacterInst::kMovie, file->mpRoot);
  if (inst == nullptr) return;
  inst->SetFile(file);
  VizoMovie::gbBackgroundColorSet = false;
  clip->SetCharacterInst(inst, true);
  clip->SetDirtyState(true, true);
}

void VizoLinkMovieInto(VizoFile* file, VizoValue* target, void* context) {
  VizoCIH* clip = (target != nullptr && target->GetKind() == VizoValue::kCIH) ? static_cast<VizoCIH*>(target) : nullptr;
  if (clip == nullptr || file == nullptr || file->mpRoot == nullptr) return;
  clip->AddRef();
  // A clip with a member table is emptied first (its unload runs): a movie
  // whose functions live on stays behind as a zombie and keeps its image.
  if (clip->GetInstance() != nullptr && clip->GetNativeHashVirtual() != nullptr) {
    clip->ClearCIH(true);
    // A movie whose functions live on stays behind as a zombie; a fresh clip in
    // its place takes the new movie.
    if (clip->IsZombie()) {
      auto* linker = static_cast<VizoLinker*>(context);
      VizoCIH* fresh = linker != nullptr ? linker->ConvertToZombie(clip) : nullptr;
      if (fresh == nullptr || fresh == clip) {
        clip->Release();
        return;
      }
      fresh->AddRef();
      clip->Release();
      clip = fresh;
    }
    if (VizoNativeHash* h = clip->GetNativeHashVirtual()) h->ClearData();
  }
  clip->SetLoadState(VizoCIH::kLoadNormal);
  clip->setIsDefined(true);
  VizoAttachMovie(file, clip, context);
  if (clip->GetInstance() != nullptr && clip->GetInstance()->GetFile() == file) {
    clip->SetDirtyState(true, false);
    clip->tick();
    clip->SetDirtyState(true, true);
  }
  clip->Release();
}

void VizoUnloadMovie(VizoValue* target, void* context) {
  VizoCIH* clip = (target != nullptr && target->GetKind() == VizoValue::kCIH && target->IsDefined())
                      ? static_cast<VizoCIH*>(target)
                      : nullptr;
  if (clip == nullptr) return;
  clip->AddRef();
  const int depth = clip->GetDepth();
  clip->SetLoadState(VizoCIH::kLoadNormal);
  clip->ClearCIH(false);
  if (clip->IsZombie()) {
    auto* linker = static_cast<VizoLinker*>(context);
    VizoCIH* fresh = linker != nullptr ? linker->ConvertToZombie(clip) : nullptr;
    if (fresh != nullptr && fresh != clip) fresh->SetDepth(depth);
  } else {
    clip->SetCharacterInst(nullptr, false);
    clip->SetDepth(depth);
  }
  clip->Release();
}
