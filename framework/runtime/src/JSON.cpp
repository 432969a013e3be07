/*
 * Converts between JSON text and the boost::json value types. Parse accepts only an object at the
 * top level, while Stringify also writes other values. Both Stringify forms run a TJSONWriter,
 * which walks the value recursively and appends to one string without added blanks. Keys and
 * string values share the same escaping.
 */
#include <ombrel/JSON.h>

#include <boost/json/parse.hpp>
#include <cmath>

#include <ombrel/FacadeEncoding.h>
#include <ombrel/FacadeNumbers.h>
#include <ombrel/NilValues.h>

namespace ombrel {

// Malformed text, or nesting deeper than MaxDepth, gives nullopt, but well-formed text that is not
// an object raises EInvalidCast: "{" gives nullopt and "[1]" raises. Callers have to handle both.
std::optional<TJSONObject> JSON::Parse(std::string_view S) {
    boost::json::parse_options Options;
    Options.max_depth = MaxDepth;
    boost::system::error_code Error;
    TJSONValue Value = boost::json::parse(boost::json::string_view(S.data(), S.size()), Error, {}, Options);
    if (Error)
        return std::nullopt;
    if (!Value.is_object())
        throw EInvalidCast();
    return std::move(Value.get_object());
}

namespace {

class TJSONWriter {
public:
    explicit TJSONWriter(std::string& Out) : FOut(Out) {}

    void Value(const TJSONValue& V) {
        switch (V.kind()) {
        case boost::json::kind::null:
            FOut += "null";
            break;
        case boost::json::kind::bool_:
            FOut += V.get_bool() ? "true" : "false";
            break;
        case boost::json::kind::int64:
            FOut += IntToStr(V.get_int64());
            break;
        case boost::json::kind::uint64:
            // The unsigned kind can hold values above the signed 64-bit range, which a cast for
            // IntToStr would turn negative.
            FOut += std::to_string(V.get_uint64());
            break;
        case boost::json::kind::double_:
            Double(V.get_double());
            break;
        case boost::json::kind::string:
            String(V.get_string());
            break;
        case boost::json::kind::array:
            Array(V.get_array());
            break;
        case boost::json::kind::object:
            Object(V.get_object());
            break;
        }
    }

    void Object(const TJSONObject& O) {
        FOut += '{';
        bool First = true;
        for (const auto& Member : O) {
            if (!First)
                FOut += ',';
            First = false;
            String(Member.key());
            FOut += ':';
            Value(Member.value());
        }
        FOut += '}';
    }

private:
    void Array(const TJSONList& A) {
        FOut += '[';
        bool First = true;
        for (const auto& Element : A) {
            if (!First)
                FOut += ',';
            First = false;
            Value(Element);
        }
        FOut += ']';
    }

    void Double(double D) {
        // JSON has no notation for NaN or the infinities.
        if (std::isfinite(D))
            FOut += FloatToStr(D);
        else
            FOut += "null";
    }

    void String(std::string_view S) {
        // Only a string equal to NilString as a whole is converted before escaping; others go out
        // with their bytes as they are.
        if (S == NilString) {
            Escaped(NilStringToUtf8(std::string(S)));
            return;
        }
        Escaped(S);
    }

    void Escaped(std::string_view S) {
        static constexpr char Hex[] = "0123456789ABCDEF";
        FOut += '"';
        std::size_t Run = 0; // start of the bytes not yet copied
        for (std::size_t i = 0; i < S.size(); ++i) {
            const unsigned char C = static_cast<unsigned char>(S[i]);
            // JSON does not require escapes for "/", "<", ">" and "&"; with them the output holds
            // no raw markup characters. Bytes from 0x80 up pass through, so UTF-8 stays intact.
            if (C >= 0x20 && C != '"' && C != '\\' && C != '/' && C != '<' && C != '>' && C != '&')
                continue;
            FOut.append(S.substr(Run, i - Run));
            Run = i + 1;
            switch (C) {
            case '\b':
                FOut += "\\b";
                break;
            case '\t':
                FOut += "\\t";
                break;
            case '\n':
                FOut += "\\n";
                break;
            case '\f':
                FOut += "\\f";
                break;
            case '\r':
                FOut += "\\r";
                break;
            case '"':
                FOut += "\\\"";
                break;
            case '\\':
                FOut += "\\\\";
                break;
            case '/':
                FOut += "\\/";
                break;
            default:
                FOut += "\\u00";
                FOut += Hex[C >> 4];
                FOut += Hex[C & 15];
            }
        }
        FOut.append(S.substr(Run));
        FOut += '"';
    }

    std::string& FOut;
};

} // namespace

std::string JSON::Stringify(const TJSONObject& Obj) {
    std::string Out;
    TJSONWriter(Out).Object(Obj);
    return Out;
}

std::string JSON::Stringify(const TJSONValue& Value) {
    std::string Out;
    TJSONWriter(Out).Value(Value);
    return Out;
}

} // namespace ombrel
