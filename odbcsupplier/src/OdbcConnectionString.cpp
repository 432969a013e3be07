// Connection strings: the ADO form mapped to ODBC keys, and passwords masked out of any text.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "OdbcSecrets.h"
#include "TextUtil.h"
#include "odbcsupplier/OdbcQuery.h"

namespace quillon {

namespace {

// Reads a value that starts at text[pos]: quoted ("..." or '...', the quote doubled inside),
// braced ({...}, "}}" inside) or plain up to the next ";".
std::string ReadValue(std::string_view text, size_t& pos) {
    std::string value;
    // At the end of the text a zero character stands in, so a missing value takes the plain branch
    // and comes out empty.
    char open = pos < text.size() ? text[pos] : '\0';
    if (open == '"' || open == '\'' || open == '{') {
        char close = open == '{' ? '}' : open;
        for (++pos; pos < text.size(); ++pos) {
            if (text[pos] == close) {
                // A doubled closing character stands for one and does not end the value: {a}}b}
                // gives a}b.
                if (pos + 1 < text.size() && text[pos + 1] == close) {
                    value += close;
                    ++pos;
                    continue;
                }
                ++pos;
                break;
            }
            value += text[pos];
        }
        // Text between the closing character and the next ";" is dropped. A value that is never
        // closed runs to the end of the text.
        while (pos < text.size() && text[pos] != ';')
            ++pos;
        return value;
    }
    size_t end = text.find(';', pos);
    if (end == std::string_view::npos)
        end = text.size();
    // Only plain values are trimmed; blanks inside quotes or braces are kept. In each case pos is
    // left on the ";" or at the end, which OdbcAttributes relies on.
    value = Trim(text.substr(pos, end - pos));
    pos = end;
    return value;
}

} // namespace

// Splits the text into keys and values with quotes and braces resolved, so a ";" inside them does
// not split: "DSN=parts;PWD={a;b}" gives DSN with "parts" and PWD with "a;b". Repeated keys are
// kept in their order.
std::vector<OdbcAttribute> OdbcAttributes(std::string_view text) {
    std::vector<OdbcAttribute> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eq = text.find('=', pos);
        size_t semi = text.find(';', pos);
        if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
            if (semi == std::string_view::npos)
                break;
            pos = semi + 1; // a part without "=" carries nothing
            continue;
        }
        OdbcAttribute a{Trim(text.substr(pos, eq - pos)), {}};
        pos = eq + 1;
        // ReadValue looks for a quote or brace at the very first character, so blanks after the
        // "=" have to be passed first.
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        a.value = ReadValue(text, pos);
        if (pos < text.size())
            ++pos; // the ";"
        if (!a.key.empty())
            out.push_back(std::move(a));
    }
    return out;
}

