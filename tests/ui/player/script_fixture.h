// Runs assembled scripts on a root clip at level 0 and collects what they print.
#pragma once

#include <cstdarg>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/ui/player/player_fixture.h"
#include "tools/vizo/actions.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoGlobals.h"

inline std::string gScriptPrinted;

class ScriptTest : public PlayerTest {
 protected:
  struct Loaded {
    uint8_t* image = nullptr;
    uint8_t* constants = nullptr;
    uint32_t imageSize = 0, constantsSize = 0, codeOffset = 0;
    std::vector<uint8_t> original;
  };
  static void Print(const char* format, ...) {
    char line[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    gScriptPrinted += line;
  }
  void SetUp() override {
    PlayerTest::SetUp();
    gScriptPrinted.clear();
    gVizoFuncs.pPrint = Print;
    root = VizoCIH::Create("", nullptr);
    root->SetInstanceKind(9);
    VizoSetAnimationAtLevel(0, root);
  }
  void TearDown() override {
    for (Loaded& l : loaded) {
      uint32_t counter = 0;
      gVizoActionInterpreter.unresolveStream(l.image + l.codeOffset, l.image, &counter);
      gVizoFuncs.pFree(l.image);
      gVizoFuncs.pFree(l.constants);
    }
    loaded.clear();
    VizoSetAnimationAtLevel(0, nullptr);
    gVizoFuncs.pPrint = nullptr;
    PlayerTest::TearDown();
  }
  static uint8_t* Bank(const std::vector<uint8_t>& v) {
    auto* p = static_cast<uint8_t*>(gVizoFuncs.pAlloc(static_cast<unsigned>(v.size() + 4)));
    std::memcpy(p, v.data(), v.size());
    return p;
  }
  // Assembles and prepares a script; null (with the failure) when either refuses.
  const uint8_t* Load(const std::string& text) {
    brisko::tools::VizoScriptFiles files;
    std::string error;
    if (!brisko::tools::VizoAssembleScript(text, &files, &error)) {
      ADD_FAILURE() << error;
      return nullptr;
    }
    Loaded l;
    l.image = Bank(files.image);
    l.constants = Bank(files.constants);
    l.imageSize = static_cast<uint32_t>(files.image.size());
    l.constantsSize = static_cast<uint32_t>(files.constants.size());
    l.codeOffset = files.codeOffset;
    l.original = files.image;
    uint32_t counter = 0;
    if (!gVizoActionInterpreter.resolveStream(l.image + l.codeOffset, l.image, l.imageSize, l.constants,
                                              l.constantsSize, &counter)) {
      gVizoFuncs.pFree(l.image);
      gVizoFuncs.pFree(l.constants);
      return nullptr;
    }
    loaded.push_back(l);
    return l.image + l.codeOffset;
  }
  // Runs loaded code as one frame's action list on target and gives what it traced.
  std::string RunFrame(const uint8_t* code, VizoCIH* target) {
    gScriptPrinted.clear();
    gVizoActionInterpreter.StartFrame();
    const int state = gVizoActionInterpreter.PrepareForExecution();
    gVizoActionInterpreter.runStream(code, target, -1, target);
    gVizoActionInterpreter.CleanupAfterExecution(state);
    return gScriptPrinted;
  }
  // Runs a script as a frame action list and gives what it traced.
  std::string Run(const std::string& text) {
    const uint8_t* code = Load(text);
    if (code == nullptr) return "<refused>";
    std::string traced = RunFrame(code, root);
    EXPECT_EQ(gVizoActionInterpreter.GetStackCount(), 0);
    return traced;
  }
  // A table of scripts, each with everything it traces.
  struct TracedCase {
    const char* name;
    std::string script;
    const char* traced;
  };
  void ExpectTraces(std::initializer_list<TracedCase> cases) {
    for (const TracedCase& c : cases) EXPECT_EQ(Run(c.script), c.traced) << c.name;
  }
  // The budget stops a script where the plain opcodes stop: for every budget from
  // first to total (the script's whole count) the opcode refused is counted too,
  // and each trace shows once its Trace, opcode number `at`, fits. forms >= 0: the
  // fused forms found in the script each time.
  struct TraceAt {
    const char* text;
    uint32_t at;
  };
  void ExpectBudgetStops(const std::string& script, uint32_t first, uint32_t total,
                         std::initializer_list<TraceAt> traces, int forms = -1) {
    for (uint32_t budget = first; budget <= total; ++budget) {
      gVizoActionInterpreter.SetInstructionBudget(budget);
      const std::string out = Run(script);
      EXPECT_EQ(gVizoActionInterpreter.GetInstructionsExecuted(), budget < total ? budget + 1 : total) << budget;
      for (const TraceAt& t : traces) {
        EXPECT_EQ(out.find(std::string("VizoTrace: ") + t.text + "\n") != std::string::npos, budget >= t.at)
            << budget << out;
      }
      if (forms >= 0) {
        EXPECT_EQ(FusedFormsInLast(), forms) << budget;
      }
    }
    gVizoActionInterpreter.SetInstructionBudget(VizoActionInterpreter::kDefaultBudget);
  }
  // Fused forms starting in the last loaded script, from its code to the image's
  // end; with opcodes > 0 only the forms covering that many opcodes.
  int FusedFormsInLast(int opcodes = 0) const {
    const Loaded& l = loaded.back();
    int n = 0;
    for (const uint8_t* p = l.image + l.codeOffset; p < l.image + l.imageSize; ++p) {
      const int covered = gVizoActionInterpreter.FusedFormAt(p);
      n += covered > 0 && (opcodes == 0 || covered == opcodes) ? 1 : 0;
    }
    return n;
  }

  VizoCIH* root = nullptr;
  std::vector<Loaded> loaded;
};
