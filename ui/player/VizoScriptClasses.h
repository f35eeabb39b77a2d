// The built-in classes that new builds by name, each as a factory that reads its
// arguments from the interpreter's value stack (the first on top) and leaves
// them there: the interpreter's object creation looks a class name up here.
#pragma once

class VizoValue;

struct VizoScriptClassFactory {
  const char* name;
  // target: the clip whose script runs (null outside a clip). Null when the
  // pools are exhausted.
  VizoValue* (*make)(VizoValue* target, int argumentCount);
};

constexpr int kVizoScriptClassCount = 9;
extern const VizoScriptClassFactory kVizoScriptClassFactories[kVizoScriptClassCount];
