// What the geometry, light and post-processing parts share: singly linked
// lists through mNext, render-group lists through mGroupNext, and the reading
// of a section of descriptors holding keyframe behaviours.
#pragma once

#include <strings.h>

#include <cstdint>
#include <new>

#include "effects/pyrelfx/pyreltext.h"

struct cPyrelEffectDefinition;

template <typename T>
void PyrelListAppend(T** head, T* item) {
  while (*head) head = &(*head)->mNext;
  *head = item;
}

// True when item was in the list.
template <typename T>
bool PyrelListUnlink(T** head, T* item) {
  for (; *head; head = &(*head)->mNext)
    if (*head == item) {
      *head = item->mNext;
      return true;
    }
  return false;
}

// Each descriptor of a part joins the list of its render group (held at the last group).
template <typename D, unsigned int N>
void PyrelGroupsAttach(D* first, cPyrelEffectDefinition* def, D* (&groups)[N]) {
  for (D* d = first; d; d = d->mNext) {
    if (d->mRenderGroup > N - 1) d->mRenderGroup = N - 1;
    d->mDefinition = def;
    d->mGroupNext = groups[d->mRenderGroup];
    groups[d->mRenderGroup] = d;
  }
}

template <typename D, unsigned int N>
void PyrelGroupsRemove(D* first, D* (&groups)[N]) {
  for (D* d = first; d; d = d->mNext) {
    for (D** link = &groups[d->mRenderGroup]; *link; link = &(*link)->mGroupNext)
      if (*link == d) {
        *link = d->mGroupNext;
        break;
      }
    d->mGroupNext = nullptr;
  }
}

// A section of descriptor heads, each holding behaviour heads and key lines.
// addDescriptor(args) and addBehaviour() return false to skip the head's block;
// descriptorKey(args) and behaviourKey(args) take the other lines.
template <typename AddD, typename AddB, typename KeyD, typename KeyB>
void PyrelSectionRead(const char* text, unsigned int len, unsigned int& pos, const char* descriptorHead,
                      const char* behaviourHead, AddD addDescriptor, AddB addBehaviour, KeyD descriptorKey,
                      KeyB behaviourKey) {
  enum { kEffect, kDescriptor, kBehaviour } level = kEffect;
  cPyrelArgsParser args;
  int depth = 0;
  while (pos < len) {
    pos = args.BuildArgs(text, pos, len);
    if (args.Empty()) continue;
    if (args.IsChunkHeader()) {
      if (level == kEffect && strcasecmp(args.Arg(1), descriptorHead) == 0 && addDescriptor(args))
        level = kDescriptor;
      else if (level == kDescriptor && strcasecmp(args.Arg(1), behaviourHead) == 0 && addBehaviour())
        level = kBehaviour;
      else
        pos = args.ChunkSkip(text, pos, len);
      continue;
    }
    if (args.FirstIs('{')) {
      ++depth;
      continue;
    }
    if (args.FirstIs('}')) {
      --depth;
      if (level == kEffect) {
        if (depth <= 0) break;
      } else {
        level = level == kBehaviour ? kDescriptor : kEffect;
      }
      continue;
    }
    if (level == kDescriptor) descriptorKey(args);
    if (level == kBehaviour) behaviourKey(args);
  }
}

// A part's descriptors: made by the plugin of that name, kept in file order,
// each de-initialised and returned to the part's allocator when it goes.
template <typename D, typename Plugins, typename Alloc>
D* PyrelDescriptorAdd(D** first, uint32_t& count, Plugins& plugins, const char* pluginName, Alloc alloc,
                      const char* label) {
  auto* plugin = plugins.GetpPlugin(pluginName);
  if (!plugin) return nullptr;
  void* mem = alloc(sizeof(D), label);
  if (!mem) return nullptr;
  D* d = new (mem) D();
  d->Init(plugin);
  PyrelListAppend(first, d);
  ++count;
  return d;
}

template <typename D, typename Free>
void PyrelDescriptorRemove(D** first, uint32_t& count, D* d, Free release) {
  if (!PyrelListUnlink(first, d)) return;
  d->DeInit();
  release(d);
  --count;
}

template <typename D, typename Free>
void PyrelDescriptorsClear(D** first, uint32_t& count, Free release) {
  for (D* d = *first; d;) {
    D* next = d->mNext;
    d->DeInit();
    release(d);
    d = next;
  }
  *first = nullptr;
  count = 0;
}
