#pragma once
// Test support: fills every published field of a serialisable object from its class's field
// table with values that are hard to write as JSON or XML (escapes, multi-byte letters, binary
// bytes, nil values, extreme and non-finite numbers, dates out of the usual range, nested objects
// and lists, absent objects), and gives the JSON and XML texts of objects and lists written
// straight (TJSONWriter, TXMLWriter) and through the JSON value tree or the XML element tree.

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ombrel/runtime/AbstractList.h>
#include <ombrel/runtime/JSON.h>
#include <ombrel/runtime/JSONWriter.h>
#include <ombrel/runtime/NilValues.h>
#include <ombrel/runtime/StringList.h>
#include <ombrel/runtime/XMLWriter.h>

namespace ombrel::testing {

inline const std::vector<std::string>& HardTexts() {
    static const std::vector<std::string> Texts = {
        "",
        std::string(NilString),
        "plain text",
        "q\"/\\\b\t\n\f\r\x01\x1F<a href=\"x\">&amp;</a>",
        "\xC3\xA9t\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80",
        std::string("\x00\xFF\xFE\x7F\x80 blob\x00", 12),
        std::string(300, 'x') + "\xC3\xBF"
                                "NIL\xC3\xBF",
    };
    return Texts;
}

inline const std::vector<double>& HardDoubles() {
    static const std::vector<double> Values = {0.0,
                                               -0.0,
                                               0.1,
                                               1.0 / 3,
                                               1e20,
                                               -1.5e-7,
                                               NilReal,
                                               12345.678,
                                               std::numeric_limits<double>::quiet_NaN(),
                                               std::numeric_limits<double>::infinity(),
                                               std::numeric_limits<double>::max()};
    return Values;
}

inline const std::vector<double>& HardDates() {
    static const std::vector<double> Values = {0, 45000.5, 45000.123456789, -1.75, 2958465.99999, 1.0 / 86400000};
    return Values;
}

inline const std::vector<std::int32_t>& HardIntegers() {
    static const std::vector<std::int32_t> Values = {0, -1, 42, NilInteger, std::numeric_limits<std::int32_t>::max()};
    return Values;
}

template <class T>
const T& Pick(const std::vector<T>& Values, int Seed) {
    return Values[static_cast<std::size_t>(Seed) % Values.size()];
}

inline void FillFields(TSerializable& O, int Seed, int Depth);

// Items of a list: objects filled in turn, strings and integers from the tables.
inline void FillList(TAbstractList& L, int Seed, int Depth) {
    for (int I = 0; I < 3; ++I) {
        L.AddNewItem();
        const std::int32_t At = L.Count() - 1;
        if (L.HoldsObjects()) {
            if (auto* Item = dynamic_cast<TSerializable*>(L.GetObjectItem(At)))
                FillFields(*Item, Seed + I, Depth + 1);
        } else if (L.MemberTypeName == "String") {
            const TJSONValue V(Pick(HardTexts(), Seed + I));
            L.DeSerializeItemJSON(At, &V);
        } else if (L.MemberTypeName == "Integer") {
            const TJSONValue V(Pick(HardIntegers(), Seed + I));
            L.DeSerializeItemJSON(At, &V);
        }
    }
}

// Fills every field of O; Seed varies the values between objects and fields. Nested objects
// are made where absent, every other one left absent; nesting stops at depth 3.
inline void FillFields(TSerializable& O, int Seed, int Depth) {
    int N = Seed;
    ForEachPublishedField(O.ClassType(), [&](const TFieldInfo& F) {
        ++N;
        try {
            switch (F.Kind) {
            case TFieldKind::fkString:
                F.Set<std::string>(O, Pick(HardTexts(), N));
                break;
            case TFieldKind::fkInteger:
                F.Set<std::int32_t>(O, Pick(HardIntegers(), N));
                break;
            case TFieldKind::fkBoolean:
                F.Set<std::uint8_t>(O, Pick(std::vector<std::uint8_t>{0, 1, NilBoolean}, N));
                break;
            case TFieldKind::fkEnum:
            case TFieldKind::fkIntEnum:
                F.SetOrdinal(O, N % 2);
                break;
            case TFieldKind::fkFloat:
                F.Ref<float>(O) = static_cast<float>(Pick(HardDoubles(), N));
                break;
            case TFieldKind::fkDouble:
                F.Ref<double>(O) = Pick(HardDoubles(), N);
                break;
            case TFieldKind::fkDateTime:
            case TFieldKind::fkDate:
            case TFieldKind::fkTime:
                F.Ref<double>(O) = Pick(HardDates(), N);
                break;
            case TFieldKind::fkInt64:
                F.Ref<std::int64_t>(O) = Pick(
                    std::vector<std::int64_t>{0, std::int64_t{1} << 40, std::numeric_limits<std::int64_t>::min()}, N);
                break;
            case TFieldKind::fkCurrency:
                F.Ref<Currency>(O) = Currency{Pick(std::vector<std::int64_t>{0, 12345678, -5}, N)};
                break;
            case TFieldKind::fkObject:
            case TFieldKind::fkPolyObject:
                if (Depth < 3 && !F.GetObject(O) && F.ObjectClass && N % 2 == 0)
                    F.SetObject(O, CreateAs<TSerializable>(F.ObjectClass()));
                if (Depth < 3 && F.GetObject(O))
                    FillFields(*F.GetObject(O), N, Depth + 1);
                break;
            case TFieldKind::fkList:
                if (Depth < 3 && F.GetList(O))
                    FillList(*F.GetList(O), N, Depth);
                break;
            case TFieldKind::fkStrings:
                if (F.GetStrings) {
                    if (TStringList* S = F.GetStrings(O))
                        for (int I = 0; I < 3; ++I)
                            S->Add(Pick(HardTexts(), N + I));
                } else {
                    F.Set(O, std::vector<std::string>{Pick(HardTexts(), N), Pick(HardTexts(), N + 1)});
                }
                break;
            }
        } catch (const std::exception&) {
            // A setter that refuses the value keeps the field as it was.
        }
    });
}

// The JSON text of Obj written straight, and through its JSON value tree.
inline std::string WrittenJSON(TObject* Obj) {
    std::string Text;
    TJSONWriter(Text).Object(Obj);
    return Text;
}
inline std::string WrittenJSON(TAbstractList* List) {
    std::string Text;
    TJSONWriter(Text).List(List);
    return Text;
}
inline std::string TreeJSON(TObject* Obj) { return JSON::Stringify(CreateJSONObject(Obj)); }
inline std::string TreeJSON(TAbstractList* List) { return JSON::Stringify(TJSONValue(CreateJSONList(List))); }

// The text of a document whose element two levels down (where a SOAP reply's message sits) gets
// Writes, straight through TXMLWriter or into the element tree; then the element's own text,
// written at a level other than the one it was written for. Encoded: the elements write their
// xsi:type attributes.
inline std::vector<std::string> ReplyXML(const std::function<void(TSerializer&)>& Writes, bool Straight,
                                         bool Encoded = false) {
    TXMLDocument Doc("SOAP-ENV:Envelope");
    Doc.Encoded = Encoded;
    TXMLElement* Message = Doc.AddChild("SOAP-ENV:Body")->AddChild("MethodResponse");
    if (Straight) {
        TXMLWriter Out(*Message);
        Writes(Out);
    } else {
        Writes(*Message);
    }
    return {Doc.Value(), Message->Value()};
}

} // namespace ombrel::testing
