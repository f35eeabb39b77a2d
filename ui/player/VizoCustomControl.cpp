/*
 * Keeps the host informed about clips that act as custom controls. Each tick of a sprite-based
 * clip ends up in ProcessCustomControls, which decides once per instance which kind of control it
 * is, then refreshes its target path and tick and either encodes its parameters or calls the
 * host's create hook. The host later reads the record back through VizoDescribeCustomControl.
 * Records come from the non-collected pool, which must exist before one is made.
 */
#include "ui/player/VizoCustomControl.h"

#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoDisplayList.h"
#include "ui/player/VizoFile.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoImage.h"

// Being noexcept, a null result makes the new expression yield null without running the
// constructor, so callers have to test it.
void* VizoCustomControl::operator new(std::size_t size) noexcept {
  return gpNonGCPoolManager != nullptr ? gpNonGCPoolManager->Allocate(static_cast<uint32_t>(size)) : nullptr;
}

void VizoCustomControl::operator delete(void* p, std::size_t size) {
  if (p != nullptr && gpNonGCPoolManager != nullptr) gpNonGCPoolManager->Deallocate(p, static_cast<uint32_t>(size));
}

namespace {

// The state sits in bits 4 and 5 of the instance flags, so kNamedByControlType is stored as 0x30
// and the other flags stay untouched.
constexpr uint8_t kStateMask = 0x30, kStateShift = 4;
enum State { kUndetermined = 0, kNamedByType = 1, kNone = 2, kNamedByControlType = 3 };

// Takes the file of the nearest handle that has one, starting with the clip itself.
const VizoFile* FileOf(const VizoCIH* clip) {
  int n = 0;
  for (const VizoCIH* c = clip; c != nullptr && n < 4096; c = c->GetParent(), ++n) {
    if (c->GetInstance() != nullptr && c->GetInstance()->GetFile() != nullptr) return c->GetInstance()->GetFile();
  }
  return nullptr;
}

}  // namespace

bool VizoCIH::ProcessCustomControls() {
  if (!IsSpriteBased()) return false;
  int state = (mpInst->mFlags & kStateMask) >> kStateShift;
  const VornStringC typeName("_type"), controlName("_CustomControlType");
  // The members are looked up only while the state is undetermined. The answer is then kept in the
  // flags, which spares plain clips the two lookups on later ticks.
  if (state == kUndetermined) {
    state = mHash.Lookup(&typeName) != nullptr ? kNamedByType
            : mHash.Lookup(&controlName) != nullptr ? kNamedByControlType
                                                    : kNone;
    mpInst->mFlags = static_cast<uint8_t>((mpInst->mFlags & ~kStateMask) | (state << kStateShift));
  }
  if (state == kNone) return false;
  VizoCustomControl* cc = mpInst->GetCustomControl();
  if (cc == nullptr) return false;
  VizoValue* t = gVizoActionInterpreter.getVariable(this, nullptr, VornStringC("_target"));
  if (t != nullptr) t->toString(cc->target);
  cc->updateTick = gnCurTick;
  if (state == kNamedByType) {
    if (VizoValue* type = mHash.Lookup(&typeName)) type->toString(cc->type);
    const VizoCIH* first = GetFirstChild();
    const vizo_image::Character* c = first != nullptr && first->GetInstance() != nullptr ? first->GetInstance()->GetCharacter() : nullptr;
    // With a query hook installed, the kind of the first child's character decides: any answer but
    // 1 filters the control out.
    const bool filtered = gVizoFuncs.pCustomControlQuery != nullptr && c != nullptr &&
                          gVizoFuncs.pCustomControlQuery(static_cast<uint32_t>(c->kind)) != 1;
    // Cleared even for a filtered control, so old parameters do not linger.
    cc->parameters.Clear();
    if (!filtered) urlEncodeCustomRender(cc->parameters);
  } else if (gVizoInitParms.flags[VizoInitParmsT::kCustomControls] && gVizoFuncs.pCustomControlCreate != nullptr) {
    const VizoFile* file = FileOf(this);
    const void* data = file != nullptr ? file->mpHostData : nullptr;
    VizoCustomControlCreateArgs args{data, cc->target.c_str(), this, cc->handle, 1, data};
    // The previous handle is passed in and is replaced only if the hook returns a new one.
    if (void* h = gVizoFuncs.pCustomControlCreate(&args)) cc->handle = h;
  }
  if (gVizoDisplayHooks.moved != nullptr) gVizoDisplayHooks.moved(this);
  return true;
}

// Needs both a control record and a first child. On a null result characterData is left unwritten,
// so the caller must test the result first.
const VizoCustomControl* VizoDescribeCustomControl(VizoCIH* control, uint32_t* characterData) {
  const VizoCharacterInst* inst = control != nullptr ? control->GetInstance() : nullptr;
  const VizoCustomControl* cc = inst != nullptr ? inst->PeekCustomControl() : nullptr;
  const VizoCIH* first = cc != nullptr ? control->GetFirstChild() : nullptr;
  if (first == nullptr) return nullptr;
  const vizo_image::Character* c = first->GetInstance() != nullptr ? first->GetInstance()->GetCharacter() : nullptr;
  *characterData = c != nullptr ? static_cast<uint32_t>(c->kind) : 0u;
  return cc;
}
