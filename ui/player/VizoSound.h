// The script Sound: plays a sound that a movie exports by name, through the host.
#pragma once

#include <cstdint>

#include "ui/player/VizoObject.h"

namespace vizo_image {
struct Root;
}

class VizoSound : public VizoObject {
 public:
  // new Sound in a script of the given movie (null: attachSound finds nothing);
  // the arguments are ignored. Null when the pool is exhausted.
  static VizoSound* Construct(const vizo_image::Root* movie);
  explicit VizoSound(const vizo_image::Root* movie) : VizoObject(kSound, 8), mpMovie(movie) {}
  VizoValue* objectMemberLookup(VizoValue* target, const VornStringC* name) override;
  uint32_t GetSoundData() const { return mSoundData; }
  const char* GetExportName() const { return mpExportName; }
  static void CleanNativeFunctions();

  static VizoValue* sMethod_attachSound(VizoValue* self, int argc);
  static VizoValue* sMethod_start(VizoValue* self, int argc);
  static VizoValue* sMethod_stop(VizoValue* self, int argc);
  static VizoNativeFunction* psMethod_attachSound;
  static VizoNativeFunction* psMethod_start;
  static VizoNativeFunction* psMethod_stop;

 private:
  const vizo_image::Root* mpMovie;
  uint32_t mSoundData = 0;             // the sound character's host-handle word
  const char* mpExportName = nullptr;  // owned by the movie
};
