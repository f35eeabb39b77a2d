// A rectangle of a render context's target with its depth range, projection,
// view matrix, background colour and the culling planes derived from them.
// Viewports nest: beginning one while another is open closes the outer one,
// and ending the inner one begins the outer one again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/system/halxmath.h"
#include "graphics/runtime/colour.h"

namespace VornGL {

class RenderContextBase;

enum ClearFlags : int { CLEAR_COLOUR = 1, CLEAR_DEPTH = 2 };

class ViewPort {
 public:
  explicit ViewPort(RenderContextBase* context);
  ~ViewPort() = default;
  ViewPort(const ViewPort&) = delete;
  ViewPort& operator=(const ViewPort&) = delete;
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* p, std::size_t size);

  void SetShape(float x, float y, float width, float height, float minDepth, float maxDepth);
  void GetShape(float& x, float& y, float& width, float& height, float& minDepth, float& maxDepth) const;
  void SetPerspective(float fieldOfView, float yScale, float nearZ, float farZ);
  void SetOrthographic(float halfHeight, float nearZ, float farZ);
  void SetOrthographicScreenSpace(float nearZ, float farZ);
  void GetFrustum(float& fieldOfView, float& yScale, float& nearZ, float& farZ) const;
  int GetProjectionType() const { return mProjectionType; }
  void SetViewMatrix(const MATRIX4& view);
  const MATRIX4& GetViewMatrix() const { return mView; }
  const MATRIX4& GetProjectionMatrix() const { return mProjection; }
  const MATRIX4& GetViewProjectionMatrix() const { return mViewProjection; }
  void SetBackgroundColour(Colour colour) { mBackground = colour; }
  Colour GetBackgroundColour() const { return mBackground; }
  void BeginView();
  void EndView();
  void ClearViewPort(ClearFlags flags);
  bool IsSphereInView(const COORD3& centre, float radius) const;
  int GetEnableModelSphereCull() const { return mModelSphereCull; }
  bool IsOpen() const { return mOpen; }
  bool FillsTarget() const { return mFillsTarget; }
  RenderContextBase* GetRenderContext() const { return mpRenderContext; }
  // The visible fractions (left, right, top, bottom) and side planes (tangent,
  // cosine for left, right, top, bottom).
  const float* GetVisibleFractions() const { return mVisible; }
  const float* GetSidePlanes() const { return mPlanes; }

  ViewPort* mpNext;  // the render context's list

  // The global matrices, for asset files and the drawing code.
  static MATRIX4* gpProjectionMatrix;
  static MATRIX4* gpViewMatrix;
  static MATRIX4* gpModelMatrix;
  static MATRIX4* gpModelViewMatrix;
  static MATRIX4* gpViewProjectionMatrix;
  static MATRIX4* gpViewProjectionGuardbandMatrix;
  static MATRIX4* gpModelViewProjectionMatrix;
  static MATRIX4* gpIdentity;

 private:
  void LoadProjection() const;
  void UpdateSidePlanes(float t);

  ViewPort* mpOwner;
  uint8_t mExtensionFlag;
  ViewPort* mpPrevious;  // null, the marker 1, or the viewport to begin again
  int mModelSphereCull;
  RenderContextBase* mpRenderContext;
  int mProjectionType;
  Colour mBackground;
  MATRIX4 mProjection;
  MATRIX4 mView;
  MATRIX4 mViewProjection;
  float mShape[6];
  float mFrustum[4];
  float mPlanes[8];
  float mVisible[4];
  uint32_t mScissor[4];
  float mGpuProjection[4][4];
  bool mOpen;
  bool mFillsTarget;
  ViewPort* mpPrivateOwner;
};

struct ViewPortExtension {
  static ViewPort* gpFirstViewPort;
};

}  // namespace VornGL

namespace VornGLInternal {

struct ViewPortPrivate {
  static VornGL::Colour gScreenColour;
  static void ResetHardwareClearColour();
};

// Where the global matrices live: in library memory once the device has
// registered them for asset files, in the program's own storage before.
struct GlobalMatrices {
  MATRIX4 projection, view, model, modelView, viewProjection, guardband, modelViewProjection, identity, modelScale;
};
extern GlobalMatrices* gpGlobalMatrices;
extern MATRIX4* gpModelScale;  // "VornGL::Model::gpScaleMatrix"
void BindGlobalMatrices(GlobalMatrices* globals);
GlobalMatrices* HostGlobalMatrices();

}  // namespace VornGLInternal
