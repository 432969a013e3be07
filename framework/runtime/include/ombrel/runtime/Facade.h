#pragma once
// The runtime facade: the one door through which the framework and the catalogue reach text,
// number, date and encoding services, with the process-wide constants.

#include <cstdint>
#include <string_view>

#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/runtime/FacadeEncoding.h>
#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/FacadeTypes.h>
#include <ombrel/runtime/Format.h>
#include <ombrel/runtime/FormatSettings.h>
#include <ombrel/runtime/NilValues.h>

namespace ombrel {

inline constexpr std::string_view EmptyStr{};
inline constexpr std::string_view LINEBREAK{"\r\n"};
inline constexpr std::string_view FileSeparator{"/"};
inline constexpr std::string_view DoubleSlash{"//"};
inline constexpr std::string_view ModSSLLib{"mod_ssl.so"};

// 0 selects Windows behaviour, 1 this platform's.
inline constexpr std::int32_t Platform = 1;

inline constexpr bool cUseFileMapping = true;
inline constexpr bool PluginXApp = true;

// Frees the object and clears the variable (the variable first).
template <class T>
void FreeAndNil(T*& Obj) {
    T* Old = Obj;
    Obj = nullptr;
    delete Old;
}

} // namespace ombrel
