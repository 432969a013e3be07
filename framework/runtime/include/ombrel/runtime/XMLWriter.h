#pragma once
// TXMLWriter: a serializer that writes XML text straight as an object's fields come, the same
// bytes the tree gives when the same writes go into an element of a document and the document
// is written out (indented lines ended by CR LF, "<a />" for an empty element, escaped text,
// xsi:type on polymorphic elements). SOAP replies of records are written through it with no
// element tree in between.
//
// TXMLWrittenElements: a node of the tree that holds elements a TXMLWriter wrote for its parent;
// writing the tree puts the text in the node's place, so the envelope around stays a tree.
//
// Unlike the tree, the writer cannot go back: each write adds elements, where the tree would
// fill an element of the same name written before, and an object cannot edit the element it was
// written into (as the identity client's wire types do with their list elements). Objects that
// write each field name once and do not look at the serializer give the same text.
//
// Ownership: a writer borrows the text it appends to; the node owns its text. One thread at a
// time.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <ombrel/runtime/XMLDocument.h>

namespace ombrel {

// Elements written as text at one indentation level. The text is kept in pieces of a few
// kilobytes that each end at a line end: a long reply then takes many small blocks, which the
// allocator reuses, rather than one large block that grows by copying into fresh memory.
struct TXMLWrittenText {
    static constexpr std::size_t PieceSize = 16384;

    // The pieces written in full, then the piece being written.
    std::vector<std::string> Pieces;
    std::string Text;
    // The length of the full pieces.
    std::size_t PiecesSize = 0;
    // The level of the outermost elements.
    std::int32_t Level = 0;
    // Where each line that begins with an element's indentation starts, counted over the pieces
    // and then the text.
    std::vector<std::size_t> TagLines;

    // Starts a new piece when the current one is full; called at the start of a line.
    void NextPiece();
    // The pieces and the text as one.
    std::string Whole() const;
};

class TXMLWriter : public TSerializer {
    OMBREL_DECLARE_CLASS(TXMLWriter, TSerializer)
public:
    TXMLWriter() = delete;
    explicit TXMLWriter(TXMLWrittenText& Out) : FOut(&Out) {}
    // Writes into the written-elements node that ends Parent's children (see WrittenElements),
    // taken when the first element is written: writes that write nothing leave Parent as it is.
    // Its Encoded is Parent's, which the tree gives the elements added to Parent.
    explicit TXMLWriter(TXMLElement& Parent) : FParent(&Parent) { Encoded = Parent.Encoded; }

    void WriteString(std::string_view Name, std::string_view S) override;
    void WriteObject(std::string_view Name, TSerializable* O) override;
    void WritePolyObject(std::string_view Name, TSerializable* O) override;
    void WriteEncodedArray(std::string_view Name, TAbstractList* List) override;
    void WriteList(std::string_view Name, TAbstractList* List) override;
    void WritePolyList(std::string_view Name, TAbstractList* List) override;
    void WriteStrings(std::string_view Name, TStringList* S) override;
    void WriteEncodedStrings(std::string_view Name, TStringList* S) override;

    // The text output the tree's attribute list writes through.
    void Put(std::string_view S) override;
    void PutLn(std::string_view S) override;

private:
    // What an open element holds so far.
    enum class TContent : std::uint8_t { None, Text, Elements };
    struct TOpen {
        std::string_view EndName;
        TContent Content;
    };

    // Starts an element (its start tag left open for text or child elements). Tag: the name,
    // then optionally a blank and attributes; those of a polymorphic element are always written.
    // EndName: the name of the end tag, kept until the element closes.
    void Open(std::string_view Tag, std::string_view EndName, bool Polymorphic = false);
    void StartTag(std::string_view Tag, bool Polymorphic);
    void Close();
    // An element with text and no children.
    void Leaf(std::string_view Tag, std::string_view Text);
    // A new line with the start of a plain tag ("<" and the name) and Rest bytes after it for
    // the caller to fill; gives where they start.
    char* StartLine(std::string_view Tag, std::size_t Rest);
    // The indentation of a new line at the current depth (every element begins with it).
    void Pad();
    // Pad's line start without its blanks: their count.
    std::size_t LineStart();
    // The start tag of the innermost open element closed before a child element.
    void BeforeChild();

    TXMLWrittenText* FOut = nullptr;
    TXMLElement* FParent = nullptr;
    std::vector<TOpen> FOpen;
};

class TXMLWrittenElements : public TXMLElement {
    OMBREL_DECLARE_CLASS(TXMLWrittenElements, TXMLElement)
public:
    TXMLWrittenText Written;

    // The text, re-indented when written at a level other than its own.
    void Serialize(TSerializer& Serializer) override;
};

// The written-elements node that ends Parent's children, appended when the last child is not
// one; its level is that of Parent's children in the document.
TXMLWrittenText& WrittenElements(TXMLElement& Parent);

} // namespace ombrel
