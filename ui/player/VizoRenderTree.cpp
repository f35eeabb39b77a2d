#include "ui/player/VizoRenderTree.h"

#include "ui/player/VizoCIH.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoRenderContext.h"
#include "ui/player/VizoRenderItems.h"

namespace {

// A node with children pushes one entry; the deepest item (static text) needs
// three more below it, and a script mask one more.
constexpr int kRoomForNode = 5;
constexpr int kLevelCount = 25;

int gSkipped = 0;
bool gReported = false;

bool Room(const VizoRenderingContext& context) {
  if (context.MatrixRoom() >= kRoomForNode && context.ColourRoom() >= kRoomForNode) return true;
  ++gSkipped;
  if (!gReported && gVizoFuncs.pPrint != nullptr) {
    gReported = true;
    gVizoFuncs.pPrint("%s", "Vizo: display lists nest deeper than the render stacks; the deepest are not drawn\n");
  }
  return false;
}

int ClipDepthOf(const VizoCIH* h) { return h->GetInstance()->GetRenderData().clipDepth; }

bool HasDrawableChildren(const VizoCIH* h) {
  const VizoCIH* first = h->GetFirstChild();
  return first != nullptr && first->GetInstanceKind() != 16;
}

void DrawNode(VizoCIH* h, VizoRenderingContext& context, int operation, int level, uint32_t levelMask);
void DrawClipper(VizoCIH* node, VizoCIH* last, VizoRenderingContext& context, int operation, int level);

// A clipping layer into (or out of) the mask: its children, or itself.
void DrawLayer(VizoCIH* layer, VizoRenderingContext& context, int operation, int level) {
  const VizoRenderItem* item = VizoRenderItem::ForHandle(layer);
  if (item == nullptr) return;
  if (HasDrawableChildren(layer)) {
    if (!Room(context)) return;
    item->PushRenderData(context, layer, operation, level);
    DrawClipper(layer->GetFirstChild(), nullptr, context, operation, level);
    item->PopRenderData(context, layer, operation, level);
  } else {
    item->Render(context, layer, operation, level);
  }
}

void DrawClipper(VizoCIH* node, VizoCIH* last, VizoRenderingContext& context, int operation, int level) {
  for (VizoCIH* h = node; h != nullptr; h = h->GetNextSibling()) {
    if (h->GetInstance() != nullptr) DrawLayer(h, context, operation, level);
    if (h == last) break;
  }
}

// A script mask and everything in it, each clip pushing its data around its own children.
void DrawMaskTree(VizoCIH* node, VizoRenderingContext& context, int operation, int level, bool chain) {
  for (VizoCIH* h = node; h != nullptr; h = chain ? h->GetNextSibling() : nullptr) {
    const VizoRenderItem* item = VizoRenderItem::ForHandle(h);
    if (item == nullptr) continue;
    if (HasDrawableChildren(h)) {
      if (!Room(context)) continue;
      item->PushRenderData(context, h, operation, level);
      DrawMaskTree(h->GetFirstChild(), context, operation, level, true);
      item->PopRenderData(context, h, operation, level);
    } else {
      item->Render(context, h, operation, level);
    }
  }
}

void DrawNode(VizoCIH* h, VizoRenderingContext& context, int operation, int level, uint32_t levelMask) {
  if (!h->IsVisible()) return;
  const VizoRenderItem* item = VizoRenderItem::ForHandle(h);
  if (item == nullptr) return;
  VizoCIH* mask = h->HasMask() ? h->GetMask() : nullptr;
  const VizoRenderItem* maskItem = VizoRenderItem::ForHandle(mask);
  if (maskItem == nullptr || !Room(context)) mask = nullptr;
  int contentLevel = level;
  if (mask != nullptr) {
    maskItem->PushRenderDataAbsolute(context, mask);
    DrawMaskTree(mask, context, 1, level, false);
    maskItem->PopRenderData(context, mask, 1, level);
    ++contentLevel;
  }
  if (!h->IsMask()) {
    // A button notes where it was drawn from inside its own placement, also when
    // its state has no records (a button with only a hit area).
    // By the item: a clip described as a custom control is drawn by the host,
    // its children with it.
    const int kind = item->Kind();
    if ((HasDrawableChildren(h) || kind == 4) && kind != 16) {
      if (Room(context)) {
        item->PushRenderData(context, h, operation, contentLevel);
        item->Render(context, h, operation, contentLevel);
        if (VizoCIH* first = h->GetFirstChild())
          VizoDecoupleTreeTraversal(first, 0, context, operation, contentLevel, levelMask, false);
        item->PopRenderData(context, h, operation, contentLevel);
      }
    } else {
      item->Render(context, h, operation, contentLevel);
    }
  }
  if (mask != nullptr) {
    maskItem->PushRenderDataAbsolute(context, mask);
    DrawMaskTree(mask, context, -1, level, false);
    maskItem->PopRenderData(context, mask, -1, level);
  }
}

bool Selected(int depth, uint32_t levelMask) { return depth >= 0 && depth < 32 && ((levelMask >> depth) & 1u) != 0; }

}  // namespace

void VizoDecoupleTreeTraversal(VizoCIH* node, int, VizoRenderingContext& context, int operation, int level,
                               uint32_t levelMask, bool topLevel) {
  VizoCIH* layer = nullptr;
  for (VizoCIH* h = node; h != nullptr; h = h->GetNextSibling()) {
    if (h->GetInstance() == nullptr) continue;
    const int depth = h->GetDepth();
    if (topLevel && !Selected(depth, levelMask)) continue;
    if (layer != nullptr && ClipDepthOf(layer) < depth) {
      --level;
      DrawClipper(layer, layer, context, -1, level);
      layer = nullptr;
    }
    // A clip depth of 0 covers nothing at any depth a placement can have; a
    // layer covers only the siblings up to its clip depth and never swallows
    // the ones deeper than that.
    if (layer == nullptr && ClipDepthOf(h) > 0) {
      layer = h;
      DrawClipper(layer, layer, context, 1, level);
      ++level;
      continue;
    }
    DrawNode(h, context, operation, level, levelMask);
  }
  if (layer != nullptr) {
    --level;
    DrawClipper(layer, layer, context, -1, level);
  }
}

void VizoRenderStage(VizoRenderingContext& context, uint32_t levelMask) {
  gSkipped = 0;
  // The levels are the stage's entries, drawn in depth order.
  for (int depth = 0; depth < kLevelCount; ++depth) {
    if (!Selected(depth, levelMask)) continue;
    VizoCIH* root = _VizoGetAnimationAtLevel(depth);
    if (root == nullptr || root->GetInstance() == nullptr) continue;
    root->AddRef();
    DrawNode(root, context, 0, 0, levelMask);
    root->Release();
  }
}

int VizoRenderTreeSkippedNodes() { return gSkipped; }
