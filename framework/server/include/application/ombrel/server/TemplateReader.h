// The reader of XML templates: a template's root element ("yrq:object") stands for the object
// being read. Attributes and child elements name its published properties ("." paths through
// object properties); child elements marked "yrq:type" fill collections ("collection": one new
// item per child), string lists ("list": one entry per child) and sets ("set": one member per
// child); a string-list property element holding "Strings" or "Widestrings" takes their children
// as entries. Values lose their quotes or braces and a number its type suffix (C, D, S).
// Unknown names and set members are skipped; child elements with "yrq:class" (child controls)
// are left to the documents' control reader, which derives from this one.
//
// A reader holds no state of its own: any thread may read into objects it alone uses.
#pragma once

#include <string>
#include <string_view>

namespace ombrel {

class TSerializable;
class TXMLDocument;
class TXMLElement;

class TReader {
public:
    virtual ~TReader() = default;

    // Parses Text (its first line, the XML declaration, skipped) and applies the root element to
    // Object. Raises the XML reader's parse error for a text that is not XML; what was set before
    // the error stays set.
    void ReadObject(TSerializable& Object, std::string_view Text);
    // Applies the element's attributes and property elements to Object.
    virtual void ReadObject(TSerializable& Object, const TXMLElement& Element);

    // Parses a template text into Document, its first line (the XML declaration) skipped; raises
    // the XML reader's parse error.
    static void ParseTemplate(std::string_view Text, TXMLDocument& Document);
    // A value without its quotes or braces, and a number without its type suffix.
    static std::string CleanValue(std::string_view Value);

protected:
    // Sets the property a path names from a text; unknown paths, objects, lists and values that
    // do not convert are skipped.
    static void SetProperty(TSerializable& Root, std::string_view Path, std::string_view Value);
    // The attributes and the child elements without "yrq:class".
    void ReadProperties(TSerializable& Object, const TXMLElement& Element);
};

// Reads a template text into Object with a plain reader (the catalogue's locale files).
void LoadInstanceFromStream(TSerializable& Object, std::string_view Text);

} // namespace ombrel
