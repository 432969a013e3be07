// XML text written straight from the object mapping's writes, as the tree would write it.

#include <ombrel/runtime/XMLWriter.h>

#include <algorithm>
#include <cstring>

#include <ombrel/runtime/FacadeEncoding.h>
#include <ombrel/runtime/SerializableRegistry.h>
#include <ombrel/runtime/StringList.h>
#include "text/ShortCopy.h"

namespace ombrel {
namespace {

// Builds the text of elements as they are written, without making tree nodes for them. Each write
// goes through Open, Leaf and Close, which append to the TXMLWrittenText of a node under the
// parent element, while FOpen keeps the elements still open and what each has held so far.
// LineStart notes the offset of each element line, and TXMLWrittenElements::Serialize later uses
// these offsets to indent the text for the level it is written at. Each Open needs its Close,
// since the content noted in between decides how the element ends.
std::string_view BareName(std::string_view Name) { return Name.substr(0, Name.find(' ')); }

// An element's text as the tree writes it: escaped, the nil string as the UTF-8 characters
// U+00FF "NIL" U+00FF.
void AppendElementText(std::string& Out, std::string_view Text) {
    if (Text == NilString)
        Out += NilStringToUtf8(std::string(Text));
    else if (!NeedsEnQuote(Text))
        Out += Text;
    else
        Out += EnQuote(Text);
}

// The tag of a polymorphic element: the name followed by the xsi:type of O's registered class,
// or Name whole when the class is not registered.
std::string InstanceTag(std::string_view Name, const TSerializable* O) {
    const std::string TypeName = FindRegisteredExternalName(O);
    if (TypeName.empty())
        return std::string(Name);
    return std::string(BareName(Name)) + " xsi:type=\"" + TypeName + "\"";
}

// The level of Element's children in the text of the tree it belongs to.
std::int32_t ChildLevel(const TXMLElement& Element) {
    // Counts the ancestors of Element: an element without a parent gives 1, its child 2, its
    // grandchild 3.
    std::int32_t Level = 1;
    for (const TXMLElement* E = Element.Parent; E; E = E->Parent)
        ++Level;
    return Level;
}

} // namespace

OMBREL_DEFINE_CLASS(TXMLWriter)
OMBREL_DEFINE_CLASS(TXMLWrittenElements)

void TXMLWrittenText::NextPiece() {
    if (Text.size() < PieceSize)
        return;
    // The size is added before the move empties Text. PiecesSize plus Text.size() is then the same
    // offset before and after the cut, so the offsets in TagLines stay right.
    PiecesSize += Text.size();
    Pieces.push_back(std::move(Text));
    Text = std::string();
    // A piece is cut at the next line start after it reaches PieceSize, so it may run over; the
    // extra quarter leaves room for that.
    Text.reserve(PieceSize + PieceSize / 4);
}

std::string TXMLWrittenText::Whole() const {
    std::string Result;
    Result.reserve(PiecesSize + Text.size());
    for (const std::string& Piece : Pieces)
        Result += Piece;
    Result += Text;
    return Result;
}

// Starts a line and returns its indentation in blanks without writing them. The output is looked
// up on the first line, so FOut is set once any element has been opened.
std::size_t TXMLWriter::LineStart() {
    if (!FOut)
        FOut = &WrittenElements(*FParent);
    if (FOut->Text.size() >= TXMLWrittenText::PieceSize)
        FOut->NextPiece();
    // The offset is that of the line's first blank, counted over all pieces, so that Serialize can
    // add or drop blanks exactly there.
    FOut->TagLines.push_back(FOut->PiecesSize + FOut->Text.size());
    return static_cast<std::size_t>(FOut->Level + static_cast<std::int32_t>(FOpen.size())) * IndentSize;
}

void TXMLWriter::Pad() {
    const std::size_t Blanks = LineStart();
    FOut->Text.append(Blanks, ' ');
}

// Finishes the parent's line before its first child: a start tag still lacks its '>', a text only
// needs the line break, and after an earlier child nothing is missing. With no open element it
// returns before using FOut, which may not be set yet.
void TXMLWriter::BeforeChild() {
    if (FOpen.empty())
        return;
    TOpen& Parent = FOpen.back();
    if (Parent.Content == TContent::None)
        FOut->Text += '>';
    if (Parent.Content != TContent::Elements)
        FOut->Text += "\r\n";
    Parent.Content = TContent::Elements;
}

void TXMLWriter::Open(std::string_view Tag, std::string_view EndName, bool Polymorphic) {
    BeforeChild();
    Pad();
    StartTag(Tag, Polymorphic);
    FOpen.push_back({EndName, TContent::None});
}

void TXMLWriter::StartTag(std::string_view Tag, bool Polymorphic) {
    FOut->Text += '<';
    const std::size_t Blank = Tag.find(' ');
    if (Blank == std::string_view::npos) {
        FOut->Text += Tag;
        return;
    }
    FOut->Text += Tag.substr(0, Blank);
    // Attributes as the tree keeps and writes them: split over lines when long, the xsi:type
    // left out unless encoded.
    TXMLAttributes Attributes;
    Attributes.Setproperty_Value(Tag.substr(Blank + 1));
    const bool WasEncoded = Encoded;
    // The element itself is not in FOpen yet, so this is one level deeper than its own tag.
    Indent = FOut->Level + static_cast<std::int32_t>(FOpen.size()) + 1;
    // Switched on for a polymorphic element so that its xsi:type is written, and put back
    // afterwards so that the elements inside keep the writer's own setting.
    Encoded = WasEncoded || Polymorphic;
    Attributes.Serialize(*this);
    Encoded = WasEncoded;
}

void TXMLWriter::Put(std::string_view S) { FOut->Text += S; }

void TXMLWriter::PutLn(std::string_view S) {
    FOut->Text += S;
    FOut->Text += "\r\n";
    // Noted after the line break, so it is the start of the next line; a tag split over several
    // lines then moves as a whole in Serialize.
    FOut->TagLines.push_back(FOut->PiecesSize + FOut->Text.size());
}

// Needs an open element. One without content ends as " />", one with child elements gets its end
// tag on a line of its own, and after a text the end tag follows at once, as blanks there would
// become part of the text.
void TXMLWriter::Close() {
    const TOpen Element = FOpen.back();
    // Removed before Pad, which counts the open elements: the end tag then lines up with its start
    // tag.
    FOpen.pop_back();
    switch (Element.Content) {
    case TContent::None:
        FOut->Text += " />\r\n";
        return;
    case TContent::Elements:
        Pad();
        break;
    case TContent::Text:
        break;
    }
    FOut->Text += "</";
    FOut->Text += Element.EndName;
    FOut->Text += ">\r\n";
}

// Writes the indentation, '<' and Tag, and returns the place right after them. Rest is the number
// of bytes the caller still has to fill there, no more and no fewer, since the string already has
// its final size.
[[gnu::always_inline]] inline char* TXMLWriter::StartLine(std::string_view Tag, std::size_t Rest) {
    const std::size_t Blanks = LineStart();
    std::string& Out = FOut->Text;
    const std::size_t At = Out.size();
    // Grown with blanks: the indentation is written with the growth.
    Out.resize(At + Blanks + 1 + Tag.size() + Rest, ' ');
    char* P = Out.data() + At + Blanks;
    *P++ = '<';
    return detail::CopyShort(P, Tag.data(), Tag.size());
}

void TXMLWriter::Leaf(std::string_view Tag, std::string_view Text) {
    BeforeChild();
    const bool PlainTag = Tag.find(' ') == std::string_view::npos;
    if (PlainTag && Text.empty()) {
        // An empty element of a plain tag (most of a record's texts): the line in one step.
        std::memcpy(StartLine(Tag, 5), " />\r\n", 5);
        return;
    }
    // The 6 in the size below counts '>', "</" and ">\r\n". Tag "a" with text "hi" takes 2 + 1 + 6
    // = 9 bytes after the start tag's name: ">hi</a>\r\n".
    if (PlainTag && Text != NilString && !NeedsEnQuote(Text)) {
        // A plain tag around a text as it is (nearly every other leaf): the line in one step.
        char* P = StartLine(Tag, Text.size() + Tag.size() + 6);
        *P++ = '>';
        P = detail::CopyShort(P, Text.data(), Text.size());
        *P++ = '<';
        *P++ = '/';
        P = detail::CopyShort(P, Tag.data(), Tag.size());
        std::memcpy(P, ">\r\n", 3);
        return;
    }
    Pad();
    StartTag(Tag, false);
    if (Text.empty()) {
        FOut->Text += " />\r\n";
        return;
    }
    FOut->Text += '>';
    AppendElementText(FOut->Text, Text);
    FOut->Text += "</";
    FOut->Text += BareName(Tag);
    FOut->Text += ">\r\n";
}

void TXMLWriter::WriteString(std::string_view Name, std::string_view S) {
    // A nil string leaves no element here, whereas WriteStrings and WriteEncodedStrings hand each
    // string to Leaf, which writes the nil text.
    if (S == NilString)
        return;
    if (Name != cXMLListItem) {
        Leaf(Name, S);
        return;
    }
    // A list item's own value: the text of the item's element.
    if (FOpen.empty() || FOpen.back().Content != TContent::None || S.empty())
        return;
    FOut->Text += '>';
    AppendElementText(FOut->Text, S);
    // Makes Close put the end tag right behind the text, and makes a second value for the same
    // item be ignored.
    FOpen.back().Content = TContent::Text;
}

void TXMLWriter::WriteObject(std::string_view Name, TSerializable* O) {
    if (!O)
        return;
    Open(Name, BareName(Name));
    O->Serialize(*this);
    Close();
}

void TXMLWriter::WritePolyObject(std::string_view Name, TSerializable* O) {
    if (!O)
        return;
    // The end name is cut from Name and not from the instance tag, a temporary that is gone once
    // Open returns.
    Open(InstanceTag(Name, O), BareName(Name), true);
    O->Serialize(*this);
    Close();
}

void TXMLWriter::WriteEncodedArray(std::string_view Name, TAbstractList* List) {
    if (!List)
        return;
    // An empty list still gives its own element, "<Name />"; only a null list gives nothing.
    Open(BareName(Name), BareName(Name));
    for (std::int32_t I = 0; I < List->Count(); ++I) {
        Open("item", "item");
        List->SerializeItem(cXMLListItem, I, *this);
        Close();
    }
    Close();
}

// The items stand side by side under Name with no element around them, so an empty list leaves no
// trace. An item that is not serializable still gets an empty element, which keeps the count.
void TXMLWriter::WriteList(std::string_view Name, TAbstractList* List) {
    if (!List)
        return;
    const bool Strings = IsXMLStringList(*List);
    for (std::int32_t I = 0; I < List->Count(); ++I) {
        Open(Name, BareName(Name));
        if (Strings)
            List->SerializeItem(cXMLListItem, I, *this);
        else if (auto* Item = dynamic_cast<TSerializable*>(List->GetObjectItem(I)))
            Item->Serialize(*this);
        Close();
    }
}

void TXMLWriter::WritePolyList(std::string_view Name, TAbstractList* List) {
    if (!List)
        return;
    for (std::int32_t I = 0; I < List->Count(); ++I) {
        auto* Item = dynamic_cast<TSerializable*>(List->GetObjectItem(I));
        Open(InstanceTag(Name, Item), BareName(Name), true);
        if (Item)
            Item->Serialize(*this);
        Close();
    }
}

void TXMLWriter::WriteStrings(std::string_view Name, TStringList* S) {
    if (!S)
        return;
    for (std::int32_t I = 0; I < S->Count(); ++I)
        Leaf(Name, S->Strings(I));
}

void TXMLWriter::WriteEncodedStrings(std::string_view Name, TStringList* S) {
    if (!S)
        return;
    Open(BareName(Name), BareName(Name));
    for (std::int32_t I = 0; I < S->Count(); ++I)
        Leaf("item", S->Strings(I));
    Close();
}

void TXMLWrittenElements::Serialize(TSerializer& S) {
    S.Flush();
    // The text was indented for Written.Level. Written at level 3 with a Written.Level of 1, each
    // line moves right by 2 * IndentSize blanks.
    const std::int32_t Shift = (S.Indent - Written.Level) * IndentSize;
    if (Shift == 0) {
        S.ExpectText(Written.PiecesSize + Written.Text.size());
        for (const std::string& Piece : Written.Pieces)
            S.Write(Piece);
        S.Write(Written.Text);
        return;
    }
    // Each element line moves by the difference of levels; lines inside a text stay.
    const std::string Whole = Written.Whole();
    std::string Text;
    Text.reserve(Whole.size() + Written.TagLines.size() * static_cast<std::size_t>(std::max(Shift, 0)));
    std::size_t From = 0;
    // The offsets rise, as they were noted while the text grew. With Shift -2 and a line at 10,
    // the text up to 10 is copied and copying goes on at 12, past two blanks of the indentation.
    for (std::size_t Line : Written.TagLines) {
        Text.append(Whole, From, Line - From);
        if (Shift > 0) {
            Text.append(static_cast<std::size_t>(Shift), ' ');
            From = Line;
        } else {
            From = Line + static_cast<std::size_t>(-Shift);
        }
    }
    Text.append(Whole, From);
    S.Write(Text);
}

// Writes that follow each other share the last child's text. Once another kind of node has been
// appended, a new one is started, which keeps the children in order.
TXMLWrittenText& WrittenElements(TXMLElement& Parent) {
    if (auto* Last = dynamic_cast<TXMLWrittenElements*>(Parent.ChildByIndex(Parent.ChildCount() - 1)))
        return Last->Written;
    TOwned<TXMLWrittenElements> Node = New<TXMLWrittenElements>();
    Node->Parent = &Parent;
    Node->Written.Level = ChildLevel(Parent);
    // Parent takes over the node; the reference is good only as long as that node lives.
    return static_cast<TXMLWrittenElements*>(Parent.AppendChild(std::move(Node)))->Written;
}

} // namespace ombrel
