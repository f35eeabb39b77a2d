// How each kind of placed instance draws. An item is the drawing code of one
// instance kind; the placement it draws with (matrix, colour transform, depth,
// clip depth, masks, morph ratio) is the instance's render data. The traversal
// asks an item to push its data around its children, to pop it, and to render.
#pragma once

#include <cstdint>

class VizoCIH;
class VizoRenderingContext;

class VizoRenderItem {
 public:
  virtual ~VizoRenderItem() = default;
  // The instance kind the item draws (15 level, 5 sprite, 9 movie, 4 button,
  // 16 custom control, 1 shape, 8 morph, 10 static text, 2 dynamic text).
  virtual int Kind() const = 0;
  virtual void PushRenderData(VizoRenderingContext& context, VizoCIH* handle, int operation, int level) const;
  virtual void PushRenderDataAbsolute(VizoRenderingContext& context, VizoCIH* handle) const;
  virtual void PopRenderData(VizoRenderingContext& context, VizoCIH* handle, int operation, int level) const;
  virtual void Render(VizoRenderingContext& context, VizoCIH* handle, int operation, int level) const;

  // The item for an instance kind; null for kinds that draw nothing of their
  // own and have no item (fonts, sounds, images, none).
  static const VizoRenderItem* Manager_CreateItem(int instanceKind);
  static const VizoRenderItem* ForHandle(const VizoCIH* handle);
};

// Push colour and append the instance's colour transform, push the matrix and
// append its position matrix; the absolute form starts from the identity and
// the mask matrix stored when the instance became a mask.
void PushMatrices(VizoRenderingContext& context, const VizoCIH* handle);
void PushMatricesAbsolute(VizoRenderingContext& context, const VizoCIH* handle);
void PopMatrices(VizoRenderingContext& context, const VizoCIH* handle);

// What a dynamic text field draws: the host string
// handle of the field's rendered text (built through host slot 18 when needed),
// or null when the field has nothing to draw. The text fields fill it (the
// field's own state, read again each frame); with no source they draw nothing.
struct VizoTextRenderSource {
  void* (*renderedString)(VizoCIH* field);
};
extern VizoTextRenderSource gVizoTextRenderSource;

// What a custom control draws, filled by the custom controls: the control's own
// description (the host's control handle, null when described by text, and the
// three strings), read again each frame, and the first child's character data
// word. Null: the clip is no custom control or has no content.
struct VizoCustomControl;
struct VizoCustomControlSource {
  const VizoCustomControl* (*describe)(VizoCIH* control, uint32_t* characterData);
};
extern VizoCustomControlSource gVizoCustomControlSource;
