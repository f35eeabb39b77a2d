// The render objects the program made for linked files (render states,
// texture-object arrays, models found sound), by address. A primitive's State
// and Texture fields, a model's texture slots and a child model in another
// file must name one of them: file data cannot make the drawing code read or
// write through a pointer it chose.
#pragma once

#include <cstddef>

namespace VornGLInternal {

// kLinkData: memory a link name registered with its size stands for.
enum class RenderObjectKind { kState, kTexture, kModel, kLinkData };

void AddRenderObject(const void* object, size_t bytes, RenderObjectKind kind);
void RemoveRenderObject(const void* object);
// True when [p, p + bytes) lies inside one live object of the kind.
bool IsRenderObject(const void* p, size_t bytes, RenderObjectKind kind);
// 1 when [p, p + bytes) lies inside one live object of any kind, -1 when p lies
// inside one but the range runs past its end, 0 when p lies in none.
int RenderObjectExtent(const void* p, size_t bytes);

}  // namespace VornGLInternal
