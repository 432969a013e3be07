// Reading the XML tree from the tokens of a serializer. The text serializers are read through
// their token views; any other serializer through GetToken and Get, where an empty token
// counts as the end of the input.

#include <cstring>

#include <ombrel/runtime/XMLDocument.h>
#include <ombrel/runtime/XMLTextSerializer.h>

#include "XMLDocumentScan.h"
#include "XMLOwned.h"

namespace ombrel {
namespace {

// Fills elements, documents and attribute lists by recursive descent over one current token. A
// DeSerialize call for an element or a document first tries ScanValueText and falls back to the
// token reader when that returns false. WithReader then picks a source adapter, and the reader
// template drives it through Token, Next and Error. The reader's methods share the source's
// position: each starts at the current token and leaves the first one it did not consume for its
// caller. A token view has to be used or copied before Next is called.
class TTextSource {
public:
    explicit TTextSource(TXMLTextSerializer& S) : FS(S) {}
    std::string_view Token() const { return FS.TokenView(); }
    void Next() { FS.NextToken(); }
    void Error(std::string_view Msg) { FS.ParseError(Msg); }

private:
    TXMLTextSerializer& FS;
};

class TGenericSource {
public:
    // The starting token is kept as it is, even when empty; ReadElement takes an empty one as the
    // sign that nothing was fetched yet.
    explicit TGenericSource(TSerializer& S) : FS(S), FToken(S.GetToken()) {}
    std::string_view Token() const { return FToken; }
    void Next() {
        FS.Get(FToken);
        // The end mark lets the reader's loops stop through IsEnd, which an empty token would not
        // satisfy.
        if (FToken.empty())
            FToken.assign(EndOfFile);
    }
    void Error(std::string_view Msg) { FS.ParseError(Msg); }

private:
    TSerializer& FS;
    std::string FToken;
};

// Token tests with the length known at compile time, so no library call is made for them.
template <std::size_t N>
bool Is(std::string_view Token, const char (&Literal)[N]) {
    // N counts the terminating zero, so "<?" has N = 3 and two characters are compared.
    return Token.size() == N - 1 && std::memcmp(Token.data(), Literal, N - 1) == 0;
}
bool IsEnd(std::string_view Token) { return Token.size() == 1 && Token[0] == EndOfFile[0]; }

std::string Quoted(std::string_view S) {
    std::string Result = "\"";
    Result += S;
    Result += '"';
    return Result;
}

} // namespace

template <class Src>
class TXmlTreeReader {
public:
    explicit TXmlTreeReader(Src& S) : FS(S) {}

    void ReadDocument(TXMLDocument& D) {
        // Moves on without looking at the current token, so the serializer must still stand before
        // the first token of the document.
        FS.Next();
        while (Is(FS.Token(), "<?")) {
            FS.Next();
            while (!Is(FS.Token(), "?>") && !IsEnd(FS.Token())) {
                if (Is(FS.Token(), "encoding")) {
                    FS.Next();
                    // Without "=" the word was no encoding setting; the token reached is left for
                    // the loop to test, as it may be the closing mark.
                    if (!Is(FS.Token(), "="))
                        continue;
                    FS.Next();
                    D.FCharset.assign(RemoveQuotes(FS.Token()));
                }
                if (!Is(FS.Token(), "?>") && !IsEnd(FS.Token()))
                    FS.Next();
            }
            FS.Next();
        }
        // Comments ahead of the root go to FComments, not among the children, though the document
        // is still passed as their parent.
        while (IsCommentSection(FS.Token())) {
            auto Comment = MakeOwned<TXmlCommentSection>(std::string_view{}, &D);
            Comment->fElementData = RemoveComment(FS.Token());
            D.FComments.push_back(std::move(Comment));
            FS.Next();
        }
        ReadElement(D, 1);
    }

