// The platform calls and constants that busybar and busyhook are written against.
//
// Window, message, painting, timer and hook calls (Win...) are implemented in
// platform/core/ over a window system (platform/x11/, platform/wayland/) and the
// hook's input sources (platform/input/); tone, exit-list and module calls
// (Dos...) over ALSA and the C library. Nothing of X, Wayland or ALSA shows here.
#pragma once

#include <cstdint>  // for the fixed-width types below

// ---- Basic types ----------------------------------------------------------

typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef uint8_t UCHAR;
typedef ULONG BOOL;
typedef ULONG APIRET;

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;
constexpr APIRET NO_ERROR = 0;

// Handles are opaque per-process values; 0 is never a valid handle.
typedef uintptr_t LHANDLE;
typedef LHANDLE HAB;      // anchor block: a thread's use of the window system
typedef LHANDLE HMQ;      // message queue
typedef LHANDLE HWND;     // window
typedef LHANDLE HPS;      // presentation space (a paint in progress)
typedef LHANDLE HMODULE;  // loaded shared object

constexpr LHANDLE NULLHANDLE = 0;

// A 64-bit intermediate result as a LONG: values beyond [low, high] (by
// default the whole signed 32-bit range) stop at its nearest end, so extreme
// inputs give a defined value instead of an overflow.
constexpr LONG SaturateToLong(int64_t value, LONG low = INT32_MIN, LONG high = INT32_MAX) {
    if (value > high) return high;
    if (value < low) return low;
    return static_cast<LONG>(value);
}

// Message parameters and results are pointer-sized integers.
typedef uintptr_t MPARAM;
typedef uintptr_t MRESULT;

constexpr USHORT SHORT1FROMMP(MPARAM mp) { return static_cast<USHORT>(mp & 0xFFFFu); }
constexpr USHORT SHORT2FROMMP(MPARAM mp) { return static_cast<USHORT>((mp >> 16) & 0xFFFFu); }
constexpr UCHAR CHAR3FROMMP(MPARAM mp) { return static_cast<UCHAR>((mp >> 16) & 0xFFu); }
constexpr UCHAR CHAR4FROMMP(MPARAM mp) { return static_cast<UCHAR>((mp >> 24) & 0xFFu); }
constexpr MPARAM MPFROM2SHORT(USHORT low, USHORT high) {
    return static_cast<MPARAM>(low) | (static_cast<MPARAM>(high) << 16);
}
// A signed value as a parameter, sign-extended to the parameter's width.
constexpr MPARAM MPFROMLONG(LONG value) {
    return static_cast<MPARAM>(static_cast<intptr_t>(value));
}
constexpr MPARAM MPFROMSH2CH(USHORT low, UCHAR byte3, UCHAR byte4) {
    return static_cast<MPARAM>(low) | (static_cast<MPARAM>(byte3) << 16) |
           (static_cast<MPARAM>(byte4) << 24);
}

// ---- Records --------------------------------------------------------------

struct POINTL {
    LONG x;
    LONG y;
};

// Window coordinates: origin at the bottom left, right and top edges exclusive.
struct RECTL {
    LONG xLeft;
    LONG yBottom;
    LONG xRight;
    LONG yTop;
};

struct QMSG {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    ULONG time;
    POINTL ptl;
    ULONG reserved;
};

// ---- Constants ------------------------------------------------------------

