// Shows a movie written by the movie tools at level 0 of a running player: the
// image and constants are copied into player memory, resolved, linked and
// attached. Null (the copies freed) when the player refuses the image.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tools/vizo/movie.h"
#include "tools/vizo/movie_text.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoCharacterAnimation.h"
#include "ui/player/VizoClipControl.h"
#include "ui/player/VizoFile.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VornString.h"

inline uint8_t* VizoTestCopyToPlayer(const std::vector<uint8_t>& bytes) {
  auto* p = static_cast<uint8_t*>(gVizoFuncs.pAlloc(static_cast<unsigned>(bytes.size())));
  std::memcpy(p, bytes.data(), bytes.size());
  return p;
}

// A movie image and constants already in player memory, resolved with hostData
// as the load's host data, linked and attached at level 0. Null when the player
// refuses the image; the memory stays the caller's.
inline VizoCIH* VizoTestAttachAtLevel0(uint8_t* image, uint32_t imageSize, uint8_t* constants,
                                       uint32_t constantsSize, void* hostData, const char* fileName) {
  vizo_image::Root* root = VizoCharacterAnimation::Resolve(image, imageSize, constants, constantsSize, hostData);
  if (root == nullptr) return nullptr;
  VizoCharacterAnimation::Link(root, hostData);
  auto* file = new VizoFile(VornStringC(fileName));
  file->mpImage = image;
  file->mpRoot = root;
  file->mpHostData = hostData;
  file->mbLinked = true;
  file->setState(VizoFile::kLinked);
  ++file->mRefCount;
  VizoCIH* level = VizoCIH::Create("_level0", nullptr);
  VizoSetAnimationAtLevel(0, level);
  VizoAttachMovie(file, level, nullptr);
  VizoFile::Release(file);
  return level;
}

inline VizoCIH* VizoTestShowAtLevel0(const brisko::tools::VizoFiles& files, const char* fileName) {
  uint8_t* image = VizoTestCopyToPlayer(files.image);
  uint8_t* constants = VizoTestCopyToPlayer(files.constants);
  VizoCIH* level = VizoTestAttachAtLevel0(image, uint32_t(files.image.size()), constants,
                                          uint32_t(files.constants.size()), image, fileName);
  gVizoFuncs.pFree(constants);
  if (level == nullptr) gVizoFuncs.pFree(image);
  return level;
}

// The movie in its text form, written and shown at level 0; null with the
// reason in *error when the text does not parse or the player refuses it.
inline VizoCIH* VizoTestShowText(const std::string& text, const char* fileName, std::string* error) {
  brisko::tools::VizoMovieSource m;
  if (!brisko::tools::VizoParseText(text, &m, error)) return nullptr;
  VizoCIH* level = VizoTestShowAtLevel0(brisko::tools::VizoWrite(m), fileName);
  if (level == nullptr) *error = "refused";
  return level;
}
