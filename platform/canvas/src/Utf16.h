#pragma once
// The canvas's sources read UTF-16 through the public header.

#include <canvas/Utf16.h>
