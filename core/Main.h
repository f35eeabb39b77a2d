// The program's life from power-on to the first frame and back: the entry
// point's body, every module's start-up in a fixed order, the boot sequence
// and the shut-down that undoes them.
#pragma once

#include <cstdint>

struct FONT;
namespace Ren {
class Scene;
}  // namespace Ren

extern FONT* gEmbeddedFont;
extern Ren::Scene* gpBootDiscEjectLoadScene;

int MainThread(int argc, char** argv);
void InitAllModules();
void BootSequence(bool skip);
void ShutdownAllModules();

// The file system's two memory hooks: flags hold a pool in the upper 16 bits
// and an allocation type in the lower 16.
void* HALXFile_MemAlloc(const char* label, int size, int flags);
void HALXFile_MemFree(void* block);
// The start-up loading-frame task (always 0).
int UpdateHomeMenuIconPrimitive(int arg, int lateTicks);

// The start-up and shut-down run as tables of named steps; each step's name is
// handed to the trace function (when one is set) just before it runs, so the
// order can be watched.
using StartupTraceFn = void (*)(const char* step);
void SetStartupTrace(StartupTraceFn fn);
struct StartupStep {
  const char* name;
  void (*run)();
};
const StartupStep* GetStartupSteps(int* count);
const StartupStep* GetShutdownSteps(int* count);
