// The clip tests' fixture: assembled movies shown at level 0, a recording host
// that logs traces (without their prefix) and the display list's place, move and
// remove, and one frame step at a time.
#pragma once

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/vizo_show.h"
#include "tests/ui/player/player_fixture.h"
#include "tools/vizo/movie.h"
#include "tools/vizo/movie_text.h"
#include "ui/player/VizoActionQueue.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoCharacterAnimation.h"
#include "ui/player/VizoClipControl.h"
#include "ui/player/VizoDisplayList.h"
#include "ui/player/VizoFile.h"
#include "ui/player/VizoGlobals.h"

namespace {

std::vector<std::string>* gLog = nullptr;

void Print(const char* format, ...) {
  char line[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  // One entry per trace line, without the prefix.
  std::string s = line;
  if (s.rfind("VizoTrace: ", 0) == 0) s = s.substr(11);
  while (!s.empty() && s.back() == '\n') s.pop_back();
  gLog->push_back(s);
}
std::string NameOf(VizoCIH* h) { return h->GetName().c_str(); }
void Placed(VizoCIH* h) { gLog->push_back("place " + NameOf(h) + "@" + std::to_string(h->GetDepth())); }
void Moved(VizoCIH* h) { gLog->push_back("move " + NameOf(h)); }
void Removed(VizoCIH* h) { gLog->push_back("remove " + NameOf(h)); }
void FreeImage(void* image) { gVizoFuncs.pFree(image); }

class ClipTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    gLog = &log;
    saved = gVizoFuncs;
    gVizoFuncs.pPrint = Print;
    gVizoFuncs.pFreeMovie = FreeImage;
    VizoSetSwfVersion(7);
  }
  void TearDown() override {
    gVizoDisplayHooks = {};
    VizoSetAnimationAtLevel(0, nullptr);
    VizoAnimationTarget::Shutdown();
    gVizoFuncs = saved;
    gLog = nullptr;
    PlayerTest::TearDown();
  }
  static uint8_t* Bank(const std::vector<uint8_t>& v) { return VizoTestCopyToPlayer(v); }
  // Assembles the movie text, resolves and links it and shows it at level 0.
  bool Show(const char* text) {
    std::string error;
    level = VizoTestShowText(text, "movie", &error);
    if (level == nullptr) {
      ADD_FAILURE() << error;
      return false;
    }
    gVizoDisplayHooks = {Placed, Moved, Removed};
    return true;
  }
  // One frame step; what it logged.
  std::vector<std::string> Step() {
    log.clear();
    VizoAnimationTarget::FrameStep();
    EndFrame();
    return log;
  }
  VizoCIH* Child(const char* name) {
    const VornStringC n(name);
    VizoValue* v = level->GetNativeHashVirtual()->Lookup(&n);
    return (v != nullptr && v->GetKind() == VizoValue::kCIH) ? static_cast<VizoCIH*>(v) : nullptr;
  }

  using Log = std::vector<std::string>;
  Log log;
  VizoCIH* level = nullptr;
  VizoUserFunctions saved;
};

}  // namespace
