#pragma once
// The classic looks of the system drawn over the canvas in the system colours: three-dimensional
// edges and the frame controls (push button, check box, the four scroll arrows). The caller owns
// the context; any thread that owns it.

#include <cstdint>

#include "controls/Messages.h"

namespace controls {

// DrawEdge edges and flags.
inline constexpr std::uint32_t BDR_RAISEDOUTER = 0x0001;
inline constexpr std::uint32_t BDR_SUNKENOUTER = 0x0002;
inline constexpr std::uint32_t BDR_RAISEDINNER = 0x0004;
inline constexpr std::uint32_t BDR_SUNKENINNER = 0x0008;
inline constexpr std::uint32_t EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
inline constexpr std::uint32_t EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
inline constexpr std::uint32_t EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
inline constexpr std::uint32_t EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
inline constexpr std::uint32_t BF_LEFT = 0x0001;
inline constexpr std::uint32_t BF_TOP = 0x0002;
inline constexpr std::uint32_t BF_RIGHT = 0x0004;
inline constexpr std::uint32_t BF_BOTTOM = 0x0008;
inline constexpr std::uint32_t BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
inline constexpr std::uint32_t BF_MIDDLE = 0x0800;
inline constexpr std::uint32_t BF_ADJUST = 0x2000;
inline constexpr std::uint32_t BF_FLAT = 0x4000;
inline constexpr std::uint32_t BF_MONO = 0x8000;

// DrawFrameControl kinds, parts and states.
inline constexpr std::uint32_t DFC_SCROLL = 3;
inline constexpr std::uint32_t DFC_BUTTON = 4;
inline constexpr std::uint32_t DFCS_SCROLLUP = 0x0000;
inline constexpr std::uint32_t DFCS_SCROLLDOWN = 0x0001;
inline constexpr std::uint32_t DFCS_SCROLLLEFT = 0x0002;
inline constexpr std::uint32_t DFCS_SCROLLRIGHT = 0x0003;
inline constexpr std::uint32_t DFCS_BUTTONCHECK = 0x0000;
inline constexpr std::uint32_t DFCS_BUTTONPUSH = 0x0010;
inline constexpr std::uint32_t DFCS_ADJUSTRECT = 0x2000;
inline constexpr std::uint32_t DFCS_INACTIVE = 0x0100;
inline constexpr std::uint32_t DFCS_PUSHED = 0x0200;
inline constexpr std::uint32_t DFCS_CHECKED = 0x0400;
inline constexpr std::uint32_t DFCS_HOT = 0x1000;
inline constexpr std::uint32_t DFCS_FLAT = 0x4000;

// Draws the edges asked for inside R; with BF_MIDDLE fills the inside with the button face;
// with BF_ADJUST moves R inside the edges drawn. False for an empty rectangle.
bool DrawEdge(canvas::TDC& DC, TRect& R, std::uint32_t Edge, std::uint32_t Flags);
// Draws a frame control; with DFCS_ADJUSTRECT moves R inside its frame. False for an unknown
// kind or part, or an empty rectangle.
bool DrawFrameControl(canvas::TDC& DC, TRect& R, std::uint32_t Kind, std::uint32_t State);

} // namespace controls
