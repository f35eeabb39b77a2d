// The persistent function objects of the kinds that live with their bank
// (stateless channels and pose animations): one per map, made when the bank is
// prepared and kept on the bank's list until the bank goes. The bank tools
// reserve a word in front of the map for the object; it is left as the file
// has it, and the object is found on the lists instead.
#pragma once

#include "animation/FnAnim.h"

namespace VornGLAnim {

// The object for the map, made on the list of the bank being prepared when it
// has none yet; null when no memory was left.
FnAnimMemoryMap* MakeInBankObject(AnimMemoryMap* map);
// The object a prepared map names, or null.
FnAnimMemoryMap* GetInBankObject(const AnimMemoryMap* map);
// Ends the objects made outside any bank's preparation (at shut-down).
void ReleaseLooseBankObjects();
// Bytes in front of a map that the bank tools keep for the object image.
inline int InBankImageSize(AnimTypeId::Type kind) {
  return kind == AnimTypeId::kPoseAnim ? 20 : (kind == AnimTypeId::kStatelessQ || kind == AnimTypeId::kStatelessF3) ? 24 : 0;
}

}  // namespace VornGLAnim
