// How the asset manager turns skeleton files (".ske") and animation bank files
// (".anm") into their objects: each file is linked in place with its own
// DynamicLoader and its first "Skeleton" or "AnimationBank" object taken; a
// bank is wrapped in an FnDefaultAnimBank. The loader is kept until the asset
// goes, when deleting it runs the objects' destructors.
#pragma once

namespace VornGLAnim {

// Installs the skeleton and bank operations in the asset manager; call once
// at start-up. Their files are refused with a line until
// Initializer::InitInternal has registered the loader types.
void InstallAssetTypes();

}  // namespace VornGLAnim
