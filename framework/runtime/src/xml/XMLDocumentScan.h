#pragma once
// The direct reader of the XML text form: one pass over the text, building the tree without
// the tokenizer's line list and tokens. It reads the documents the framework and its peers
// write (elements, attributes in quotes, text, CDATA and comment sections, declarations in
// the prolog) into exactly the tree the token reader builds from them.
//
// It takes no decision of its own: on anything else, errors included, it gives up, leaves
// the element as it was and the text is read through the tokens, which then gives the tree,
// or the error, the token reader always gave.

#include <string>
#include <string_view>

#include <ombrel/runtime/XMLTextSerializer.h>

namespace ombrel {

class TXMLDocument;
class TXMLElement;

// The serializer Setproperty_Value reads a text through and drops afterwards. The direct
// reader reads its text when no token has been taken from it; the tokens are set up only when
// they are needed (LoadTokens). Its text is a view into the caller's, which outlives it.
class TXmlValueSerializer final : public TXMLStringSerializer {
public:
    // Text: the value with its byte-order mark removed.
    explicit TXmlValueSerializer(std::string_view Text);

    // The text in UTF-8.
    std::string_view Text() const { return FText; }
    // No token taken yet.
    bool Unread();
    // Sets up the tokens as SetBuffer does; nothing when done before.
    void LoadTokens();

private:
    std::string_view FValue;
    std::string FConverted;
    std::string_view FText;
    bool FLoaded = false;
};

// Reads the text of Serializer into E (a document when Doc is E) by the direct reader, when
// Serializer is an unread TXmlValueSerializer and its text is one the direct reader takes;
// false, E untouched and the serializer's tokens set up, otherwise.
bool ScanValueText(TSerializer& Serializer, TXMLElement& E, TXMLDocument* Doc);

} // namespace ombrel
