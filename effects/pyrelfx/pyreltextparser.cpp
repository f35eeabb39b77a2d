/*
 * Reads an effect text line by line through one cPyrelArgsParser, carrying the read position from
 * call to call. GetVersion looks only at top-level heads until one settles the version. TextLoad
 * finds the first effect section, has the effect manager create its definition, and hands each
 * inner section to the parser of that part. The parts those parsers return are stored in the
 * definition, which the managers let go of before the exchange and take up again after it.
 */
#include "effects/pyrelfx/pyreltextparser.h"

#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "effects/pyrelfx/pyreleffectdefinition.h"
#include "effects/pyrelfx/pyrelforces.h"
#include "effects/pyrelfx/pyrelgeom.h"
#include "effects/pyrelfx/pyrellight.h"
#include "effects/pyrelfx/pyrelpostpro.h"
#include "effects/pyrelfx/pyrelparticles.h"
#include "effects/pyrelfx/pyreltext.h"

Vorn::Allocator::ITaggedAllocator* cPyrelTextParser::mAlloc = nullptr;

namespace {
// The keys must stay equal to the ePyrelChunk values, since ChunkOf returns them as such. The
// array is not const because cKeyStringTable takes a pointer to writable entries.
cKeyStringTable::Entry gChunkStrings[] = {
    {0, "NULL", 0},          {1, "PYREL_EFFECT", 0},         {2, "PYREL_FORCES", 0},
    {3, "PYREL_GEOM_EFFECT", 0}, {4, "PYREL_LIGHT_EFFECT", 0}, {5, "PYREL_PARTICLES", 0},
    {6, "PYREL_POSTPRO_EFFECT", 0}, {7, "PYREL_EDITOR_METADATA", 0}, {8, "BEHAVIOUR", 0},
    {9, "DESCRIPTOR", 0},    {10, "MATERIAL", 0},            {11, "WAVEFORM", 0}};

const cKeyStringTable& ChunkTable() {
  // Built on first use, so callers do not depend on the order in which static objects are
  // constructed.
  static const cKeyStringTable t(sizeof gChunkStrings / sizeof gChunkStrings[0], gChunkStrings);
  return t;
}

// A second section of a part replaces the first, which would otherwise leak.
template <typename Part, typename Manager>
void ReplacePart(cPyrelEffectDefinition* def, Part* cPyrelEffectDefinition::*slot, Part* fresh, Manager& manager) {
  // A section whose parser gave nothing leaves the part already in the slot untouched.
  if (!fresh) return;
  // The manager drops the definition while the slot still holds the old part, and gets it back
  // only after the new part is stored. Attaching earlier would hand it a definition that points at
  // a destroyed part.
  manager.DefinitionRemove(def);
  manager.EffectDestroy(def->*slot);
  def->*slot = fresh;
  manager.DefinitionAttach(def);
}
}  // namespace

// A keyword that is not in the table gives 0, the same as PYREL_CHUNK_NULL. The match is
// case-sensitive, which works on tokens because the tokeniser makes them upper case.
unsigned int cPyrelTextParser::ChunkOf(const char* keyword) { return ChunkTable().GetKey(keyword); }

float cPyrelTextParser::GetVersion(const char* text, unsigned int len) {
  if (!text || len == 0) return 0.0f;
  cPyrelArgsParser args;
  bool inMeta = false;
  unsigned int pos = 0;
  while (pos < len) {
    pos = args.BuildArgs(text, pos, len);
    if (inMeta) {
      if (args.FirstIs('}')) {
        inMeta = false;
      } else if (args.Count() > 0 && strcasecmp(args.Arg(0), "VERSION") == 0) {
        // The number may arrive as two tokens: 2 and 5 are joined to "2.5" and give 2.5. The
        // buffer holds two full tokens, the dot and the terminator.
        char joined[2 * cPyrelArgsParser::kBufferSize + 2];
        if (args.Count() > 3) std::snprintf(joined, sizeof joined, "%s.%s", args.Arg(2), args.Arg(3));
        else std::snprintf(joined, sizeof joined, "%s", args.Arg(2));
        return std::strtof(joined, nullptr);
      }
      continue;
    }
    if (!args.IsChunkHeader()) continue;
    const unsigned int kind = ChunkOf(args.Arg(1));
    // In a head the tokens are '<', keyword, word, '=', value, so Arg(4) is the section's value.
    // Metadata with any other value is skipped below like an ordinary section.
    if (kind == PYREL_CHUNK_EDITOR_METADATA && strcasecmp(args.Arg(4), "VERSION") == 0) {
      inMeta = true;
    } else if (kind == PYREL_CHUNK_EFFECT) {
      return 3.0f;
    } else if (kind >= PYREL_CHUNK_BEHAVIOUR) {
      // This test relies on the order of the enum: behaviour, descriptor, material and waveform
      // are the kinds from 8 upwards, and one of them at the top level marks an old text.
      return 0.0f;
    } else {
      // The whole body is skipped, so that heads nested in it are not taken for top-level ones.
      pos = args.ChunkSkip(text, pos, len);
    }
  }
  return 0.0f;
}

