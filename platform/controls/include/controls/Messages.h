/*
 * Gives the control layer one shared vocabulary for messages, so senders and handlers agree on
 * numbers, flag bits and how a point is packed. The sender's number and two parameters travel in a
 * TMessage, and the answer returns in its Result. For mouse messages PointToLParam packs a point
 * into one LPARAM, and LParamPoint takes it apart again with the signs restored. Everything is
 * inline or constexpr, so any number of source files can include it without duplicate definitions.
 */
#pragma once
// Message numbers, the message record and the small packing helpers of the control layer.
// WM_ numbers are the system's; CM_ numbers are the class library's own, from 0xB000. Plain
// constants and values; any thread.

#include <cstdint>

#include <canvas/DC.h>
#include <canvas/Geometry.h>
#include <winmsg/timers.h>
#include <winmsg/winmsg.h>

namespace controls {

using canvas::TColor;
using canvas::TPoint;
using canvas::TRect;
using winmsg::HWND;
using winmsg::LPARAM;
using winmsg::LRESULT;
using winmsg::UINT;
using winmsg::WPARAM;
// A device context travels in a message's wParam as its address.
using HDC = canvas::TDC*;

// One message as a control's handlers see it; Result is what the sender gets back.
struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    // Starts at 0, so a record in which no handler stores an answer reports 0.
    LRESULT Result = 0;
};

inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_CANCELMODE = 0x001F;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;
inline constexpr UINT WM_NCCALCSIZE = 0x0083;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCPAINT = 0x0085;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
// The three system-key numbers are their plain counterparts plus 4: 0x0100 gives 0x0104 and 0x0102
// gives 0x0106.
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_IME_COMPOSITION = 0x010F;
inline constexpr UINT WM_COMMAND = 0x0111;
// Taken from winmsg rather than written out, so the number its timers use and the one handlers
// compare with cannot drift apart.
inline constexpr UINT WM_TIMER = winmsg::WM_TIMER;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
// Shares its value with WM_MOUSEMOVE, so one switch cannot have a case for both. With WM_MOUSELAST
// it bounds an inclusive range test, 0x0200 to 0x020A; WM_CAPTURECHANGED, 0x0215, falls outside.
inline constexpr UINT WM_MOUSEFIRST = 0x0200;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
// Each button has three numbers in a row, down, up and double click, so the right button's are the
// left's plus 3 and the middle's plus 6.
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_MOUSELAST = 0x020A;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_CUT = 0x0300;
inline constexpr UINT WM_COPY = 0x0301;
inline constexpr UINT WM_PASTE = 0x0302;
inline constexpr UINT WM_CLEAR = 0x0303;
inline constexpr UINT WM_UNDO = 0x0304;
inline constexpr UINT WM_PRINT = 0x0317;
inline constexpr UINT WM_PRINTCLIENT = 0x0318;
inline constexpr UINT WM_USER = winmsg::WM_USER;

// The offsets below have gaps and are part of each message's identity, so renumbering them to
// close a gap would change the messages.
inline constexpr UINT CM_BASE = 0xB000;
inline constexpr UINT CM_ACTIVATE = CM_BASE + 0;
inline constexpr UINT CM_DEACTIVATE = CM_BASE + 1;
inline constexpr UINT CM_DIALOGKEY = CM_BASE + 5;
inline constexpr UINT CM_DIALOGCHAR = CM_BASE + 6;
inline constexpr UINT CM_PARENTFONTCHANGED = CM_BASE + 8;
inline constexpr UINT CM_PARENTCOLORCHANGED = CM_BASE + 9;
inline constexpr UINT CM_VISIBLECHANGED = CM_BASE + 11;
inline constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 12;
inline constexpr UINT CM_COLORCHANGED = CM_BASE + 13;
inline constexpr UINT CM_FONTCHANGED = CM_BASE + 14;
inline constexpr UINT CM_CURSORCHANGED = CM_BASE + 15;
inline constexpr UINT CM_PARENTCTL3DCHANGED = CM_BASE + 17; // 0xB011
inline constexpr UINT CM_TEXTCHANGED = CM_BASE + 18;
inline constexpr UINT CM_MOUSEENTER = CM_BASE + 19;
inline constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;
inline constexpr UINT CM_SHOWINGCHANGED = CM_BASE + 25; // 0xB019
inline constexpr UINT CM_ENTER = CM_BASE + 26;
inline constexpr UINT CM_EXIT = CM_BASE + 27;
inline constexpr UINT CM_WANTSPECIALKEY = CM_BASE + 30;
inline constexpr UINT CM_CONTROLCHANGE = CM_BASE + 36;

// WM_PRINT flags.
inline constexpr LPARAM PRF_CHECKVISIBLE = 0x01;
inline constexpr LPARAM PRF_NONCLIENT = 0x02;
// The flags are single bits joined with |: client area, background and children together are 0x04
// + 0x08 + 0x10 = 0x1C.
inline constexpr LPARAM PRF_CLIENT = 0x04;
inline constexpr LPARAM PRF_ERASEBKGND = 0x08;
inline constexpr LPARAM PRF_CHILDREN = 0x10;

// WM_GETDLGCODE answers.
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;

// Mouse key flags of wParam.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
// These bits are not virtual keys, though some values coincide: 0x04 is MK_SHIFT here but
// VK_MBUTTON below, and 0x10 is MK_MBUTTON here but VK_SHIFT below.
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;

// Virtual keys.
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_MBUTTON = 0x04;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_INSERT = 0x2D;
// A key code, not a character: 0x2E as a character is the full stop, so WM_KEYDOWN and WM_CHAR
// values must not be compared with each other.
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_F4 = 0x73;

// Signed 16-bit halves of lParam, as mouse coordinates travel.
constexpr LPARAM MakeLParam(std::int32_t Low, std::int32_t High) {
    // Going through unsigned keeps the shift of a negative High well defined, and the masks stop a
    // negative Low from spilling into the upper half. Low -5 and High 10 give 0xFFFB and
    // 0x000A0000, together 0x000AFFFB. Values outside -32768 to 32767 lose their upper bits: 40000
    // reads back as -25536.
    return static_cast<LPARAM>((static_cast<std::uint32_t>(Low) & 0xFFFF) |
                               ((static_cast<std::uint32_t>(High) & 0xFFFF) << 16));
}
// The 16-bit cast restores the sign: 0xFFFB becomes -5, where the mask alone would give 65531 for
// a point left of the origin.
constexpr std::int32_t LParamX(LPARAM L) { return static_cast<std::int16_t>(L & 0xFFFF); }
// Masking after the shift discards whatever lies above bit 31, so the width of LPARAM does not
// matter; 0x000AFFFB gives 10.
constexpr std::int32_t LParamY(LPARAM L) { return static_cast<std::int16_t>((L >> 16) & 0xFFFF); }
constexpr TPoint LParamPoint(LPARAM L) { return {LParamX(L), LParamY(L)}; }
constexpr LPARAM PointToLParam(TPoint P) { return MakeLParam(P.X, P.Y); }

} // namespace controls