// Window messages.
constexpr ULONG WM_CREATE = 0x01;
constexpr ULONG WM_PAINT = 0x23;
constexpr ULONG WM_TIMER = 0x24;
constexpr ULONG WM_CLOSE = 0x29;
constexpr ULONG WM_QUIT = 0x2A;
constexpr ULONG WM_ERASEBACKGROUND = 0x4F;
// Posted to every client when the screen's system values change (monitors added,
// removed or resized, panels taking or giving back room): mp1 is SV_CXSCREEN's new
// value, mp2 SV_CYSCREEN's.
constexpr ULONG WM_SYSVALUECHANGED = 0x42;
constexpr ULONG WM_MOUSEMOVE = 0x70;
constexpr ULONG WM_BUTTON1DOWN = 0x71;
constexpr ULONG WM_BUTTON1UP = 0x72;
constexpr ULONG WM_BUTTON1DBLCLK = 0x73;
constexpr ULONG WM_BUTTON2DOWN = 0x74;
constexpr ULONG WM_BUTTON2UP = 0x75;
constexpr ULONG WM_BUTTON2DBLCLK = 0x76;
constexpr ULONG WM_BUTTON3DOWN = 0x77;
constexpr ULONG WM_BUTTON3UP = 0x78;
constexpr ULONG WM_BUTTON3DBLCLK = 0x79;
constexpr ULONG WM_CHAR = 0x7A;
constexpr ULONG WM_USER = 0x1000;

// WM_CHAR flags, in the low 16 bits of mp1.
constexpr USHORT KC_CHAR = 0x0001;        // the key gives a character (low 16 bits of mp2)
constexpr USHORT KC_VIRTUALKEY = 0x0002;  // the virtual key is valid (high 16 bits of mp2)
constexpr USHORT KC_SCANCODE = 0x0004;    // the scan code is valid (bits 24..31 of mp1)
constexpr USHORT KC_SHIFT = 0x0008;
constexpr USHORT KC_CTRL = 0x0010;
constexpr USHORT KC_ALT = 0x0020;
constexpr USHORT KC_KEYUP = 0x0040;     // key release
constexpr USHORT KC_PREVDOWN = 0x0080;  // the key was already down: auto-repeat

// Virtual keys, in the high 16 bits of mp2.
constexpr USHORT VK_LEFT = 0x15;
constexpr USHORT VK_UP = 0x16;
constexpr USHORT VK_RIGHT = 0x17;
constexpr USHORT VK_DOWN = 0x18;

// Colour indices.
constexpr LONG CLR_BACKGROUND = 0;
constexpr LONG CLR_RED = 2;
constexpr LONG CLR_GREEN = 4;
constexpr LONG CLR_YELLOW = 6;

// Special windows.
constexpr HWND HWND_DESKTOP = 1;
constexpr HWND HWND_TOP = 3;

// System values.
constexpr LONG SV_CXSCREEN = 20;
constexpr LONG SV_CYSCREEN = 21;

// WinQueryWindow relations.
constexpr LONG QW_PARENT = 5;

// Class styles.
constexpr ULONG CS_SIZEREDRAW = 0x4;
constexpr ULONG CS_SYNCPAINT = 0x2000000;

// Frame creation flags.
constexpr ULONG FCF_BORDER = 0x200;
constexpr ULONG FCF_TASKLIST = 0x800;
constexpr ULONG FCF_NOBYTEALIGN = 0x1000;
constexpr ULONG FCF_AUTOICON = 0x40000000;

// WinSetWindowPos flags.
constexpr ULONG SWP_SIZE = 1;
constexpr ULONG SWP_MOVE = 2;
constexpr ULONG SWP_ZORDER = 4;
constexpr ULONG SWP_SHOW = 8;

// Hook types.
constexpr LONG HK_INPUT = 1;

// DosExitList order codes.
constexpr ULONG EXLST_ADD = 1;
constexpr ULONG EXLST_EXIT = 3;

// Result codes of the Dos calls besides NO_ERROR.
constexpr APIRET ERROR_INVALID_HANDLE = 6;
constexpr APIRET ERROR_NOT_ENOUGH_MEMORY = 8;  // a fixed table is full
constexpr APIRET ERROR_INVALID_PARAMETER = 87;
constexpr APIRET ERROR_MOD_NOT_FOUND = 126;
constexpr APIRET ERROR_DEVICE_NOT_AVAILABLE = 4319;  // no sound device could be opened

