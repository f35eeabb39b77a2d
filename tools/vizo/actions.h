// The readable form of movie byte code, assembled into the player's encoding.
// One instruction a line; '#' starts a comment; labels end in ':'.
//
//   NAME                         an opcode without operands, by its name
//                                (Add2, Trace, GetVariable, CallMethod, ...)
//   push V...                    Push with a value list; V is an integer, a float
//                                (with '.' or an exponent), "text", true, false, undefined,
//                                rN (a register) or lookupN (a dictionary entry)
//   dict "a" "b" ...             DefineDictionary of strings
//   PushString "t"  PushStringGetVar "t"  PushStringGetMember "t"
//   PushStringSetVar "t"  PushStringSetMember "t"  SetTarget "t"  GotoLabel "t"
//   GetUrl "url" "target"
//   PushByte N  PushWord N  PushDWord N  PushFloat F  PushStringDictByte N
//   PushStringDictWord N  StringDictByteGetVar N  StringDictByteGetMember N
//   DictCallFuncPop N  DictCallFuncSetVar N  DictCallMethodPop N
//   DictCallMethodSetVar N  GotoFrame N  GotoFrame2 N  StoreRegister N
//   BranchAlways L  BranchIfTrue L  BranchIfFalse L       L: a label
//   op 0xNN                      any byte as an opcode (for tests of refusals)
//
// Blocks, each closed by "end":
//   function NAME P...           DefineFunction; NAME "-" is anonymous
//   function2 NAME REGS FLAGS R:P...   DefineFunction2; R 0 keeps P by name
//   with                         With over the popped object
//   try [VAR | rN]               Try; "catch" and "finally" start the other parts
//
// The code ends with an End of its own when the text does not end with one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/vizo/movie.h"

namespace brisko::tools {

// The code and the data it refers to, to be placed at offset base of an image
// (base a non-zero multiple of 4). Constants the value lists use are appended to
// *constants, so their indices run on in the order the lists appear.
bool VizoAssembleActions(const std::string& text, uint32_t base, std::vector<VizoConstantSource>* constants,
                         std::vector<uint8_t>* out, std::string* error);

// A script on its own: an image whose byte code starts at codeOffset, and its
// constant file.
struct VizoScriptFiles {
  std::vector<uint8_t> image, constants;
  uint32_t codeOffset = 0;
};
bool VizoAssembleScript(const std::string& text, VizoScriptFiles* files, std::string* error);

// The byte code at codeOffset of the image back in the text form, up to its
// first End; assembling the text again gives the same image and constants.
// Branch targets become labels "L" and their offset. False (with the reason)
// when a reference leaves the files.
bool VizoDisassembleActions(const std::vector<uint8_t>& image, uint32_t codeOffset,
                            const std::vector<uint8_t>& constants, std::string* text, std::string* error);

}  // namespace brisko::tools