// Unlike OdbcAttributes, cuts at every ";" and leaves quotes and braces in the value: "PWD={a;b}"
// gives PWD with "{a", and the rest "b}" is dropped for having no "=".
std::vector<OdbcAttribute> OdbcSegments(std::string_view text) {
    std::vector<OdbcAttribute> out;
    while (!text.empty()) {
        // When no ";" is left, find returns npos, and min turns that into the length of the
        // remaining text.
        size_t end = std::min(text.find(';'), text.size());
        std::string_view part = text.substr(0, end);
        size_t eq = part.find('=');
        if (eq != std::string_view::npos)
            out.push_back({Trim(part.substr(0, eq)), Trim(part.substr(eq + 1))});
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return out;
}

namespace {

// An ODBC attribute value, in braces when it holds characters that end or open one.
std::string OdbcValue(const std::string& value) {
    // Blanks at either end also call for braces, because a plain value is trimmed when it is read.
    bool plain = value.find_first_of(";{}") == std::string::npos &&
                 (value.empty() || (value.front() != ' ' && value.back() != ' '));
    if (plain)
        return value;
    std::string out = "{";
    // A closing brace inside is doubled so that it does not end the value: "a}b" becomes "{a}}b}".
    for (char c : value) {
        out += c;
        if (c == '}')
            out += '}';
    }
    return out + "}";
}

std::string MappedKey(const std::string& adoKey) {
    static const std::pair<const char*, const char*> kKeys[] = {
        {"data source", "DSN"}, {"user id", "UID"}, {"password", "PWD"}, {"initial catalog", "DATABASE"}};
    for (const auto& [ado, odbc] : kKeys) {
        if (EqualsNoCase(adoKey, ado))
            return odbc;
    }
    // Keys without an entry in the table, such as those that are ODBC keys already, pass through
    // unchanged.
    return adoKey;
}

// The cast is needed because isalnum is undefined for negative values, which bytes of UTF-8 text
// can have where char is signed.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

} // namespace

// Rewrites an ADO string as an ODBC one: "Provider=MSDASQL;Data Source=parts;User ID=me" becomes
// "DSN=parts;UID=me". A string without a provider is taken to be ODBC already and is returned as
// it is.
std::string OdbcConnectionString(std::string_view connectionString) {
    std::vector<OdbcAttribute> attributes = OdbcAttributes(connectionString);
    const OdbcAttribute* provider = nullptr;
    for (const OdbcAttribute& a : attributes) {
        if (EqualsNoCase(a.key, "provider"))
            provider = &a;
    }
    if (provider == nullptr)
        return std::string(connectionString);
    // Compared as a prefix, so a name with a version suffix such as "MSDASQL.1" is accepted as
    // well.
    if (!StartsWithNoCase(provider->value, "msdasql")) {
        throw OdbcError("The provider \"" + MaskSecrets(provider->value) +
                        "\" is not available; give an ODBC connection string");
    }
    std::string out;
    auto append = [&out](std::string_view part) {
        if (part.empty())
            return;
        // Extended properties may already end in ";", so a separator is added only where one is
        // missing.
        if (!out.empty() && out.back() != ';')
            out += ';';
        out += part;
    };
    for (const OdbcAttribute& a : attributes) {
        // The provider is recognised by its address, which holds because the vector does not
        // change after the pointer is taken.
        if (&a == provider || EqualsNoCase(a.key, "persist security info"))
            continue;
        if (EqualsNoCase(a.key, "extended properties")) {
            // ReadValue has already removed the outer quotes, so the keys inside join the result
            // as attributes of their own and must not be put in braces again.
            append(a.value); // already ODBC keys
        } else {
            append(MappedKey(a.key) + "=" + OdbcValue(a.value));
        }
    }
    return out;
}

namespace {

// One password value in a text: its key as written and where its value lies.
struct SecretValue {
    // A view into the scanned text, which has to outlive this record; begin and end are offsets
    // into the same text.
    std::string_view key;
    size_t begin = 0, end = 0;
};

// The end of a value starting at text[pos]: past its closing quote or brace, else at the next
// ";" or line end, so that a masked line of an options text keeps its neighbours.
size_t SecretValueEnd(std::string_view text, size_t pos) {
    const auto lineOrItemEnd = [&](size_t from) {
        size_t at = text.find_first_of(";\r\n", from);
        return at == std::string_view::npos ? text.size() : at;
    };
    const char open = pos < text.size() ? text[pos] : '\0';
    if (open != '"' && open != '\'' && open != '{')
        return lineOrItemEnd(pos);
    const char close = open == '{' ? '}' : open;
    for (size_t at = pos + 1; at < text.size(); ++at) {
        if (text[at] != close)
            continue;
        if (at + 1 < text.size() && text[at + 1] == close) {
            ++at;
            continue;
        }
        // Goes on past the closing character to the item or line end, so text stuck to the quoted
        // value is masked with it.
        return lineOrItemEnd(at + 1);
    }
    // A quote that is never closed makes the rest of the text part of the value, so too much is
    // masked rather than too little.
    return text.size();
}

// The values of "PWD=" and "Password=" (whole words, blanks allowed around "=") in text order.
std::vector<SecretValue> SecretValues(std::string_view text) {
    static const std::string_view kKeys[] = {"password", "pwd"};
    std::vector<SecretValue> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t keyEnd = std::string_view::npos;
        // A key counts only at the start of a word, so the "pwd" in "MyPwd=" is passed over.
        if (pos == 0 || !IsWordChar(text[pos - 1])) {
            for (std::string_view key : kKeys) {
                if (StartsWithNoCase(text.substr(pos), key) &&
                    (pos + key.size() == text.size() || !IsWordChar(text[pos + key.size()]))) {
                    keyEnd = pos + key.size();
                    break;
                }
            }
        }
        if (keyEnd == std::string_view::npos) {
            ++pos;
            continue;
        }
        size_t p = keyEnd;
        while (p < text.size() && text[p] == ' ')
            ++p;
        // The word without a "=" is ordinary text; scanning resumes right behind it.
        if (p >= text.size() || text[p] != '=') {
            pos = keyEnd;
            continue;
        }
        ++p;
        while (p < text.size() && text[p] == ' ')
            ++p;
        const size_t end = SecretValueEnd(text, p);
        out.push_back({text.substr(pos, keyEnd - pos), p, end});
        // Resumes behind the value, so a "pwd=" inside a quoted password is not taken for another
        // key.
        pos = end;
    }
    return out;
}

} // namespace

// Copies the text between the values and puts the mask in place of each value, keeping keys,
// separators and line ends. An empty value gets the mask too, so the result does not show that it
// was empty.
std::string MaskSecrets(std::string_view text) {
    std::string out;
    size_t pos = 0;
    for (const SecretValue& value : SecretValues(text)) {
        out.append(text.substr(pos, value.begin - pos));
        out += kSecretMask;
        pos = value.end;
    }
    out.append(text.substr(pos));
    return out;
}

