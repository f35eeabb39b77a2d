// How the asset manager turns model files (".o") into models: each file is
// linked in place with its own DynamicLoader, its "Model" objects (at most
// eight, in symbol order) are collected, and the loader is kept until the
// asset goes, when deleting it runs the models' destructors.
#pragma once

namespace VornGL {

// Installs the model operations in the asset manager; call once at start-up.
// Model files are refused with a line until the device is initialised (it
// registers the "Model" loader type).
void InstallAssetTypes();

}  // namespace VornGL