// ---- Procedure types ------------------------------------------------------

typedef MRESULT (*PFNWP)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// An input hook sees each key and pointer-button message of the whole display
// before it goes on; it returns FALSE to let the message pass unchanged.
// Pointer motion is never reported: watching it would wake the hooking process
// on every mouse movement for nothing that a hook here uses.
typedef BOOL (*PFNINPUTHOOK)(HAB hab, QMSG* pQmsg, ULONG fs);

typedef void (*PFNEXITLIST)(ULONG termCode);

// ---- Calls ----------------------------------------------------------------
// C linkage: busyhook resolves these against the program that loads it.

extern "C" {

// Anchor block and message queue.
HAB WinInitialize(ULONG options);
BOOL WinTerminate(HAB hab);
HMQ WinCreateMsgQueue(HAB hab, LONG queueSize);
BOOL WinDestroyMsgQueue(HMQ hmq);
HAB WinQueryAnchorBlock(HWND hwnd);

// System values; works before WinInitialize, 0 when no display can be reached.
LONG WinQuerySysValue(HWND desktop, LONG index);

// Windows.
BOOL WinRegisterClass(HAB hab, const char* className, PFNWP windowProc, ULONG classStyle,
                      ULONG windowDataBytes);
HWND WinCreateStdWindow(HWND parent, ULONG frameStyle, ULONG* frameCreateFlags,
                        const char* className, const char* title, ULONG clientStyle,
                        HMODULE resources, ULONG id, HWND* client);
BOOL WinSetWindowPos(HWND hwnd, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags);
BOOL WinDestroyWindow(HWND hwnd);
BOOL WinQueryWindowRect(HWND hwnd, RECTL* rect);
// QW_PARENT: a client's frame, HWND_DESKTOP for a frame; NULLHANDLE otherwise.
HWND WinQueryWindow(HWND hwnd, LONG relation);

// Messages.
BOOL WinGetMsg(HAB hab, QMSG* qmsg, HWND filter, ULONG first, ULONG last);
MRESULT WinDispatchMsg(HAB hab, const QMSG* qmsg);
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Painting.
HPS WinBeginPaint(HWND hwnd, HPS hps, RECTL* update);
BOOL WinEndPaint(HPS hps);
BOOL WinFillRect(HPS hps, const RECTL* rect, LONG colour);
BOOL WinInvalidateRect(HWND hwnd, const RECTL* rect, BOOL includeChildren);

// Timers: a period in milliseconds, an unsigned count. Periods below 30 ms,
// 0 included, fire every 30 ms, the platform's shortest timer interval.
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG id, ULONG milliseconds);
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG id);

// The input hook (HK_INPUT with a NULLHANDLE queue: every queue of the display).
// Hook procedures run inside WinGetMsg, once per key or button press or release
// in order; input may reach them up to half a second late, but always before
// the next WM_TIMER is delivered.
BOOL WinSetHook(HAB hab, HMQ hmq, LONG hookType, PFNINPUTHOOK proc, HMODULE module);
BOOL WinReleaseHook(HAB hab, HMQ hmq, LONG hookType, PFNINPUTHOOK proc, HMODULE module);
// For a process whose hook another process holds: says what WinSetHook says
// once per process on a Wayland session (which source counts there) without
// setting a hook or keeping a source open. FALSE for a wrong hab or hook type.
BOOL WinReportHookSource(HAB hab, LONG hookType);

// Tones: hz 0 is a pause. Returns when the tone has played.
APIRET DosBeep(ULONG hz, ULONG milliseconds);

// Exit list: routines run once at every catchable end of the process.
APIRET DosExitList(ULONG orderCode, PFNEXITLIST routine);

// Modules: "name.dll" names the shared object libname.so loaded in this process.
APIRET DosQueryModuleHandle(const char* moduleName, HMODULE* module);
APIRET DosFreeModule(HMODULE module);

}  // extern "C"
