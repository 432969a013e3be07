/*
 * Rewrites SQL with named parameters into the text a driver expects and records which parameter
 * each placeholder stands for. One left-to-right pass copies literals, quoted identifiers and
 * comments unchanged, so a colon inside them is not taken for a parameter. A name found elsewhere
 * is entered in Names once, while Placeholders gains its index per occurrence. The Placeholder
 * callback decides the text put in its place.
 */
#include <ombrel/dbc/SQLParameters.h>

#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/FacadeText.h>

namespace ombrel {

namespace {

// Bytes from 0x80 up count as name characters, so UTF-8 letters stay whole; the cast is needed
// where char is signed.
bool IsParamNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// The position after a quoted run that began at From (the opening quote) and ends at Close;
// a doubled closing quote stands inside the run. The text's end when unterminated.
std::size_t SkipQuoted(std::string_view SQL, std::size_t From, char Close) {
    std::size_t i = From + 1;
    while (i < SQL.size()) {
        if (SQL[i] == Close) {
            if (i + 1 < SQL.size() && SQL[i + 1] == Close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return SQL.size();
}

std::size_t SkipLine(std::string_view SQL, std::size_t From) {
    std::size_t End = SQL.find('\n', From);
    return End == std::string_view::npos ? SQL.size() : End + 1;
}

std::size_t SkipBlockComment(std::string_view SQL, std::size_t From) {
    std::size_t End = SQL.find("*/", From + 2);
    return End == std::string_view::npos ? SQL.size() : End + 2;
}

// A repeated name yields its first index, so "a = :x or b = :y or c = :x" gives Names x, y and
// Placeholders 0, 1, 0.
int32_t IndexOfName(std::vector<std::string>& Names, std::string Name) {
    for (std::size_t i = 0; i < Names.size(); ++i)
        if (StringsEqual(Names[i], Name))
            return static_cast<int32_t>(i);
    Names.push_back(std::move(Name));
    return static_cast<int32_t>(Names.size() - 1);
}

} // namespace

std::string QuestionMarkPlaceholder(std::string_view, int32_t, int32_t) { return "?"; }

// The number follows the name and not the occurrence, so a repeated name gets the same number
// again; index 0 prints as ":1".
std::string NumberedPlaceholder(std::string_view, int32_t Index, int32_t) { return ":" + std::to_string(Index + 1); }

TSQLParameterScan ParseSQLParameters(std::string_view SQL, TSQLDialect Dialect, TPlaceholderText Placeholder) {
    TSQLParameterScan Scan;
    std::size_t i = 0;
    // Copies up to End and moves i there, so End must lie beyond i for the loop to advance.
    auto CopyTo = [&](std::size_t End) {
        Scan.SQL.append(SQL.substr(i, End - i));
        i = End;
    };
    while (i < SQL.size()) {
        char c = SQL[i];
        // The null used past the end is no name character, so a colon that ends the text is copied
        // as it is.
        char Next = i + 1 < SQL.size() ? SQL[i + 1] : '\0';
        // The order of the tests matters: "::" is taken as a pair before names are looked for, so
        // in "x::int" the second colon does not start a parameter.
        if (c == '\'' || c == '"' || (c == '`' && Dialect == TSQLDialect::sdMySQL))
            CopyTo(SkipQuoted(SQL, i, c));
        else if (c == '[' && Dialect == TSQLDialect::sdSQLServer)
            CopyTo(SkipQuoted(SQL, i, ']'));
        else if ((c == '-' && Next == '-') || (c == '#' && Dialect == TSQLDialect::sdMySQL))
            CopyTo(SkipLine(SQL, i));
        else if (c == '/' && Next == '*')
            CopyTo(SkipBlockComment(SQL, i));
        else if (c == ':' && Next == ':')
            CopyTo(i + 2);
        else if (c == ':' && Next == '"') {
            // A doubled quote stands for one inside a quoted name, so :"a""b" names a"b.
            std::string Name;
            bool Closed = false;
            std::size_t End = i + 2;
            while (End < SQL.size()) {
                if (SQL[End] == '"') {
                    if (End + 1 < SQL.size() && SQL[End + 1] == '"') {
                        Name += '"';
                        End += 2;
                        continue;
                    }
                    Closed = true;
                    ++End;
                    break;
                }
                Name += SQL[End++];
            }
            if (!Closed)
                throw Exception("Unterminated parameter name in SQL: " + std::string(SQL.substr(i)));
            if (Name.empty())
                throw Exception("Empty parameter name in SQL: " + std::string(SQL.substr(i)));
            int32_t Index = IndexOfName(Scan.Names, Name);
            // The size is read before the push below, so the callback gets the zero-based position
            // of this occurrence.
            Scan.SQL += Placeholder(Scan.Names[static_cast<std::size_t>(Index)], Index,
                                    static_cast<int32_t>(Scan.Placeholders.size()));
            Scan.Placeholders.push_back(Index);
            i = End;
        } else if (c == ':' && IsParamNameChar(Next)) {
            std::size_t End = i + 1;
            while (End < SQL.size() && IsParamNameChar(SQL[End]))
                ++End;
            int32_t Index = IndexOfName(Scan.Names, std::string(SQL.substr(i + 1, End - i - 1)));
            Scan.SQL += Placeholder(Scan.Names[static_cast<std::size_t>(Index)], Index,
                                    static_cast<int32_t>(Scan.Placeholders.size()));
            Scan.Placeholders.push_back(Index);
            i = End;
        } else
            CopyTo(i + 1);
    }
    return Scan;
}

} // namespace ombrel
