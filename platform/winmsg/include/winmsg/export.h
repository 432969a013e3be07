// Symbol visibility of the window-message library: the library is built with hidden
// symbols, and only what is marked WINMSG_API is exported.
#pragma once

#define WINMSG_API __attribute__((visibility("default")))
