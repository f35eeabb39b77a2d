/*
 * Publishes the global matrices to the dynamic loader under their link names and withdraws them
 * again. SymbolInit moves the matrices from the host bank into an allocated one and registers
 * member addresses inside it; UnSymbolInit drops the names, moves the values back and frees the
 * block. Both judge whether the move has happened by comparing gpGlobalMatrices with the host
 * bank.
 */
#include "graphics/runtime/allocator.h"
#include "graphics/runtime/device.h"
#include "graphics/runtime/dlopen.h"
#include "graphics/runtime/viewport.h"

namespace VornGL {

namespace {

// Asset files name the global matrices by 32-bit words, so while they are
// registered the matrices live in the library's memory.
struct LinkName {
  const char* name;
  // A member pointer rather than an address, because the bank moves; SymbolInit applies it to the
  // bank bound at that moment.
  MATRIX4 VornGLInternal::GlobalMatrices::*matrix;
};
constexpr LinkName kLinkNames[] = {
    {"VornGL::ViewPort::gpProjectionMatrix", &VornGLInternal::GlobalMatrices::projection},
    {"VornGL::ViewPort::gpViewMatrix", &VornGLInternal::GlobalMatrices::view},
    {"VornGL::ViewPort::gpModelMatrix", &VornGLInternal::GlobalMatrices::model},
    {"VornGL::ViewPort::gpModelViewMatrix", &VornGLInternal::GlobalMatrices::modelView},
    {"VornGL::ViewPort::gpViewProjectionMatrix", &VornGLInternal::GlobalMatrices::viewProjection},
    {"VornGL::ViewPort::gpViewProjectionGuardbandMatrix", &VornGLInternal::GlobalMatrices::guardband},
    {"VornGL::ViewPort::gpModelViewProjectionMatrix", &VornGLInternal::GlobalMatrices::modelViewProjection},
    {"VornGL::ViewPort::gpIdentity", &VornGLInternal::GlobalMatrices::identity},
    {"VornGL::Model::gpScaleMatrix", &VornGLInternal::GlobalMatrices::modelScale},
};

}  // namespace

void SymbolInit() {
  using VornGLInternal::GlobalMatrices;
  // On a repeated call the bank has already moved, so nothing is allocated and the names are just
  // registered again.
  if (VornGLInternal::gpGlobalMatrices == VornGLInternal::HostGlobalMatrices()) {
    auto* bank = static_cast<GlobalMatrices*>(VornGLInternal::VornGLMalloc(sizeof(GlobalMatrices), "VornGL::GlobalMatrices"));
    if (bank == nullptr) {
      CallAbortHandler();
      return;
    }
    *bank = *VornGLInternal::HostGlobalMatrices();
    // Binding follows the copy so the current values carry over, and precedes the loop, which
    // takes its addresses through gpGlobalMatrices.
    VornGLInternal::BindGlobalMatrices(bank);
  }
  for (const LinkName& l : kLinkNames)
    DynamicLoader::RegisterVar(l.name, &(VornGLInternal::gpGlobalMatrices->*l.matrix), sizeof(MATRIX4));
}

void UnSymbolInit() {
  for (const LinkName& l : kLinkNames) DynamicLoader::UnRegisterVar(l.name);
  VornGLInternal::GlobalMatrices* bank = VornGLInternal::gpGlobalMatrices;
  VornGLInternal::GlobalMatrices* host = VornGLInternal::HostGlobalMatrices();
  if (bank != host) {
    *host = *bank;
    // Rebind before the free, or gpGlobalMatrices would point at released memory.
    VornGLInternal::BindGlobalMatrices(host);
    VornGLInternal::VornGLFree(bank, sizeof(VornGLInternal::GlobalMatrices));
  }
}

}  // namespace VornGL
