#pragma once
// Reads a stored form description into a component tree:
//
//   object AboutForm: TAboutForm
//     ClientWidth = 300
//     Caption = 'About'#13#10'it''s us'
//     Font.Height = -11
//     object OkButton: TCustomControl
//       Left = 8
//     end
//   end
//
// The root component is made by the caller and must be of the class its line names; every other
// component is made by its registered class, owned by the root, and a windowed component is the
// parent of the controls inside it. Components are loading while read and hear Loaded once the
// whole description is read. Reading a component's data, a text and a property go through the
// model's replaceable routines (ModelRoutines.h). Any fault (text that does not parse, an unknown
// class or property path, a value of the wrong kind, a failing routine) raises EReadError or the
// routine's own error, and the components the read had made are freed again; the root keeps what
// was assigned to it and belongs to the caller. GUI thread only.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "controls/Component.h"

namespace controls {

class TWinControl;
struct TFormClass;

class EReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TReader {
public:
    // Text must outlive the reader. It is read token by token as the read goes on; one that
    // cannot be a token (an unterminated quoted text, a stray character, a number out of range)
    // raises EReadError.
    explicit TReader(std::string_view Text);
    TReader(const TReader&) = delete;
    TReader& operator=(const TReader&) = delete;

    void ReadRootComponent(TComponent* Root);

    // The root being read into (the owner of what the read makes); nullptr before a read.
    TComponent* Root() const { return FRoot; }
    TComponent* Owner() const { return FRoot; }
    // The windowed component whose children are being read.
    TWinControl* Parent() const { return FParent; }
    // The class named on the line of the component being read.
    const TFormClass* ComponentClass() const { return FClass; }
    // The last name of the property path being read.
    const std::string& PropName() const { return FPropName; }

    // The model's own routines.
    static void DefaultReadData(TReader& Reader, TComponent* Instance);
    static std::u16string DefaultReadString(TReader& Reader);
    static void DefaultReadProperty(TReader& Reader, TComponent* Instance);

private:
    struct TToken {
        enum class TKind { Symbol, Integer, String, Char, End } Kind = TKind::End;
        std::string Text; // Symbol, Char
        std::int64_t Number = 0;
        std::u16string Wide; // String
        int Line = 0;
    };

    // Reads the token after the current one into FCurrent.
    void Scan();
    const TToken& Peek() const { return FCurrent; }
    // Moves on; the answer (the token passed) stays valid until the next call.
    const TToken& Next();
    bool AtSymbol(std::string_view Name) const;
    std::string ReadSymbol();
    void Expect(char C);
    void ExpectSymbol(std::string_view Name);
    [[noreturn]] void Fail(const std::string& Message) const;
    // "object Name: Class"; the class must be registered.
    const TFormClass& ReadHeader(std::string& Name);
    void ReadComponent();

    std::string_view FText;
    std::size_t FPos = 0;
    int FLine = 1;
    TToken FCurrent, FLast;
    TComponent* FRoot = nullptr;
    TWinControl* FParent = nullptr;
    const TFormClass* FClass = nullptr;
    std::string FPropName;
    std::vector<std::pair<TComponent*, TAliveToken>> FCreated;
};

// Reads Text into Root with a TReader.
void ReadComponentText(TComponent* Root, std::string_view Text);

} // namespace controls