// Puts stored passwords back where an edited text still shows the mask. Values are matched by key
// and by their position among the values of that key, so the second "PWD" takes the second stored
// "PWD", and "Password" is counted separately.
std::string UnmaskSecrets(std::string_view edited, std::string_view stored) {
    const std::vector<SecretValue> storedValues = SecretValues(stored);
    // The stored value of the n-th occurrence of key (compared ignoring case), when there is one.
    const auto storedValue = [&](std::string_view key, size_t occurrence) -> const SecretValue* {
        // The occurrence counts down only on a matching key, because the right side of the && is
        // not evaluated otherwise.
        for (const SecretValue& value : storedValues)
            if (EqualsNoCase(value.key, key) && occurrence-- == 0)
                return &value;
        return nullptr;
    };
    const std::vector<SecretValue> editedValues = SecretValues(edited);
    std::string out;
    size_t pos = 0;
    for (size_t i = 0; i < editedValues.size(); ++i) {
        const SecretValue& value = editedValues[i];
        size_t occurrence = 0;
        // Earlier values of the same key count whether masked or retyped, so changing the first
        // password does not shift the one given to the second.
        for (size_t j = 0; j < i; ++j)
            occurrence += EqualsNoCase(editedValues[j].key, value.key) ? 1 : 0;
        const SecretValue* kept = nullptr;
        if (Trim(edited.substr(value.begin, value.end - value.begin)) == kSecretMask)
            kept = storedValue(value.key, occurrence);
        // A retyped password, or a mask with no stored counterpart, stays as it is: pos does not
        // move, so a later append copies this stretch unchanged.
        if (!kept)
            continue;
        out.append(edited.substr(pos, value.begin - pos));
        // Copied as written in the stored text, with its quotes or braces, so it is still read as
        // the same value.
        out.append(stored.substr(kept->begin, kept->end - kept->begin));
        pos = value.end;
    }
    out.append(edited.substr(pos));
    return out;
}

// Adds settings that depend on the driver. A driver named in the string takes precedence over the
// one passed for the data source.
std::string WithDriverSettings(const std::string& odbcConnectionString, const std::string& dsnDriver,
                               OdbcTimeouts timeouts) {
    std::string driver = dsnDriver;
    bool hasTimeout = false;
    for (const OdbcAttribute& a : OdbcAttributes(odbcConnectionString)) {
        if (EqualsNoCase(a.key, "driver"))
            driver = a.value;
        if (EqualsNoCase(a.key, "conn_timeout") || EqualsNoCase(a.key, "read_timeout"))
            hasTimeout = true;
    }
    // The driver may be given as a name or as a library path, so known fragments are searched for
    // in any letter case.
    std::string upper = UpperAscii(driver);
    bool mariaDb = upper.find("MAODBC") != std::string::npos || upper.find("MARIADB") != std::string::npos ||
                   upper.find("MYODBC") != std::string::npos || upper.find("MYSQL") != std::string::npos;
    // The SQLite driver reads the first of a repeated key: this one wins over a caller's.
    if (upper.find("SQLITE") != std::string::npos)
        return "NoCreat=1;" + odbcConnectionString;
    // A connect or read timeout set by the caller turns off the whole addition, and the string
    // stays as given.
    if (!mariaDb || hasTimeout)
        return odbcConnectionString;
    std::string out = odbcConnectionString;
    if (!out.empty() && out.back() != ';')
        out += ';';
    // The login limit covers connecting; the query limit is used for both reading and writing.
    out += "CONN_TIMEOUT=" + std::to_string(timeouts.loginSeconds) +
           ";READ_TIMEOUT=" + std::to_string(timeouts.querySeconds) +
           ";WRITE_TIMEOUT=" + std::to_string(timeouts.querySeconds);
    return out;
}

// The first DSN in the string counts, with quotes or braces removed; without one the result is
// empty.
std::string DsnName(std::string_view odbcConnectionString) {
    for (const OdbcAttribute& a : OdbcAttributes(odbcConnectionString)) {
        if (EqualsNoCase(a.key, "dsn"))
            return a.value;
    }
    return {};
}

// Collects the passwords as plain values, also from within the extended properties, whose value is
// a connection string itself and is read by the same function. Empty ones are left out, since
// Scrub would find an empty secret at every step and keep inserting masks.
std::vector<std::string> PasswordValues(std::string_view connectionString) {
    std::vector<std::string> out;
    for (const OdbcAttribute& a : OdbcAttributes(connectionString)) {
        if ((EqualsNoCase(a.key, "pwd") || EqualsNoCase(a.key, "password")) && !a.value.empty()) {
            out.push_back(a.value);
        } else if (EqualsNoCase(a.key, "extended properties")) {
            for (std::string& inner : PasswordValues(a.value))
                out.push_back(std::move(inner));
        }
    }
    return out;
}

// Masks the values that follow a password key first, then the given secrets wherever they stand
// alone, as in a message that repeats a password without its key.
std::string Scrub(std::string_view text, const std::vector<std::string>& secrets) {
    std::string out = MaskSecrets(text);
    for (const std::string& secret : secrets) {
        // The search resumes three characters after each replacement, so it moves forward even
        // when a secret occurs in the mask itself.
        for (size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, at + 3)) {
            out.replace(at, secret.size(), std::string(kSecretMask));
        }
    }
    return out;
}

} // namespace quillon
