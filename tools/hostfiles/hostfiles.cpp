/*
 * Makes sample settings texts and input scripts in memory, as pairs of a file name and its text.
 * The settings are put together as strings, while the scripts go through the real recorder: a
 * session is a list of frames made by changing one running state step by step, and the recorder's
 * temporary file is read back as the text.
 */
#include "tools/hostfiles/hostfiles.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "sdk/host/input/inputscript.h"
#include "sdk/host/input/motion.h"
#include "sdk/host/options/settings.h"
#include "sdk/pad/pad.h"
#include "sdk/wpad/wpad.h"

std::vector<HostFileSample> WriteSettingsSamples() {
  std::vector<HostFileSample> out;
  out.push_back({"console.ini",
                 "# console settings\n"
                 "language = german      # the command line wins\n"
                 "aspect = 16:9\n"
                 "sound = \"surround\"\n"
                 "progressive = yes\n"});
  std::string bindings = "; every binding\n[input]\n";
  const char* keys[] = {"Space", "Left Shift", "1", "2", "=", "-", "H", "Up", "Down", "Left",
                        "Right", "C", "Z", "W", "S", "A", "D", "Q", "E", "T", "R", "[", "]",
                        "N", "F1"};
  // The key list has 25 entries and is indexed by the action, so a further action needs a key
  // there too. The value forms vary with the number: action 0 gets "x1, right" and a quoted dpup,
  // action 1 gets "left" and "a, lefttrigger".
  for (int a = 0; a < kHostInputActions; ++a) {
    const std::string action = HostInputActionName(a);
    bindings += "key." + action + " = " + keys[a] + ", Keypad " + std::to_string(a % 10) + "\n";
    bindings += "mouse." + action + " = " + (a % 2 ? "left" : "x1, right") + "\n";
    bindings += "pad." + action + " = " + (a % 3 ? "a, lefttrigger" : "\"dpup\"") + "\n";
  }
  bindings += "nunchuk = on\n";
  out.push_back({"bindings.ini", bindings});
  // Puts together CRLF line ends, capitals in names, a hash inside and outside quotes, a foreign
  // section and a section opened twice.
  out.push_back({"mixed.ini",
                 "[INPUT]\r\nKey.A = \"#\"   # a quoted hash\r\nnunchuk=0\r\n"
                 "[other]\r\nx = 1\r\n\r\n[input]\r\nkey.b = F#\r\n"});
  return out;
}

std::string RecordInputScript(const std::vector<HostInputFrame>& frames) {
  // The recorder writes files; a temporary one holds its text.
  char path[] = "/tmp/hostfiles_XXXXXX";
  // mkstemp creates the file and fills in its name. Only the name is needed, since the recorder
  // opens the path itself. An empty result means that one of the two failed.
  const int fd = mkstemp(path);
  if (fd < 0) return "";
  close(fd);
  HostInputRecorder recorder;
  if (!recorder.Open(path)) return "";
  for (const HostInputFrame& f : frames) {
    recorder.Write(f);
    recorder.MarkFrameEnd();
  }
  recorder.Finish();
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path);
  return text;
}

namespace {

// The same frame is handed to each step and copied into the list afterwards, so a field keeps its
// value until a later step changes it.
std::vector<HostInputFrame> Session(int steps, void (*change)(HostInputFrame&, int)) {
  std::vector<HostInputFrame> frames;
  HostInputFrame f;
  for (int step = 0; step < steps; ++step) {
    f.step = step;
    change(f, step);
    frames.push_back(f);
  }
  return frames;
}

}  // namespace

std::vector<HostFileSample> WriteInputScriptSamples() {
  std::vector<HostFileSample> out;
  out.push_back({"remote.txt", RecordInputScript(Session(40, [](HostInputFrame& f, int step) {
    HostRemoteState& r = f.remote[0];
    r.connected = true;
    HostPointerObjects(0.3f + 0.01f * float(step), 0.5f, 2.0f, 0.0f, false, r.ir);
    r.buttons = step >= 10 && step < 14 ? WPAD_BUTTON_A : 0;
    if (step >= 20) HostTraceSample(HostTrace::Swing, step - 20, r.acc);
    // Integer division gives 4 in steps 0 to 9 and 1 in steps 30 to 39; past step 49 the value
    // would wrap.
    r.battery = uint8_t(4 - step / 10);
  }))});
  out.push_back({"attachments.txt", RecordInputScript(Session(30, [](HostInputFrame& f, int step) {
    // Remotes connect one by one: remote 1 from step 3, remote 2 from step 6.
    for (int c = 0; c < kHostRemotes; ++c) f.remote[c].connected = step >= c * 3;
    f.remote[1].ext = kHostDevNunchuk;
    f.remote[1].stick[1] = int8_t(step * 3);
    f.remote[1].nunAcc[0] = int16_t(step - 15);
    f.remote[1].buttons = step % 4 == 0 ? WPAD_BUTTON_C | WPAD_BUTTON_Z : 0;
    f.remote[2].ext = step < 20 ? kHostDevClassic : kHostDevUnsupported;
    f.remote[2].clButtons = step % 5 == 0 ? WPAD_CL_BUTTON_HOME | WPAD_CL_TRIGGER_ZL : 0;
    f.remote[2].clLStick[0] = int16_t(step * 10 - 100);
    f.remote[2].clTrigger[1] = uint8_t(step * 8);
    f.remote[3].ext = kHostDevFuture;
    f.remote[3].buttons = uint16_t(step == 7 ? 0x6000 : 0);  // bits without names
  }))});
  out.push_back({"ports.txt", RecordInputScript(Session(25, [](HostInputFrame& f, int step) {
    // From step 12 on port 2 is driven instead. Port 0 is not cleared, so it stays connected with
    // its values of step 11.
    HostGCState& g = f.gc[step < 12 ? 0 : 2];
    g.connected = true;
    g.buttons = step % 3 == 0 ? PAD_BUTTON_A | PAD_BUTTON_START : PAD_TRIGGER_Z;
    // With 25 steps the stick ends at -120 and the trigger at 240; from step 26 on both would
    // leave their types' ranges.
    g.stick[0] = int8_t(-step * 5);
    g.cstick[1] = int8_t(step);
    g.trigger[0] = uint8_t(step * 10);
    g.analogA = uint8_t(step);
    f.gc[1].connected = step % 10 < 5;
  }))});
  out.push_back({"empty.txt", RecordInputScript({})});
  return out;
}
