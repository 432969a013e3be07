#pragma once
// The vocabulary the server documents and the data layer use to produce HTML: colours, fonts,
// style attributes, formatted text, identifier maps and small text helpers. Start-up calls
// RegisterIdentConverters so that properties can be set from colour, cursor, border-style and
// Boolean names.

#include <ombrel/runtime/Colors.h>
#include <ombrel/runtime/Font.h>
#include <ombrel/runtime/HtmlStyler.h>
#include <ombrel/runtime/IdentMaps.h>
#include <ombrel/runtime/RichText.h>
#include <ombrel/runtime/StyleTypes.h>
#include <ombrel/runtime/TextHelpers.h>
