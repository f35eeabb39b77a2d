// Fix-up of a movie image in place: offsets become bank addresses, host objects
// are loaded, labels get their tables; link fills in imported characters and
// turns character ids into addresses; unresolve puts every word back as it was
// on disc. Images come from outside, so each is checked in full before the first
// word is changed.
#pragma once

#include <cstdint>

#include "ui/player/VizoImage.h"

struct VizoFile;
class VizoLoader;

namespace VizoCharacterAnimation {

// True when every offset, count, character id and kind of the image and its
// constant file stays inside the blocks and no rewritten word is reached twice.
// On refusal one line goes to the print channel.
bool CheckImage(const uint8_t* image, uint32_t imageSize, const uint8_t* constants, uint32_t constantsSize);

// Checks, then resolves; the root record, or null when the image was refused
// (it is then left as it was). The movies it imports are requested from the
// loader, when there is one.
vizo_image::Root* Resolve(uint8_t* image, uint32_t imageSize, uint8_t* constants, uint32_t constantsSize,
                          void* hostData, VizoLoader* loader = nullptr);
void Link(vizo_image::Root* root, void* hostData);
// linked: whether Link ran (a file can die resolved but never linked).
void Unresolve(vizo_image::Root* root, uint8_t* image, bool linked);

int IsImport(const vizo_image::Root* root, int id);
int UnmapCharacter(const vizo_image::Root* root, const void* character);
int GetIDFromImportFile(const vizo_image::Root* root, int importIndex);
vizo_image::Character* FindExport(const vizo_image::Root* root, const char* name);
// The digit after ':' at byte 8, else 6.
int GetSwfVersion(const uint8_t* image, uint32_t imageSize);

}  // namespace VizoCharacterAnimation

namespace VizoMovie {

// The timeline steps of fix-up and unresolve, over an image that CheckImage
// accepted: frames and controls become addresses, their byte code is prepared
// (counter: the root's resolver count) and the labels get a fresh table;
// unresolve writes every offset back and destroys the table, so that the image
// can be given back and later resolved again.
void resolve(vizo_image::Timeline& timeline, uint8_t* image, uint32_t imageSize, const uint8_t* constants,
             uint32_t constantsSize, be_u32* counter);
void unresolve(vizo_image::Timeline& timeline, const uint8_t* image, be_u32* counter);

}  // namespace VizoMovie
