// The background module-bank load: one at a time, a whole-file read through the
// runtime's asynchronous loader, polled by the engine's service.
#include <string>

#include "audio/engine/krentbank.h"
#include "audio/engine/sndutil.h"
#include "foundation/system/asyncfile.h"
#include "sdk/os/os.h"

namespace Snd {
namespace {

constexpr int kErrFile = -19;

// result starts at 1, so a done call made before any load was started reports 1 rather than a load
// in progress.
struct ModuleLoad {
  bool running = false;
  int result = 1;
  int request = 0;
  int handle = 0;
  void* block = nullptr;
  int size = 0, offset = 0, value = 0;
  std::string name;
  bool named = false;
};
ModuleLoad& M() {
  static ModuleLoad load;
  return load;
}

// The bank stays inside the block the file was read into, so that block must outlive the bank.
void* InPlace(void* file, int, int) { return file; }

void Service() {
  ModuleLoad& m = M();
  if (!m.running || ASYNCFILE_getstatus(m.request) == 0) return;
  void* buffer = nullptr;
  int got = 0;
  const int released = ASYNCFILE_release(m.request, &buffer, &got);
  m.request = 0;
  // A read shorter than the size asked for fails too, since the bank would be cut off.
  if (released != 1 || got != m.size) {
    OSReport("SNDKRENT: the module bank %s could not be read\n", m.name.c_str());
    m.result = kErrFile;
  } else {
    // Only the part from the offset on is the bank: a 1000-byte file with offset 64 is added as
    // 936 bytes. The handle is the one promised to the caller when the load began.
    const int r = SNDKRENTI_addmodulebank(static_cast<char*>(m.block) + m.offset, m.size - m.offset,
                                          m.named ? m.name.c_str() : nullptr, m.value, InPlace, m.handle);
    m.result = r < 0 ? r : 1;
  }
  m.running = false;
  iSNDserverremoveclient(Service);
}

}  // namespace

int SNDKRENT_asyncloadmodulebank(const char* file, int offset, const char* name, int value, void*, int,
                                 KrentAllocFn alloc) {
  ModuleLoad& m = M();
  if (m.running || file == nullptr || alloc == nullptr || offset < 0) return kErrPlacement;
  const int size = FILE_size(file);
  if (size <= offset) return kErrFile;
  void* block = alloc(size);
  if (block == nullptr) return kErrPlacement;
  const int request = ASYNCFILE_loadat(file, block, size);
  if (request <= 0) return kErrFile;
  // The old state is replaced only once the read has been accepted, so a start refused before this
  // leaves the previous result for the done call.
  m = ModuleLoad{};
  m.running = true;
  m.result = 0;
  m.request = request;
  m.block = block;
  m.size = size;
  m.offset = offset;
  m.value = value;
  m.named = name != nullptr;
  if (name != nullptr) m.name = name;
  m.handle = SNDKRENTI_createmodulebankhandle();
  if (iSNDserveraddclient(Service) < 0) {
    ASYNCFILE_cancel(request);
    // Without a service client the load counts as ended, which lets a later call start another.
    m.running = false;
    m.result = kErrPlacement;
    return kErrPlacement;
  }
  return m.handle;
}

int SNDKRENT_asyncloadmodulebankdone() {
  // Asking also moves the load on, so a caller polling it never waits on a
  // service that nobody runs.
  if (M().running) Service();
  return M().running ? 0 : M().result;
}

}  // namespace Snd
