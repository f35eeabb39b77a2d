// Every render method of the program. The records join the registration list
// as their units start up; referring to them here keeps every unit in the
// program, since nothing else names them.
#include "graphics/runtime/rendermethod.h"

namespace VornGL {
extern RenderMethod BriskoAnimatedTexture_RenderMethod;
extern RenderMethod BriskoCharFaceToonShade_HWSkin_RenderMethod;
extern RenderMethod BriskoCompressPlaceableShadow_HWSkin_RenderMethod;
extern RenderMethod BriskoCompressShadow_HWSkin_RenderMethod;
extern RenderMethod BriskoCompressToonShade_HWSkin_RenderMethod;
extern RenderMethod BriskoLitPlaceable_HWSkin_RenderMethod;
extern RenderMethod BriskoShadow_RenderMethod;
extern RenderMethod BriskoShadow_HWSkin_RenderMethod;
extern RenderMethod BriskoTexture_RenderMethod;
extern RenderMethod BriskoTextureAlphaDXT_RenderMethod;
extern RenderMethod BriskoTextureAlphaDXTBase_RenderMethod;
extern RenderMethod BriskoTextureAlphaDXTBaseShadow_RenderMethod;
extern RenderMethod BriskoTextureAlphaDXTShadow_RenderMethod;
extern RenderMethod BriskoTextureBakedLight_RenderMethod;
extern RenderMethod BriskoTextureBakedLightShadow_RenderMethod;
extern RenderMethod BriskoTextureBakedLightShadowDouble_RenderMethod;
extern RenderMethod BriskoTextureShadow_RenderMethod;
extern RenderMethod BriskoTextureStaticShadow_RenderMethod;
extern RenderMethod BriskoTexture_HWSkin_RenderMethod;
extern RenderMethod BriskoToonShade_RenderMethod;
extern RenderMethod BriskoToonShade_HWSkin_RenderMethod;
extern RenderMethod BriskoWater2_RenderMethod;
extern RenderMethod Gouraud_RenderMethod;
extern RenderMethod GouraudVizo_RenderMethod;
extern RenderMethod TextureVizo_RenderMethod;
}  // namespace VornGL

namespace VornGLInternal {

namespace {
// Emitted even though only its size is read: its references are what pull the
// units in. (An optimising build would otherwise fold the table to its size.)
[[gnu::used]] const VornGL::RenderMethod* const kBuiltIn[] = {
    &VornGL::BriskoAnimatedTexture_RenderMethod,
    &VornGL::BriskoCharFaceToonShade_HWSkin_RenderMethod,
    &VornGL::BriskoCompressPlaceableShadow_HWSkin_RenderMethod,
    &VornGL::BriskoCompressShadow_HWSkin_RenderMethod,
    &VornGL::BriskoCompressToonShade_HWSkin_RenderMethod,
    &VornGL::BriskoLitPlaceable_HWSkin_RenderMethod,
    &VornGL::BriskoShadow_RenderMethod,
    &VornGL::BriskoShadow_HWSkin_RenderMethod,
    &VornGL::BriskoTexture_RenderMethod,
    &VornGL::BriskoTextureAlphaDXT_RenderMethod,
    &VornGL::BriskoTextureAlphaDXTBase_RenderMethod,
    &VornGL::BriskoTextureAlphaDXTBaseShadow_RenderMethod,
    &VornGL::BriskoTextureAlphaDXTShadow_RenderMethod,
    &VornGL::BriskoTextureBakedLight_RenderMethod,
    &VornGL::BriskoTextureBakedLightShadow_RenderMethod,
    &VornGL::BriskoTextureBakedLightShadowDouble_RenderMethod,
    &VornGL::BriskoTextureShadow_RenderMethod,
    &VornGL::BriskoTextureStaticShadow_RenderMethod,
    &VornGL::BriskoTexture_HWSkin_RenderMethod,
    &VornGL::BriskoToonShade_RenderMethod,
    &VornGL::BriskoToonShade_HWSkin_RenderMethod,
    &VornGL::BriskoWater2_RenderMethod,
    &VornGL::Gouraud_RenderMethod,
    &VornGL::GouraudVizo_RenderMethod,
    &VornGL::TextureVizo_RenderMethod,
};
}  // namespace

int CountBuiltInRenderMethods() { return static_cast<int>(sizeof kBuiltIn / sizeof kBuiltIn[0]); }

}  // namespace VornGLInternal
