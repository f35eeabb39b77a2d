// The exit list and the fatal-error path of the system layer.
//
// A fatal error prints "ERROR: <message>" on the alert channel, runs every
// registered exit function from the last registered to the first, and stops the
// program. The normal shut-down calls the restore functions itself; the exit list
// is only for the fatal path.
#pragma once

using HALXEXITFN = void (*)();
using HALXABORTFN = void (*)(const char* format, ...);

constexpr int HALX_MAXEXITS = 64;

// Registers fn once; a function already registered, or a 65th one, is ignored.
void HALX_addexit(HALXEXITFN fn);
// Clears the first slot holding fn.
void HALX_removeexit(HALXEXITFN fn);
// Calls every registered function, slot 63 down to slot 0, clearing each slot.
void HALX_restore();
// HALX_restore, then ends the process with a failure status.
[[noreturn]] void HALX_exit();

// Formats into a 512-byte buffer (longer messages are cut) and hands it to the
// installed abort hook; does not return.
[[noreturn]] void HALX_abortmessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The default abort hook: prints the message and calls HALX_exit.
[[noreturn]] void SYSTEM_abortmessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The installed abort hook (SYSTEM_abortmessage) and the optional abort location;
// nothing in this system records a location, so the file name stays null.
extern HALXABORTFN HALXabortmessage;
extern const char* HALXabortfilename;
extern int HALXabortlinenum;

// A place for a debugger break point; does nothing.
void DEBUG_break();
