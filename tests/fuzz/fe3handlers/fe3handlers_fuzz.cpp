// The title, main-menu, credits, profile and report-card handler sets through
// the layer's broker, as the profile screen and the movies reach them: the
// input's first 128 bytes are the save file's header summary, the rest a
// command string sent as a command and as a data request. The profile screen's
// answer always holds exactly three slots, whatever the summary.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ui/frontend/FERequirements.h"
#include "ui/frontend/broker.h"
#include "ui/frontend/composer.h"
#include "ui/frontend/handlers/CreditScreenHandlers.h"
#include "ui/frontend/handlers/MainMenuHandlers.h"
#include "ui/frontend/handlers/ProfileHandlers.h"
#include "ui/frontend/handlers/ReportCardHandlers.h"
#include "ui/frontend/qipstate.h"

namespace {

uint8_t gHeader[FERequirements::kSummarySize];
bool gHasFile = false;

bool SetUp() {
  static Qip::Broker broker;
  Qip::gLayer.initialised = true;
  Qip::gLayer.broker = &broker;
  FERequirementHooks hooks;
  hooks.fileHeader = [](int, bool*) -> const uint8_t* { return gHasFile ? gHeader : nullptr; };
  hooks.numFiles = [] { return 1; };
  // Loads stay pending: the screen's answer is what is checked.
  hooks.doLoad = [](int, char*, void (*)(bool)) {};
  FERequirements::SetHooks(hooks);
  MainMenuHandlers::Create();
  CreditScreenHandlers::Create();
  ProfileHandlers::Create();
  ReportCardHandlers::Create();
  return ProfileHandlers::GetInstance() != nullptr;
}

// The elements of the named array in a reply ("name=a\x7f" "b\x7f" "c").
int Elements(const std::string& reply, const char* name) {
  const size_t at = reply.find(std::string(name) + "=");
  if (at == std::string::npos) return 0;
  const size_t end = reply.find('&', at);
  const std::string value = reply.substr(at, end == std::string::npos ? std::string::npos : end - at);
  int n = 1;
  for (char c : value) n += c == '\x7f';
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = SetUp();
  if (!ready) return 0;
  ProfileHandlers::ResetToPowerOn();
  std::memset(gHeader, 0, sizeof gHeader);
  const size_t summary = size < sizeof gHeader ? size : sizeof gHeader;
  gHasFile = size > 0;
  std::memcpy(gHeader, data, summary);
  {
    Qip::CmdComposer reply(16, 16);
    if (Qip::gLayer.broker->LoadVariables("ProfileSelect_OnLoad", reply) == nullptr) std::abort();
    const std::string text = reply.ReleaseBuffer();
    // Names may hold the delimiter's byte only if a name could: the writer's
    // names are text, so every array counts its slots alone.
    for (const char* array : {"aiProfileSlots", "aiProfileImageId", "aiProfileGradeId"})
      if (Elements(text, array) != 3) std::abort();
  }
  const std::string command(reinterpret_cast<const char*>(data) + summary, size - summary);
  Qip::gLayer.broker->FSCommand(command.c_str());
  Qip::CmdComposer reply(16, 16);
  Qip::gLayer.broker->LoadVariables(command.c_str(), reply);
  return 0;
}
