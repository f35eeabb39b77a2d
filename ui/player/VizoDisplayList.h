// The children of a clip, button or level in ascending depth, linked through
// their handles; the list holds one reference on each. Timeline controls and
// scripts place, move, re-depth and remove through it; a jump brings it to the
// state a replay of the timeline describes (mergeState).
#pragma once

#include <cstdint>

#include "ui/player/VizoCharacterInst.h"

class VizoCIH;
class VizoValue;
namespace vizo_image {
struct Control;
struct PackedCXForm;
struct PlaceObject;
}  // namespace vizo_image

// The render tree's hooks; an empty entry is skipped. A recording host logs them.
struct VizoDisplayHooks {
  void (*placed)(VizoCIH* handle);
  void (*moved)(VizoCIH* handle);
  void (*removed)(VizoCIH* handle);
};
extern VizoDisplayHooks gVizoDisplayHooks;

// One depth of the list a frame would have.
struct VizoPseudoNode {
  const vizo_image::Control* control = nullptr;
  int depth = 0;
  int frame = 0;
  bool hasData = false;  // place controls only
  const vizo_image::Character* character = nullptr;
  bool hasMatrix = false, hasCX = false, hasActions = false;
  VizoMatrix matrix = VizoIdentityMatrix();
  VizoCXForm cx = VizoCXForm::Unit();
  const vizo_image::ClipActionList* actions = nullptr;
  float ratio = 0;
  uint32_t flags = 0;
  int clipDepth = 0;
  VizoPseudoNode* next = nullptr;
};

class VizoPseudoDisplayList {
 public:
  explicit VizoPseudoDisplayList(VizoCIH* owner) : mpOwner(owner) {}
  ~VizoPseudoDisplayList();
  VizoPseudoDisplayList(const VizoPseudoDisplayList&) = delete;
  VizoPseudoDisplayList& operator=(const VizoPseudoDisplayList&) = delete;
  VizoPseudoNode* Find(int depth) const;
  // A node at its depth's place (after the nodes of the same depth); null when the pool is exhausted.
  VizoPseudoNode* Insert(int depth);
  // Takes the nodes of a depth out.
  void RemoveDepth(int depth);
  VizoPseudoNode* First() const { return mpFirst; }
  VizoCIH* GetOwner() const { return mpOwner; }

 private:
  VizoPseudoNode* mpFirst = nullptr;
  VizoCIH* mpOwner;
};

class VizoDisplayList {
 public:
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* p, std::size_t size);
  VizoDisplayList() = default;
  ~VizoDisplayList();
  VizoDisplayList(const VizoDisplayList&) = delete;
  VizoDisplayList& operator=(const VizoDisplayList&) = delete;

  VizoCIH* GetFirst() const { return mpFirst; }
  // Whether placing the character (a clip or a button) under the parent puts
  // it inside itself: what its timeline or button records place, it places
  // again, without end. Says so on the print channel.
  static bool PlacesInsideItself(const vizo_image::Character* character, const VizoCIH* parent);
  // With a name: the first defined child of that name; else the child at the
  // depth. previous: the child before the place.
  void findInst(int depth, const char* name, VizoCIH** previous, VizoCIH** found) const;
  VizoCIH* At(int depth) const;
  void insert(VizoCIH* previous, VizoCIH* handle);
  void insertAtDepth(int depth, VizoCIH* handle);
  void ChangeDepth(int depth, VizoCIH* handle);
  void swapDepths(VizoCIH* a, VizoCIH* b);
  // Unlinks without releasing.
  void removeItem(VizoCIH* handle);

  // The handle at the depth for the character: a defined child there is reused
  // (replace: removed and a new one made), else a new handle is inserted. Sets
  // the name (and the parent's member of that name, unless that member is
  // another clip) and the clip depth (-1: no mask layer); new sprites and
  // buttons wait for their first frame. Null when a pool is exhausted.
  VizoCIH* instantiateCharacter(int depth, const vizo_image::Character* character, const char* name, VizoCIH* parent,
                                bool replace, int clipDepth, bool* isNew);
  // Places or moves; the handle placed, or null. handle null: made or found at
  // the depth. A new sprite-based instance takes the init object's members
  // (all but __proto__ and prototype) before it meets its class.
  VizoCIH* placeObject(VizoCIH* handle, int depth, const vizo_image::Character* character, const char* name,
                       VizoCIH* parent, bool replace, int clipDepth, const VizoCXForm* cx, const VizoMatrix* matrix,
                       const vizo_image::ClipActionList* actions, float ratio, bool* isNew = nullptr,
                       VizoValue* initObject = nullptr);
  // The same with the colour transform as the image packs it (null: none).
  VizoCIH* placeObjectNCXForm(VizoCIH* handle, int depth, const vizo_image::Character* character, const char* name,
                              VizoCIH* parent, bool replace, int clipDepth, const vizo_image::PackedCXForm* cx,
                              const VizoMatrix* matrix, const vizo_image::ClipActionList* actions, float ratio);
  VizoCIH* placeObject(const vizo_image::PlaceObject* control, VizoCIH* parent);
  // Unnames, unlinks and removes the handle; scripts that still hold it see a dead clip.
  void removeObject(VizoCIH* handle);
  void removeAtDepth(int depth);
  // removeMovieClip: the child at the handle's depth goes, whether the timeline
  // or a script placed it.
  void removeClonedObject(const VizoCIH* handle);
  // Unlinks and empties the handle; if scripts still hold it, it waits on the
  // removal list until the next action run makes their references undefined.
  void AddToDelayReleaseList(VizoCIH* handle, bool unload);
  void clear(bool unload);
  // Ticks the children; whether any is still dirty.
  bool tick();
  void GetBoundingRect(const VizoMatrix& m, VizoRect* rect) const;
  void mergeState(const VizoPseudoDisplayList& pseudo, VizoCIH* parent, bool keepExtra);
  void RegisterReferences(VizoValue* owner);

 private:
  void AddPseudo(const VizoPseudoNode& node, VizoCIH* parent);
  void Apply(VizoCIH* child, const VizoPseudoNode& node);
  VizoCIH* mpFirst = nullptr;
};