    void ReadElement(TXMLElement& E, int Depth) {
        if (FS.Token().empty())
            FS.Next();
        SkipInstructions();
        Expect("<");
        std::string_view Name = FS.Token();
        // A name the element already has is replaced by the one read, and this check is then
        // skipped.
        if (E.ElementName.empty() && !IsIdent(Name))
            FS.Error("Identifier expected.");
        if (E.ElementName != Name)
            E.ElementName.assign(Name);
        FS.Next();
        // A bare tag such as <a> or <a/> leaves fAttributes untouched.
        if (!Is(FS.Token(), ">") && !Is(FS.Token(), "/>")) {
            E.fAttributes = MakeOwned<TXMLAttributes>();
            ReadAttributes(*E.fAttributes);
        }
        if (Is(FS.Token(), "/>")) {
            FS.Next();
            return;
        }
        Expect(">");
        SkipInstructions();
        while (!Is(FS.Token(), "</") && !IsEnd(FS.Token())) {
            std::string_view Token = FS.Token();
            // Sections arrive as whole tokens, so they must be told apart before the text branch,
            // which would take anything other than "<".
            if (IsCDATASection(Token)) {
                E.AppendChild(MakeOwned<TXMLCDataSection>(std::string_view{}, &E))->fElementData = RemoveCData(Token);
                FS.Next();
            } else if (IsCommentSection(Token)) {
                E.AppendChild(MakeOwned<TXmlCommentSection>(std::string_view{}, &E))->fElementData =
                    RemoveComment(Token);
                FS.Next();
            } else if (!Is(Token, "<")) {
                AppendDeQuoted(E.fElementData, Token);
                FS.Next();
            } else {
                // The root has depth 1, so with a limit of 3 an element at depth 3 may hold text
                // and sections but no child element.
                if (Depth >= TXMLElement::MaxNesting)
                    FS.Error("Elements nested deeper than " + std::to_string(TXMLElement::MaxNesting));
                // The child joins the tree before it is read, so what was read of it stays there
                // if reading stops early. Its name is still empty, which makes ReadElement check
                // the identifier.
                TXMLElement* Child = E.AppendChild(MakeOwned<TXMLElement>(std::string_view{}, &E));
                // Set before the recursion so that deeper descendants inherit the value too.
                Child->Encoded = E.Encoded;
                ReadElement(*Child, Depth + 1);
            }
            SkipInstructions();
        }
        // Input that ends inside the element also leaves the loop, and is reported here as a
        // missing "</".
        Expect("</");
        Expect(E.ElementName);
        Expect(">");
    }

    void ReadAttributes(TXMLAttributes& A) {
        while (!Is(FS.Token(), ">") && !Is(FS.Token(), "/>") && !IsEnd(FS.Token())) {
            TXMLAttribute Attr;
            Attr.AttributeName.assign(FS.Token());
            if (!IsIdent(Attr.AttributeName))
                FS.Error("identifier expected.");
            FS.Next();
            if (!Is(FS.Token(), "="))
                FS.Error("expected " + Quoted("="));
            else
                FS.Next();
            std::string_view Value = FS.Token();
            // Strips one matching pair of quotes: "ab" with its quotes has size 4 and yields the
            // two characters from index 1. The size test keeps a lone quote from matching itself.
            // References stay undecoded here, unlike in element text.
            if (Value.size() >= 2 && (Value.front() == '"' || Value.front() == '\'') && Value.back() == Value.front())
                Value = Value.substr(1, Value.size() - 2);
            Attr.AttributeData.assign(Value);
            FS.Next();
            A.Items.push_back(std::move(Attr));
        }
    }

private:
    void SkipInstructions() {
        while (Is(FS.Token(), "<?")) {
            while (!Is(FS.Token(), "?>") && !IsEnd(FS.Token()))
                FS.Next();
            FS.Next();
        }
    }

    // On a mismatch the token stays current, so the next check sees it again; for <a></b> the
    // message names "a" as expected and "b" as found.
    void Expect(std::string_view Expected) {
        if (FS.Token() != Expected)
            FS.Error("expecting " + Quoted(Expected) + " but found " + Quoted(FS.Token()));
        else
            FS.Next();
    }

    Src& FS;
};

namespace {

// Runs Read with a reader over the serializer's tokens.
template <class Fn>
void WithReader(TSerializer& S, Fn Read) {
    // Read is a generic lambda because the two branches pass different reader types. Source and
    // reader live only for this call, so Read must not keep a reference to them.
    if (auto* Text = dynamic_cast<TXMLTextSerializer*>(&S)) {
        TTextSource Source(*Text);
        TXmlTreeReader<TTextSource> Reader(Source);
        Read(Reader);
    } else {
        TGenericSource Source(S);
        TXmlTreeReader<TGenericSource> Reader(Source);
        Read(Reader);
    }
}

} // namespace

void TXMLElement::DeSerialize(TSerializer& Serializer) {
    // False also covers text the scanner refused; its tokens have then been loaded for the reader
    // below.
    if (ScanValueText(Serializer, *this, nullptr))
        return;
    WithReader(Serializer, [this](auto& Reader) { Reader.ReadElement(*this, 1); });
}

void TXMLDocument::DeSerialize(TSerializer& Serializer) {
    // The second argument lets the scanner accept leading comments and store them and the charset
    // in the document.
    if (ScanValueText(Serializer, *this, this))
        return;
    WithReader(Serializer, [this](auto& Reader) { Reader.ReadDocument(*this); });
}

void TXMLAttributes::DeSerialize(TSerializer& Serializer) {
    // Starts at the current token and leaves the tag's closing mark unread.
    WithReader(Serializer, [this](auto& Reader) { Reader.ReadAttributes(*this); });
}

// Replaces the text from the current token and does not move the serializer on.
void TXMLCDataSection::DeSerialize(TSerializer& Serializer) { fElementData = RemoveCData(Serializer.GetToken()); }

void TXmlCommentSection::DeSerialize(TSerializer& Serializer) { fElementData = RemoveComment(Serializer.GetToken()); }

} // namespace ombrel
