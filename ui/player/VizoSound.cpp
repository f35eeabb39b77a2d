/*
 * Lets a script object find a sound by its export name in a movie and have the host play it.
 * Member lookup hands out shared native functions; attachSound resolves the name to a sound
 * character and stores its sound word and export name, and start passes both to the host callback.
 * Until an attachment has succeeded, start does nothing. The stored name points into the movie, so
 * the movie has to stay loaded while the object may still be started.
 */
#include "ui/player/VizoSound.h"

#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoHostHandles.h"
#include "ui/player/VizoImage.h"
#include "ui/player/VizoMemberTables.h"
#include "ui/player/VizoNativeArgs.h"

VizoNativeFunction* VizoSound::psMethod_attachSound = nullptr;
VizoNativeFunction* VizoSound::psMethod_start = nullptr;
VizoNativeFunction* VizoSound::psMethod_stop = nullptr;

namespace {

// The kind is checked before the static cast, so null, an undefined value or a value of another
// kind gives null rather than a wrongly typed pointer.
VizoSound* AsSound(VizoValue* v) {
  return (v != nullptr && v->IsDefined() && v->GetKind() == VizoValue::kSound) ? static_cast<VizoSound*>(v) : nullptr;
}

}  // namespace

VizoSound* VizoSound::Construct(const vizo_image::Root* movie) { return new VizoSound(movie); }

VizoValue* VizoSound::objectMemberLookup(VizoValue*, const VornStringC* name) {
  if (name == nullptr) return nullptr;
  const VizoMemberEntry* e = SoundMembersIndex::in_word_set(name->c_str(), name->GetLength());
  if (e == nullptr) return nullptr;
  // Number 3 and anything else in the member table land in the default, so a new table entry needs
  // its own case or it resolves to stop.
  switch (e->number) {
    case 1: return VizoSharedMethod(psMethod_attachSound, sMethod_attachSound);
    case 2: return VizoSharedMethod(psMethod_start, sMethod_start);
    default: return VizoSharedMethod(psMethod_stop, sMethod_stop);
  }
}

void VizoSound::CleanNativeFunctions() {
  VizoCleanSharedMethod(psMethod_attachSound);
  VizoCleanSharedMethod(psMethod_start);
  VizoCleanSharedMethod(psMethod_stop);
}

// The first export of that name, ignoring case, decides: when it is not a sound
// the earlier attachment stays.
VizoValue* VizoSound::sMethod_attachSound(VizoValue* self, int argc) {
  using namespace vizo_image;
  VizoSound* s = AsSound(self);
  if (s == nullptr || argc < 1 || s->mpMovie == nullptr) return gpUndefinedValue;
  VornStringC name;
  VizoNativeArg(0, argc)->toString(name);
  const Root* root = s->mpMovie;
  const Export* exports = At<Export>(root->exports);
  for (uint32_t k = 0; exports != nullptr && k < root->exportCount; ++k) {
    const char* exportName = At<char>(exports[k].name);
    if (exportName == nullptr || !VornStringC(exportName).EqualNoCase(name)) continue;
    // The id may be stored negative; its magnitude is the index into the character table, so -7
    // and 7 both select entry 7.
    const int32_t id = exports[k].id < 0 ? -exports[k].id : exports[k].id.get();
    const be_u32* table = At<be_u32>(root->characters);
    const auto* c = (table != nullptr && static_cast<uint32_t>(id) < root->characterCount)
                        ? At<Character>(table[static_cast<uint32_t>(id)])
                        : nullptr;
    if (c != nullptr && c->kind == vizo_image::kSound) {
      s->mSoundData = static_cast<const vizo_image::Sound*>(c)->sound;
      s->mpExportName = exportName;
    }
    break;
  }
  return gpUndefinedValue;
}

VizoValue* VizoSound::sMethod_start(VizoValue* self, int) {
  VizoSound* s = AsSound(self);
  // A sound word of 0 means nothing has been attached.
  if (s == nullptr || s->mSoundData == 0 || gVizoFuncs.pStartSound == nullptr) return gpUndefinedValue;
  gVizoFuncs.pStartSound(VizoHostHandles::Get(s->mSoundData), const_cast<char*>(s->mpExportName));
  return gpUndefinedValue;
}

VizoValue* VizoSound::sMethod_stop(VizoValue*, int) { return gpUndefinedValue; }
