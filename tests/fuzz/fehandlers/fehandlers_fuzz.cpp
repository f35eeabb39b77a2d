// Random command strings and data requests to the global and loading-screen
// handler sets through the layer's broker, as movies send them: every verb
// reads its parameters or does nothing, and no answer overruns its buffers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/frontend/FEManager.h"
#include "ui/frontend/broker.h"
#include "ui/frontend/composer.h"
#include "ui/frontend/handlers/GlobalHandlers.h"
#include "ui/frontend/handlers/LoadingScreenHandlers.h"
#include "ui/frontend/qipstate.h"

namespace {

void NoState(int) {}

bool SetUp() {
  static Qip::Broker broker;
  Qip::gLayer.initialised = true;
  Qip::gLayer.broker = &broker;
  FEManager::sSetNewGameState = NoState;
  GlobalHandlers::Create();
  LoadingScreenHandlers::Create();
  return GlobalHandlers::GetInstance() != nullptr && LoadingScreenHandlers::GetInstance() != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = SetUp();
  if (!ready) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  Qip::gLayer.broker->FSCommand(text.c_str());
  Qip::CmdComposer reply(16, 16);
  Qip::gLayer.broker->LoadVariables(text.c_str(), reply);
  LoadingScreenHandlers::hack_GoToBackEnd = true;
  return 0;
}
