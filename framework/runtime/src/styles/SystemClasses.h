#pragma once
// The vocabulary the server documents and the data layer use to produce HTML: colours, fonts,
// style attributes, formatted text, identifier maps and small text helpers. Start-up calls
// RegisterIdentConverters so that properties can be set from colour, cursor, border-style and
// Boolean names.

#include <ombrel/Colors.h>
#include <ombrel/Font.h>
#include <ombrel/HtmlStyler.h>
#include <ombrel/IdentMaps.h>
#include <ombrel/RichText.h>
#include <ombrel/StyleTypes.h>
#include <ombrel/TextHelpers.h>
