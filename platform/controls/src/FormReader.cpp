/*
 * Turns a textual form description into components with their properties set. Scan cuts the text
 * into tokens and keeps one token of lookahead, on which the reading methods decide what comes
 * next. ReadRootComponent fills a component that already exists; DefaultReadData reads the
 * properties of one component and then calls ReadComponent for each nested object, so the
 * recursion follows the nesting of the text. FRoot, FParent and FClass describe the current place
 * in that nesting and are put back when a level ends. Errors are thrown as EReadError, and the
 * components made so far are then deleted.
 */
#include "controls/FormReader.h"

#include <cctype>
#include <limits>

#include <ole/bstr.h>

#include "controls/FormClasses.h"
#include "controls/ModelRoutines.h"
#include "controls/WinControl.h"

namespace controls {

namespace {

// The cast matters: passing a negative char, such as a UTF-8 byte, to isalpha is undefined
// behaviour.
bool IsNameStart(char C) { return std::isalpha(static_cast<unsigned char>(C)) || C == '_'; }
bool IsNamePart(char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_'; }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }

} // namespace

// Reads the first token at once, so Peek has something to show from the start; a bad first token
// therefore throws from the constructor.
TReader::TReader(std::string_view Text) : FText(Text) { Scan(); }

// Replaces FCurrent with the next token and leaves FPos just behind it. At the end of the text it
// yields an End token, and does so again if called once more.
void TReader::Scan() {
    const std::string_view Text = FText;
    std::size_t& I = FPos;
    auto Error = [this](const std::string& What) { throw EReadError(What + " at line " + std::to_string(FLine)); };
    while (I < Text.size() && (Text[I] == '\n' || Text[I] == ' ' || Text[I] == '\t' || Text[I] == '\r'))
        if (Text[I++] == '\n')
            ++FLine;
    TToken& T = FCurrent;
    T.Text.clear();
    T.Wide.clear();
    T.Number = 0;
    T.Line = FLine;
    if (I >= Text.size()) {
        T.Kind = TToken::TKind::End;
        return;
    }
    const char C = Text[I];
    if (IsNameStart(C)) {
        std::size_t Start = I;
        while (I < Text.size() && IsNamePart(Text[I]))
            ++I;
        T.Kind = TToken::TKind::Symbol;
        T.Text = Text.substr(Start, I - Start);
    } else if (IsDigit(C) || ((C == '-' || C == '+') && I + 1 < Text.size() && IsDigit(Text[I + 1]))) {
        // A sign belongs to a number only if a digit follows directly; a lone '-' falls through to
        // the invalid character error below.
        bool Negative = C == '-';
        if (!IsDigit(C))
            ++I;
        std::uint64_t Value = 0;
        const std::uint64_t Limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
        while (I < Text.size() && IsDigit(Text[I])) {
            Value = Value * 10 + static_cast<std::uint64_t>(Text[I++] - '0');
            if (Value > Limit || (Value == Limit && !Negative))
                Error("Number out of range");
        }
        T.Kind = TToken::TKind::Integer;
        // The magnitude is negated while still unsigned, so the smallest 64-bit value needs no
        // special case. For -5 this is 2^64 - 5, which converts to -5.
        T.Number = Negative ? static_cast<std::int64_t>(0 - Value) : static_cast<std::int64_t>(Value);
    } else if (C == '\'' || C == '#') {
        // Quoted pieces and #<code> characters written side by side make one text.
        T.Kind = TToken::TKind::String;
        // Each turn takes one piece and the loop ends at the first character that starts neither
        // kind. 'It''s'#33 gives the text It's! as one token.
        while (I < Text.size() && (Text[I] == '\'' || Text[I] == '#')) {
            if (Text[I] == '#') {
                ++I;
                std::uint32_t Code = 0;
                std::size_t Digits = 0;
                while (I < Text.size() && IsDigit(Text[I])) {
                    Code = Code * 10 + static_cast<std::uint32_t>(Text[I++] - '0');
                    // Testing after each digit keeps Code small enough that the next
                    // multiplication by ten cannot overflow.
                    if (Code > 0xFFFF)
                        Error("Invalid character code");
                    ++Digits;
                }
                if (Digits == 0)
                    Error("Invalid character code");
                T.Wide.push_back(static_cast<char16_t>(Code));
                continue;
            }
            // T.Text serves as scratch space for the UTF-8 bytes of one piece and is cleared at
            // the end; the value of a string token is in Wide.
            std::string& Piece = T.Text;
            Piece.clear();
            ++I;
            for (;;) {
                if (I >= Text.size() || Text[I] == '\n' || Text[I] == '\r')
                    Error("Unterminated string");
                if (Text[I] == '\'') {
                    // Two quotes in a row stand for one quote inside the text; a single one closes
                    // the piece.
                    if (I + 1 < Text.size() && Text[I + 1] == '\'') {
                        Piece.push_back('\'');
                        I += 2;
                        continue;
                    }
                    ++I;
                    break;
                }
                Piece.push_back(Text[I++]);
            }
            // The whole piece is converted at once because a UTF-8 character may span several
            // bytes.
            T.Wide += ole::Utf8ToUtf16(Piece);
        }
        T.Text.clear();
    } else if (C == ':' || C == '=' || C == '.') {
        T.Kind = TToken::TKind::Char;
        T.Text.assign(1, C);
        ++I;
    } else {
        Error(std::string("Invalid character '") + C + "'");
    }
}

// Consumes the current token and returns it. The swap keeps it in FLast while Scan overwrites
// FCurrent, so the reference holds only until the following call of Next. At the end of the text
// it stays on the End token.
const TReader::TToken& TReader::Next() {
    if (FCurrent.Kind == TToken::TKind::End)
        return FCurrent;
    std::swap(FLast, FCurrent);
    Scan();
    return FLast;
}

// Keywords are ordinary symbols compared without case, so a component or property called "end" or
// "object" cannot be told from the keyword where one is tested for.
bool TReader::AtSymbol(std::string_view Name) const {
    return Peek().Kind == TToken::TKind::Symbol && SameName(Peek().Text, Name);
}

void TReader::Fail(const std::string& Message) const {
    throw EReadError(Message + " at line " + std::to_string(Peek().Line));
}

std::string TReader::ReadSymbol() {
    if (Peek().Kind != TToken::TKind::Symbol)
        Fail("Identifier expected");
    return Next().Text;
}

void TReader::Expect(char C) {
    if (Peek().Kind != TToken::TKind::Char || Peek().Text[0] != C)
        Fail(std::string("'") + C + "' expected");
    Next();
}

void TReader::ExpectSymbol(std::string_view Name) {
    if (!AtSymbol(Name))
        Fail("'" + std::string(Name) + "' expected");
    Next();
}

// Reads "object Name: Class" and leaves the reader on the first token of the body. The class must
// be registered already.
const TFormClass& TReader::ReadHeader(std::string& Name) {
    ExpectSymbol("object");
    Name = ReadSymbol();
    Expect(':');
    std::string ClassName = ReadSymbol();
    const TFormClass* Class = FindFormClass(ClassName);
    if (Class == nullptr)
        throw EReadError("Class " + ClassName + " not found");
    return *Class;
}

// Fills Root from the text and accepts nothing after its closing "end". The class named in the
// header has to fit the object, and this is checked before Root is changed.
void TReader::ReadRootComponent(TComponent* Root) {
    FRoot = Root;
    FParent = nullptr;
    try {
        std::string Name;
        const TFormClass& Class = ReadHeader(Name);
        if (!Class.Is(Root))
            throw EReadError("The root is not a " + Class.Name);
        FClass = &Class;
        Root->SetName(Name);
        Root->SetComponentState(csLoading, true);
        Root->ReadState(*this);
        ExpectSymbol("end");
        if (Peek().Kind != TToken::TKind::End)
            Fail("End of description expected");
    } catch (...) {
        // Deletes in reverse order of creation. The token tells whether a component still exists,
        // since deleting one may already have destroyed another in the list. Root belongs to the
        // caller and is kept.
        for (auto It = FCreated.rbegin(); It != FCreated.rend(); ++It)
            if (It->second.Alive())
                delete It->first;
        FCreated.clear();
        Root->SetComponentState(csLoading, false);
        FRoot = nullptr;
        throw;
    }
    FCreated.clear();
    // Reached only once the whole text has been accepted; clearing FCreated before it gives up the
    // claim to delete the new components.
    Root->EndLoading();
    FRoot = nullptr;
}

void TReader::ReadComponent() {
    std::string Name;
    const TFormClass& Class = ReadHeader(Name);
    if (Class.Create == nullptr)
        throw EReadError("Class " + Class.Name + " cannot be made from a description");
    TComponent* Instance = Class.Create(FRoot);
    // Recorded before anything else is done with the instance, so that a failure in its name or
    // properties still gets it deleted.
    FCreated.emplace_back(Instance, TAliveToken(*Instance));
    Instance->SetName(Name);
    Instance->SetComponentState(csLoading, true);
    // Nested objects change FClass, so the outer class is kept here and restored for the component
    // around this one. On an exception it is not restored, as the whole reading is abandoned.
    const TFormClass* Outer = FClass;
    FClass = &Class;
    Instance->ReadState(*this);
    FClass = Outer;
    ExpectSymbol("end");
}

// Reads properties up to the first "object" or "end", then nested objects as long as they follow.
// A property placed behind a nested object is not read here.
void TReader::DefaultReadData(TReader& Reader, TComponent* Instance) {
    while (Reader.Peek().Kind != TToken::TKind::End && !Reader.AtSymbol("object") && !Reader.AtSymbol("end"))
        ModelRoutines().ReadProperty(Reader, Instance);
    // Nested objects get this instance as FParent if it is a windowed control; otherwise they keep
    // the outer parent.
    TWinControl* OuterParent = Reader.FParent;
    const TFormClass* Class = Reader.FClass;
    if (auto* W = dynamic_cast<TWinControl*>(Instance))
        Reader.FParent = W;
    while (Reader.AtSymbol("object")) {
        Reader.ReadComponent();
        Reader.FClass = Class;
    }
    Reader.FParent = OuterParent;
}

std::u16string TReader::DefaultReadString(TReader& Reader) {
    if (Reader.Peek().Kind != TToken::TKind::String)
        Reader.Fail("Invalid property value");
    return Reader.Next().Wide;
}

// Reads one "Path = value" entry. The first name is looked up in the class and its parents, each
// further name among the members of the property before it: Font.Size finds Font in TControl and
// then Size in its member list.
void TReader::DefaultReadProperty(TReader& Reader, TComponent* Instance) {
    std::string Path = Reader.ReadSymbol();
    std::vector<std::string> Names{Path};
    while (Reader.Peek().Kind == TToken::TKind::Char && Reader.Peek().Text == ".") {
        Reader.Next();
        Names.push_back(Reader.ReadSymbol());
        Path += "." + Names.back();
    }
    Reader.Expect('=');
    const TPropertyInfo* Property = FindClassProperty(*Reader.FClass, Names.front());
    for (std::size_t I = 1; Property != nullptr && I < Names.size(); ++I) {
        const TPropertyInfo* Member = nullptr;
        for (const TPropertyInfo& M : Property->Members)
            if (SameName(M.Name, Names[I]))
                Member = &M;
        Property = Member;
    }
    // A path that ends on an object, such as Font alone, is refused as well, because an object has
    // no setter to receive a value.
    if (Property == nullptr || Property->Kind == TPropertyKind::pkObject)
        throw EReadError("Error reading " + Instance->Name() + "." + Path + ": Property " + Path + " does not exist");
    Reader.FPropName = Property->Name;
    TPropertyValue Value;
    const TToken& T = Reader.Peek();
    switch (Property->Kind) {
    case TPropertyKind::pkInteger:
        if (T.Kind != TToken::TKind::Integer)
            Reader.Fail("Invalid property value");
        Value.Integer = Reader.Next().Number;
        break;
    case TPropertyKind::pkString:
        Value.Text = ModelRoutines().ReadString(Reader);
        break;
    case TPropertyKind::pkBoolean:
    case TPropertyKind::pkEnumeration: {
        // Booleans are read as an enumeration of two names, so False becomes 0 and True becomes 1.
        const std::vector<std::string> Booleans{"False", "True"};
        const auto& Names = Property->Kind == TPropertyKind::pkBoolean ? Booleans : Property->Names;
        if (T.Kind != TToken::TKind::Symbol)
            Reader.Fail("Invalid property value");
        // The position in the list becomes the value: alClient is the sixth Align name and yields
        // 5.
        std::size_t Index = 0;
        while (Index < Names.size() && !SameName(Names[Index], T.Text))
            ++Index;
        if (Index == Names.size())
            Reader.Fail("Invalid property value");
        Reader.Next();
        Value.Integer = static_cast<std::int64_t>(Index);
        break;
    }
    case TPropertyKind::pkObject:
        break;
    }
    // Called only after the value has been read in full, so a malformed value does not reach the
    // component.
    Property->Set(*Instance, Value);
}

void ReadComponentText(TComponent* Root, std::string_view Text) {
    TReader Reader(Text);
    Reader.ReadRootComponent(Root);
}

} // namespace controls