cPyrelEffectDefinition* cPyrelTextParser::TextLoad(const char* text, unsigned int len) {
  if (!text) return nullptr;
  enum { kOutside = 0, kInEffect = 1, kAfter = 3 } state = kOutside;
  cPyrelEffectDefinition* def = nullptr;
  cPyrelArgsParser args;
  int depth = 0;
  unsigned int pos = 0;
  while (pos < len) {
    pos = args.BuildArgs(text, pos, len);
    // Once the effect is closed, the remaining lines are read but ignored, so a second effect in
    // the same text is not loaded.
    if (state == kAfter) continue;
    if (state == kOutside) {
      if (!args.IsChunkHeader()) continue;
      if (ChunkOf(args.Arg(1)) == PYREL_CHUNK_EFFECT) {
        def = cPyrelEffectManager::mSingleton.EffectDefinitionCreate(args.Arg(4));
        if (!def) return nullptr;
        state = kInEffect;
      } else {
        pos = args.ChunkSkip(text, pos, len);
      }
      continue;
    }
    if (args.Empty()) continue;
    if (args.IsChunkHeader()) {
      switch (ChunkOf(args.Arg(1))) {
        case PYREL_CHUNK_FORCES:
          ReplacePart(def, &cPyrelEffectDefinition::mForces, cPyrelForceParser::TextLoad(text, len, pos, args.Arg(4)),
                      cPyrelForceManager::mSingleton);
          break;
        case PYREL_CHUNK_PARTICLES:
          ReplacePart(def, &cPyrelEffectDefinition::mParticles,
                      cPyrelParticleParser::TextLoad(text, len, pos, args.Arg(4)),
                      cPyrelParticleEffectManager::mSingleton);
          break;
        case PYREL_CHUNK_GEOM_EFFECT:
          // Same order of steps as ReplacePart, written out because the slot has to be cast to the
          // concrete effect type before it can be destroyed.
          if (cPyrelGeomEffect* geom = cPyrelGeomParser::TextLoad(text, len, pos, args.Arg(4))) {
            cPyrelGeomEffectManager& gm = cPyrelGeomEffectManager::mSingleton;
            gm.DefinitionRemove(def);
            gm.EffectDestroy(static_cast<cPyrelGeomEffect*>(def->mGeom));
            def->mGeom = geom;
            gm.DefinitionAttach(def);
          }
          break;
        case PYREL_CHUNK_LIGHT_EFFECT:
          if (cPyrelLightEffect* light = cPyrelLightParser::TextLoad(text, len, pos, args.Arg(4), def)) {
            // Instances attach at creation; a definition being read has none yet.
            cPyrelLightEffectManager::mSingleton.EffectDestroy(static_cast<cPyrelLightEffect*>(def->mLight));
            def->mLight = light;
          }
          break;
        case PYREL_CHUNK_POSTPRO_EFFECT:
          if (cPyrelPostProEffect* post = cPyrelPostProParser::TextLoad(text, len, pos, args.Arg(4))) {
            cPyrelPostProEffectManager& pm = cPyrelPostProEffectManager::mSingleton;
            pm.DefinitionRemove(def);
            pm.EffectDestroy(static_cast<cPyrelPostProEffect*>(def->mPostPro));
            def->mPostPro = post;
            pm.DefinitionAttach(def);
          }
          break;
        default:
          // The section is not skipped. Its braces are counted in depth below, which goes 1, 2, 1,
          // and known heads inside it are dispatched as if they stood directly in the effect.
          break;  // read through at this level
      }
      continue;
    }
    if (args.FirstIs('{')) {
      ++depth;
    } else if (args.FirstIs('}')) {
      // The effect's own "{" takes depth to 1 and its "}" back to 0, which ends the effect.
      if (--depth <= 0) state = kAfter;
    }
  }
  // If the text runs out before the closing brace, the definition is returned with the parts read
  // so far.
  return def;
}
