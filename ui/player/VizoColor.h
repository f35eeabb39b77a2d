// The script Color: reads and changes the colour transform of one movie clip.
#pragma once

#include "ui/player/VizoObject.h"

class VizoCIH;

class VizoScriptColour : public VizoObject {
 public:
  // new Color(target): a text names a target path; the target is kept only when
  // it is a clip handle whose instance is a movie clip or a dynamic text field.
  static VizoScriptColour* Construct(int argumentCount);
  // As above, a text resolved as a target path from the clip (through the interpreter).
  static VizoScriptColour* ConstructFrom(VizoValue* clip, int argumentCount);
  explicit VizoScriptColour(VizoValue* target);
  VizoCIH* GetTarget() const { return mpTarget; }
  // setRGB, getRGB, getTransform and setTransform, ignoring case.
  VizoValue* objectMemberLookup(VizoValue* target, const VornStringC* name) override;
  void DestroyGCPointers() override;
  void RegisterReferences() override;
  static void CleanNativeFunctions();

  static VizoValue* sMethod_setRGB(VizoValue* self, int argc);
  static VizoValue* sMethod_getRGB(VizoValue* self, int argc);
  static VizoValue* sMethod_getTransform(VizoValue* self, int argc);
  static VizoValue* sMethod_setTransform(VizoValue* self, int argc);
  static VizoNativeFunction* psMethod_setRGB;
  static VizoNativeFunction* psMethod_getRGB;
  static VizoNativeFunction* psMethod_getTransform;
  static VizoNativeFunction* psMethod_setTransform;

 private:
  VizoCIH* mpTarget = nullptr;  // counted
};

// The object a target path names, from the running script's clip: names joined
// by "." or "/", a leading "/" starting at level 0's root. Null when nothing.
VizoValue* VizoResolveTargetPath(const char* path);
