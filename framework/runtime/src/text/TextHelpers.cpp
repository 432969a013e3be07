// Text helpers for attribute lists, name=value lines and delimited lists.

#include <ombrel/runtime/TextHelpers.h>

#include <algorithm>

#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/FacadeText.h>

namespace ombrel {

// Each end is tested on its own, so the quotes need not pair: both "abc and 'abc" give abc. At
// most one mark goes from each end.
std::string RemoveQuoteMark(std::string_view S) {
    auto IsQuote = [](char C) { return C == '"' || C == '\''; };
    if (!S.empty() && IsQuote(S.front()))
        S.remove_prefix(1);
    // S is tested again because a text of one quote mark is empty by now, and back() on an empty
    // view is undefined.
    if (!S.empty() && IsQuote(S.back()))
        S.remove_suffix(1);
    return std::string(S);
}

// Takes the text before the first colon out of S, colon included, so repeated calls walk the list:
// "a:b" gives a and leaves b. The last item has no colon, and the swap leaves S empty. Two colons
// in a row give an empty item.
std::string GetNextAttr(std::string& S) {
    const std::size_t Colon = S.find(':');
    std::string Attr;
    if (Colon == std::string::npos) {
        Attr.swap(S);
    } else {
        Attr = S.substr(0, Colon);
        S.erase(0, Colon + 1);
    }
    return Attr;
}

// Consumes one item of S through GetNextAttr and splits it at its first equals sign: "a=b=c:d"
// gives n "a" and v "b=c" and leaves "d". Without an equals sign the whole item is the name and v
// is empty.
void GetNextParam(std::string& S, std::string& n, std::string& v) {
    const std::string Attr = GetNextAttr(S);
    const std::size_t Eq = Attr.find('=');
    n = Attr.substr(0, Eq);
    v = Eq == std::string::npos ? std::string() : Attr.substr(Eq + 1);
}

std::int32_t GetNextAttrAsInteger(std::string& S) { return StrToInt(GetNextAttr(S)); }

// Changes the first FromC and leaves later ones: "a.b.c" with '.' and ',' gives "a,b.c".
std::string ReplaceChar(std::string_view S, char FromC, char ToC) {
    std::string Out(S);
    const std::size_t At = Out.find(FromC);
    if (At != std::string::npos)
        Out[At] = ToC;
    return Out;
}

// The first matching line wins, and lines without an equals sign are passed over. The view points
// into the string held by Strings, so it ends when that string is changed or destroyed. "Name="
// gives an empty view, which callers can tell from nullopt.
std::optional<std::string_view> FindNameValue(const std::vector<std::string>& Strings, std::string_view Name) {
    for (const std::string& S : Strings) {
        const std::size_t Eq = S.find('=');
        if (Eq != std::string::npos && StringsEqual(std::string_view(S).substr(0, Eq), Name))
            return std::string_view(S).substr(Eq + 1);
    }
    return std::nullopt;
}

std::string GetNameValue(const std::vector<std::string>& Strings, std::string_view Name) {
    return std::string(FindNameValue(Strings, Name).value_or(std::string_view()));
}

void SetNameValue(std::vector<std::string>& Strings, std::string_view AName, std::string_view AValue) {
    // Line is built in full before an entry changes, so AName and AValue may point into Strings.
    std::string Line = std::string(AName) + "=" + std::string(AValue);
    for (auto& S : Strings) {
        const std::size_t Eq = S.find('=');
        if (Eq != std::string::npos && AnsiCompareText(std::string_view(S).substr(0, Eq), AName) == 0) {
            // The whole line is replaced, so the stored name takes the spelling of AName.
            S = std::move(Line);
            return;
        }
    }
    Strings.push_back(std::move(Line));
}

// P must start at the opening quote, which is skipped unchecked. A doubled quote stands for one:
// "a""b",c gives a"b and leaves ,c in P. Without a closing quote the text read so far is dropped,
// P becomes empty and the result is empty.
std::string ExtractQuotedStr(std::string_view& P) {
    std::string Out;
    std::size_t I = 1;
    while (I < P.size()) {
        if (P[I] == '"') {
            if (I + 1 < P.size() && P[I + 1] == '"') {
                Out += '"';
                I += 2;
                continue;
            }
            P.remove_prefix(I + 1);
            return Out;
        }
        Out += P[I++];
    }
    P = P.substr(P.size());
    return {};
}

namespace {

// The items of Value between Separators; a double-quoted item may hold separators. With
// SkipBlanks, blanks at the start and after each separator are dropped.
void SplitDelimited(std::vector<std::string>& Strings, std::string_view Value, char Separator, bool SkipBlanks) {
    // Strings is emptied first, so Value must not point into it.
    Strings.clear();
    auto DropBlanks = [&] {
        while (SkipBlanks && !Value.empty() && Value.front() == ' ')
            Value.remove_prefix(1);
    };
    DropBlanks();
    while (!Value.empty()) {
        if (Value.front() == '"') {
            Strings.push_back(ExtractQuotedStr(Value));
        } else {
            // find gives npos for the last item, which min turns into the length of the rest.
            const std::size_t End = std::min(Value.find(Separator), Value.size());
            Strings.emplace_back(Value.substr(0, End));
            Value.remove_prefix(End);
        }
        if (!Value.empty() && Value.front() == Separator) {
            // The loop ends on an empty Value, so the empty item after a final separator has to be
            // added here: "a," gives "a" and "".
            if (Value.size() == 1)
                Strings.emplace_back();
            Value.remove_prefix(1);
            DropBlanks();
        }
    }
}

} // namespace

// Text " a, b" with a comma gives "a" and "b" here, but " a" and " b" from the strict form.
void SetDelimitedText(std::vector<std::string>& Strings, std::string_view Value, char Separator) {
    SplitDelimited(Strings, Value, Separator, true);
}

void SetStrictDelimitedText(std::vector<std::string>& Strings, std::string_view Value, char Delimiter) {
    SplitDelimited(Strings, Value, Delimiter, false);
}

std::size_t JPos(std::string_view SubStr, std::string_view Source, std::size_t StartInx) {
    return PosEx(SubStr, Source, StartInx);
}

double MaximumDouble(double a, double b, double c) { return std::max({a, b, c}); }
double MinimumDouble(double a, double b, double c) { return std::min({a, b, c}); }

} // namespace ombrel
