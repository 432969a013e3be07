/*
 * Moves objects, lists and single values between the framework's classes and JSON, driven by the
 * published field descriptions of each class. Writing has two paths, one that fills a JSON object
 * and one that sends text straight to a TJSONWriter, and both must give the same members. Reading
 * looks up each field by name and passes its value to the converter for its kind. Nested objects
 * and lists come back through the same helpers, so the calls recurse. Null, absent and empty
 * values mostly become the nil value of the target type, while values that do not fit raise.
 */
#include <ombrel/runtime/JSON.h>

#include <array>
#include <cmath>
#include <limits>

#include <ombrel/runtime/AbstractList.h>
#include <ombrel/runtime/FacadeEncoding.h>
#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/FrameworkUtils.h>
#include <ombrel/runtime/JSONWriter.h>
#include <ombrel/runtime/NilValues.h>
#include <ombrel/runtime/PublishedProperties.h>
#include <ombrel/runtime/SerializableRegistry.h>
#include <ombrel/runtime/StringList.h>
#include "text/TypeMethods.h"
#include <ombrel/runtime/_StringListUnit.h>

namespace ombrel {

namespace {

// The date, Boolean, double and integer converters treat null and "" alike, as no value given.
bool IsNullOrEmpty(const TJSONValue& V) { return V.is_null() || VarIsEmptyString(V); }

[[noreturn]] void CannotConvert(std::string_view To) {
    throw EConvertError("Could not convert variant of type (String) into type (" + std::string(To) + ")");
}

// The view points into V's own storage, so V must hold a string and must outlive the view
// unchanged.
std::string_view Text(const TJSONValue& V) {
    const auto& S = V.get_string();
    return {S.data(), S.size()};
}

const TJSONObject& AsObject(const TJSONValue& V) {
    if (!V.is_object())
        throw EInvalidCast();
    return V.get_object();
}

const TJSONList& AsList(const TJSONValue& V) {
    if (!V.is_array())
        throw EInvalidCast();
    return V.get_array();
}

// A double rounded half to even, as the variant conversion to an integer rounds.
std::int64_t RoundToInt64(double D, std::string_view To) {
    // In the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
    const double R = std::nearbyint(D);
    // The upper bound is excluded because 2^63 is one more than an int64 holds. Writing the test
    // as a negated range also refuses NaN, which fails both comparisons.
    if (!(R >= -9.2233720368547758e18 && R < 9.2233720368547758e18))
        CannotConvert(To);
    return static_cast<std::int64_t>(R);
}

std::int64_t JSONValueToInt64(const TJSONValue& V, std::string_view To) {
    switch (V.kind()) {
    case boost::json::kind::bool_:
        return V.get_bool() ? 1 : 0;
    case boost::json::kind::int64:
        return V.get_int64();
    case boost::json::kind::uint64:
        // Above the int64 maximum the cast below would turn the number negative.
        if (V.get_uint64() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            CannotConvert(To);
        return static_cast<std::int64_t>(V.get_uint64());
    case boost::json::kind::double_:
        return RoundToInt64(V.get_double(), To);
    case boost::json::kind::string: {
        std::int64_t I = 0;
        // Whole numbers are tried first because a double keeps only 53 bits: 9007199254740993
        // would come back as 9007199254740992. Text such as "2.5" fails here and is rounded to 2
        // by way of the double below.
        if (TryStrToInt64(Text(V), I))
            return I;
        double D = 0;
        if (TryStrToFloat(Text(V), D))
            return RoundToInt64(D, To);
        CannotConvert(To);
    }
    default:
        CannotConvert(To);
    }
}

} // namespace

bool VarIsEmptyString(const TJSONValue& V) { return V.is_string() && V.get_string().empty(); }

std::string DateTimeToJSONString(TDateTime Dt) { return DateTimeToXML(Dt); }

TDateTime JSONStringToDateTime(const TJSONValue& JSONValue) {
    // No value gives 0, the same date that JSONObjectToDateTime returns for an absent member.
    if (IsNullOrEmpty(JSONValue))
        return 0;
    return XMLToDateTime(JSONValueToString(JSONValue));
}

// Gives text for every kind: a list or an object comes back as its JSON text instead of raising.
// Callers that must not accept that call RefuseCompoundValue first, as ReadFieldJSON does.
std::string JSONValueToString(const TJSONValue& JSONValue) {
    switch (JSONValue.kind()) {
    case boost::json::kind::null:
        return std::string(NilString);
    case boost::json::kind::bool_:
        return BoolToStr(JSONValue.get_bool());
    case boost::json::kind::int64:
        return IntToStr(JSONValue.get_int64());
    case boost::json::kind::uint64:
        // Handled apart from int64, since values above the int64 maximum would not survive a
        // signed conversion.
        return std::to_string(JSONValue.get_uint64());
    case boost::json::kind::double_:
        return FloatToStr(JSONValue.get_double());
    case boost::json::kind::string:
        return Utf8ToNilString(std::string(Text(JSONValue)));
    default:
        return JSON::Stringify(JSONValue);
    }
}

// Returns three states in a byte: 0, 1, or NilBoolean for null and "".
std::uint8_t JSONValueToBoolean(const TJSONValue& JSONValue) {
    if (IsNullOrEmpty(JSONValue))
        return NilBoolean;
    switch (JSONValue.kind()) {
    case boost::json::kind::string: {
        const std::string_view S = Text(JSONValue);
        // Any other text, such as "yes" or "2", counts as false and does not raise, whereas the
        // number 2 counts as true.
        return String_Equals(S, "1") || String_Equals(S, "True") ? 1 : 0;
    }
    case boost::json::kind::bool_:
        return JSONValue.get_bool() ? 1 : 0;
    case boost::json::kind::int64:
        return JSONValue.get_int64() != 0 ? 1 : 0;
    case boost::json::kind::uint64:
        return JSONValue.get_uint64() != 0 ? 1 : 0;
    case boost::json::kind::double_:
        return JSONValue.get_double() != 0 ? 1 : 0;
    default:
        throw EInvalidCast();
    }
}

double JSONValueToDouble(const TJSONValue& JSONValue) {
    // Must come before the switch, where "" would go to the number parser and null would raise
    // EInvalidCast.
    if (IsNullOrEmpty(JSONValue))
        return NilReal;
    switch (JSONValue.kind()) {
    case boost::json::kind::string: {
        double D = 0;
        if (!TryStrToFloat(Text(JSONValue), D))
            CannotConvert("Double");
        return D;
    }
    case boost::json::kind::bool_:
        return JSONValue.get_bool() ? 1 : 0;
    case boost::json::kind::int64:
        return static_cast<double>(JSONValue.get_int64());
    case boost::json::kind::uint64:
        return static_cast<double>(JSONValue.get_uint64());
    case boost::json::kind::double_:
        // A number too large for a double parses as infinity, which no field may hold.
        if (!std::isfinite(JSONValue.get_double()))
            CannotConvert("Double");
        return JSONValue.get_double();
    default:
        throw EInvalidCast();
    }
}

std::int32_t JSONValueToInteger(const TJSONValue& JSONValue) {
    if (IsNullOrEmpty(JSONValue))
        return NilInteger;
    // Lists and objects are refused here with EInvalidCast, as the double and Boolean converters
    // do. JSONValueToInt64 would raise EConvertError for them.
    if (JSONValue.is_array() || JSONValue.is_object())
        throw EInvalidCast();
    const std::int64_t I = JSONValueToInt64(JSONValue, "Integer");
    // The 64-bit conversion accepts more than the result can hold: 2147483648 passes it and is
    // refused here.
    if (I < std::numeric_limits<std::int32_t>::min() || I > std::numeric_limits<std::int32_t>::max())
        CannotConvert("Integer");
    return static_cast<std::int32_t>(I);
}

// The JSONObjectTo functions take the result of a member lookup, where a null pointer means the
// member is absent. They answer it with the value that a JSON null gives.
TDateTime JSONObjectToDateTime(const TJSONValue* JSONObj) { return JSONObj ? JSONStringToDateTime(*JSONObj) : 0; }

std::string JSONObjectToString(const TJSONValue* JSONObj) {
    return JSONObj ? JSONValueToString(*JSONObj) : std::string(NilString);
}

// An absent value and a JSON null both pass, leaving the converters to turn them into a nil value.
void RefuseCompoundValue(std::string_view Name, const TJSONValue* Value) {
    if (Value && (Value->is_array() || Value->is_object()))
        throw EConvertError("Field " + std::string(Name) + " takes a single value, not a JSON " +
                            (Value->is_array() ? "list" : "object"));
}

std::uint8_t JSONObjectToBoolean(const TJSONValue* JSONObj) {
    return JSONObj ? JSONValueToBoolean(*JSONObj) : NilBoolean;
}

double JSONObjectToDouble(const TJSONValue* JSONObj) { return JSONObj ? JSONValueToDouble(*JSONObj) : NilReal; }

std::int32_t JSONObjectToInteger(const TJSONValue* JSONObj) {
    return JSONObj ? JSONValueToInteger(*JSONObj) : NilInteger;
}

TJSONObject CreateJSONObject(TObject* Obj) {
    TJSONObject Result;
    // The cast gives null for a null Obj as well as for one that is not serializable, and either
    // way the result is an empty object.
    if (auto* S = dynamic_cast<TSerializable*>(Obj))
        S->SerializeJSON(Result);
    return Result;
}

TJSONList CreateJSONList(TAbstractList* Lst) {
    TJSONList Result;
    if (!Lst)
        return Result;
    const std::int32_t N = Lst->Count();
    Result.reserve(static_cast<std::size_t>(N));
    // The list appends its own items, so a typed list decides what form its elements take.
    for (std::int32_t i = 0; i < N; ++i)
        Lst->SerializeItemJSON(i, Result);
    return Result;
}

TJSONList CreateJSONPolyList(TAbstractList* Lst) {
    TJSONList Result;
    if (!Lst)
        return Result;
    for (std::int32_t i = 0; i < Lst->Count(); ++i) {
        // An item that is null or not serializable still adds an object below, so positions in the
        // JSON match positions in the list.
        auto* Item = dynamic_cast<TSerializable*>(Lst->GetObjectItem(i));
        TJSONObject Object;
        const std::string Type = FindRegisteredExternalName(Item);
        // Set before the fields, so the type key comes first in the object. An item without a
        // registered name gets no key, and on reading it is created as the list's MemberClass.
        if (!Type.empty())
            Object[cJSONTypeKey] = Type;
        if (Item)
            Item->SerializeJSON(Object);
        Result.emplace_back(std::move(Object));
    }
    return Result;
}

TJSONList CreateJSONStrings(const TStringList* Strings) {
    TJSONList Result;
    if (!Strings)
        return Result;
    for (std::int32_t i = 0; i < Strings->Count(); ++i) {
        const std::string& S = Strings->Strings(i);
        Result.emplace_back(boost::json::string_view(S.data(), S.size()));
    }
    return Result;
}

// Overwrites fields of an existing object and creates nothing. A null or non-serializable Obj is
// left alone without an error.
void ReadJSONObject(const TJSONObject& JSONObject, TObject* Obj) {
    if (auto* S = dynamic_cast<TSerializable*>(Obj))
        S->DeSerializeJSON(JSONObject);
}

void ReadJSONList(const TJSONList& JSONList, TAbstractList* Lst) {
    if (!Lst)
        return;
    // The old items go before anything is checked, so a bad element leaves the list with just the
    // elements read before it.
    Lst->Clear();
    for (std::size_t i = 0; i < JSONList.size(); ++i) {
        const TJSONValue& Element = JSONList[i];
        // Called only for its check: an element that is no object raises before an item is added
        // for it.
        AsObject(Element);
        Lst->AddNewItem();
        // Index i is the item just added, because the list started empty and grows by one per
        // element.
        Lst->DeSerializeItemJSON(static_cast<std::int32_t>(i), &Element);
    }
}

void ReadJSONPolyList(const TJSONList& JSONList, TAbstractList* Lst) {
    if (!Lst)
        return;
    Lst->Clear();
    for (const TJSONValue& Element : JSONList) {
        const TJSONObject& Object = AsObject(Element);
        // The class used when the element has no type key, or has one that is not a string.
        TClass Class = Lst->MemberClass;
        if (const TJSONValue* Type = Object.if_contains(cJSONTypeKey); Type && Type->is_string())
            Class = RegisteredClassWithin(Text(*Type), Lst->MemberClass);
        // The item stays owned here until it has been read in full, so a failure in
        // DeSerializeJSON never leaves a half-read item in the list.
        TOwned<TSerializable> Item = CreateAs<TSerializable>(Class);
        Item->DeSerializeJSON(Object);
        Lst->AddObjectItem(std::move(Item));
    }
}

namespace {
// One body for the two string list classes. Elements go through JSONValueToString, so numbers are
// accepted as their text.
template <class List>
void ReadStringsInto(const TJSONList& JSONList, List* Strings) {
    if (!Strings)
        return;
    Strings->Clear();
    for (const TJSONValue& Element : JSONList)
        Strings->Add(JSONValueToString(Element));
}
} // namespace

void ReadJSONStrings(const TJSONList& JSONList, _StringList* Strings) { ReadStringsInto(JSONList, Strings); }

void ReadJSONStrings(const TJSONList& JSONList, TStringList* Strings) { ReadStringsInto(JSONList, Strings); }

namespace TypedListSupport {

void AppendObject(TJSONList& JSONList, TObject* Item) { JSONList.emplace_back(CreateJSONObject(Item)); }

void AppendString(TJSONList& JSONList, std::string_view Item) {
    JSONList.emplace_back(boost::json::string_view(Item.data(), Item.size()));
}

void AppendInteger(TJSONList& JSONList, std::int32_t Item) { JSONList.emplace_back(static_cast<std::int64_t>(Item)); }

void ReadObject(const TJSONValue* JSONValue, TObject* Item) {
    // Anything but an object is passed over without an error. ReadJSONList is stricter and has
    // already refused such elements.
    if (JSONValue && JSONValue->is_object())
        ReadJSONObject(JSONValue->get_object(), Item);
}

std::string ReadString(const TJSONValue* JSONValue) { return JSONObjectToString(JSONValue); }

std::int32_t ReadInteger(const TJSONValue* JSONValue) { return JSONObjectToInteger(JSONValue); }

} // namespace TypedListSupport

namespace {

// A field that is left out of JSON: one not stored, or a null object that omits itself.
bool SkippedInJSON(TSerializable& O, const TFieldInfo& F) {
    // The object is fetched only for fields that omit null, as GetObject has no meaning for the
    // other kinds.
    return !F.Stored() || (F.JSONOmitNull() && !F.GetObject(O));
}

// WriteFieldJSON below must produce the same member for every kind, so a change to a case here
// needs the same change there.
void SerializeFieldJSON(TSerializable& O, const TFieldInfo& F, TJSONObject& J) {
    if (SkippedInJSON(O, F))
        return;
    const boost::json::string_view Key(F.Name.data(), F.Name.size());
    switch (F.Kind) {
    case TFieldKind::fkString: {
        const std::string S = F.Get<std::string>(O);
        J[Key] = boost::json::string_view(S.data(), S.size());
        break;
    }
    case TFieldKind::fkInteger:
        J[Key] = static_cast<std::int64_t>(F.Get<std::int32_t>(O));
        break;
    case TFieldKind::fkBoolean:
        // Written as a number, not as true or false, so a field holding NilBoolean keeps its own
        // value in the JSON.
        J[Key] = static_cast<std::int64_t>(F.Get<std::uint8_t>(O));
        break;
    case TFieldKind::fkEnum:
    case TFieldKind::fkIntEnum:
        J[Key] = static_cast<std::int64_t>(F.Ordinal(O));
        break;
    case TFieldKind::fkFloat:
        // Widening shows the float's exact value: 0.1f goes out as about 0.10000000149.
        J[Key] = static_cast<double>(F.Ref<float>(O));
        break;
    case TFieldKind::fkDouble:
        J[Key] = F.Ref<double>(O);
        break;
    case TFieldKind::fkDateTime:
    case TFieldKind::fkDate:
    case TFieldKind::fkTime:
        J[Key] = DateTimeToJSONString(F.Ref<TDateTime>(O));
        break;
    case TFieldKind::fkInt64:
        J[Key] = F.Ref<std::int64_t>(O);
        break;
    case TFieldKind::fkCurrency:
        J[Key] = F.Ref<Currency>(O).ToDouble();
        break;
    case TFieldKind::fkObject:
    case TFieldKind::fkPolyObject:
        J[Key] = CreateJSONObject(F.GetObject(O));
        break;
    case TFieldKind::fkList:
        J[Key] = F.ListForm == TListForm::lfPoly ? CreateJSONPolyList(F.GetList(O)) : CreateJSONList(F.GetList(O));
        break;
    case TFieldKind::fkStrings:
        // Fields with a GetStrings accessor hand over their list directly. The others hold a
        // vector of strings, which is copied into a temporary list first.
        if (F.GetStrings) {
            J[Key] = CreateJSONStrings(F.GetStrings(O));
        } else {
            TStringList Lines;
            AddLines(Lines, F.Get<std::vector<std::string>>(O));
            J[Key] = CreateJSONStrings(&Lines);
        }
        break;
    }
}

// The field as SerializeFieldJSON puts it into a JSON object, written as text.
void WriteFieldJSON(TSerializable& O, const TFieldInfo& F, std::string_view Key, TJSONWriter& Out) {
    if (SkippedInJSON(O, F))
        return;
    switch (F.Kind) {
    case TFieldKind::fkString:
        // With F.Value set the string can be read in place. Otherwise it has to be obtained
        // through Get.
        if (F.Value)
            Out.StringMember(Key, F.Ref<std::string>(O));
        else
            Out.StringMember(Key, F.Get<std::string>(O));
        return;
    case TFieldKind::fkDateTime:
    case TFieldKind::fkDate:
    case TFieldKind::fkTime: {
        // Holds the characters of the date text, so it must live until StringMember has written
        // them.
        TDateTimeXMLRoom Room;
        Out.StringMember(Key, DateTimeToXML(F.Ref<TDateTime>(O), Room));
        return;
    }
    default:
        break;
    }
    // From here on the key is already out, so each case below must write exactly one value or the
    // JSON would be malformed.
    Out.KeyText(Key);
    switch (F.Kind) {
    case TFieldKind::fkString:
    case TFieldKind::fkDateTime:
    case TFieldKind::fkDate:
    case TFieldKind::fkTime:
        // Listed so that the switch names these kinds too. They returned above, before the key was
        // written.
        break; // written with their keys above
    case TFieldKind::fkInteger:
        Out.Integer(F.Get<std::int32_t>(O));
        break;
    case TFieldKind::fkBoolean:
        Out.Integer(F.Get<std::uint8_t>(O));
        break;
    case TFieldKind::fkEnum:
    case TFieldKind::fkIntEnum:
        Out.Integer(F.Ordinal(O));
        break;
    case TFieldKind::fkFloat:
        Out.Double(static_cast<double>(F.Ref<float>(O)));
        break;
    case TFieldKind::fkDouble:
        Out.Double(F.Ref<double>(O));
        break;
    case TFieldKind::fkInt64:
        Out.Integer(F.Ref<std::int64_t>(O));
        break;
    case TFieldKind::fkCurrency:
        Out.Double(F.Ref<Currency>(O).ToDouble());
        break;
    case TFieldKind::fkObject:
    case TFieldKind::fkPolyObject:
        Out.Object(F.GetObject(O));
        break;
    case TFieldKind::fkList:
        if (F.ListForm == TListForm::lfPoly)
            Out.PolyList(F.GetList(O));
        else
            Out.List(F.GetList(O));
        break;
    case TFieldKind::fkStrings:
        if (F.GetStrings) {
            Out.Strings(F.GetStrings(O));
        } else {
            TStringList Lines;
            AddLines(Lines, F.Get<std::vector<std::string>>(O));
            Out.Strings(&Lines);
        }
        break;
    }
}

// Reads one field from the member of the same name. The test against fkObject depends on the order
// of TFieldKind: kinds holding a single value must be declared before fkObject, the others from it
// onwards.
void ReadFieldJSON(TSerializable& O, const TFieldInfo& F, const TJSONObject& J) {
    const TJSONValue* V = J.if_contains(boost::json::string_view(F.Name.data(), F.Name.size()));
    // Other absent fields go on with a null V, which the JSONObjectTo functions turn into a nil
    // value. The cases below that dereference V rely on JSONReadWhenPresent being true for their
    // kinds.
    if (!V && F.JSONReadWhenPresent())
        return;
    // A single-valued field never takes a list or an object, not even as its text.
    if (F.Kind < TFieldKind::fkObject)
        RefuseCompoundValue(F.Name, V);
    switch (F.Kind) {
    case TFieldKind::fkString:
        F.Set<std::string>(O, JSONObjectToString(V));
        break;
    case TFieldKind::fkInteger:
        F.Set<std::int32_t>(O, JSONObjectToInteger(V));
        break;
    case TFieldKind::fkBoolean:
        F.Set<std::uint8_t>(O, JSONObjectToBoolean(V));
        break;
    case TFieldKind::fkFloat:
        F.Ref<float>(O) = static_cast<float>(JSONObjectToDouble(V));
        break;
    case TFieldKind::fkDouble:
        F.Ref<double>(O) = JSONObjectToDouble(V);
        break;
    case TFieldKind::fkDateTime:
    case TFieldKind::fkDate:
    case TFieldKind::fkTime:
        F.Ref<TDateTime>(O) = JSONObjectToDateTime(V);
        break;
    case TFieldKind::fkEnum:
        F.Ref<std::uint8_t>(O) = static_cast<std::uint8_t>(JSONValueToInteger(*V));
        break;
    case TFieldKind::fkIntEnum:
        // Read strictly: anything but the number of a value raises and leaves the field alone.
        if (V->is_string()) {
            // Text that is no number is passed on as -1, together with the text itself for the
            // error message.
            std::int64_t Ordinal = -1;
            if (!TryStrToInt64(Text(*V), Ordinal))
                Ordinal = -1;
            SetOrdinalPropValue(O, F, Ordinal, Text(*V));
        } else if (!V->is_null()) {
            const std::int64_t Ordinal = JSONValueToInt64(*V, "Integer");
            SetOrdinalPropValue(O, F, Ordinal, IntToStr(Ordinal));
        }
        break;
    case TFieldKind::fkInt64:
        // Null leaves the field as it was, unlike fkInteger, where null stores NilInteger.
        if (!V->is_null())
            F.Ref<std::int64_t>(O) = JSONValueToInt64(*V, "Int64");
        break;
    case TFieldKind::fkCurrency:
        if (V->is_string()) {
            // Text is parsed straight to Currency, without passing through a double and its
            // rounding.
            if (!TryStrToCurr(Text(*V), F.Ref<Currency>(O)))
                CannotConvert("Currency");
        } else if (!V->is_null()) {
            // Currency counts units of 1/Scale, so the number is multiplied first and then rounded
            // half to even. RoundToInt64 also raises when the scaled amount does not fit.
            F.Ref<Currency>(O) = Currency{RoundToInt64(JSONValueToDouble(*V) * Currency::Scale, "Currency")};
        }
        break;
    case TFieldKind::fkObject:
    case TFieldKind::fkPolyObject:
        // Reads into the object the field already holds. If it holds none, ReadJSONObject does
        // nothing, so no object is created here.
        if (!V->is_null())
            ReadJSONObject(AsObject(*V), F.GetObject(O));
        break;
    case TFieldKind::fkList:
        if (!V->is_null()) {
            TAbstractList* L = F.GetList(O);
            // Tested first because its elements are plain values, which ReadJSONList and
            // ReadJSONPolyList would refuse as not being objects.
            if (auto* Strings = dynamic_cast<_StringList*>(L))
                ReadJSONStrings(AsList(*V), Strings);
            else if (F.ListForm == TListForm::lfPoly)
                ReadJSONPolyList(AsList(*V), L);
            else
                ReadJSONList(AsList(*V), L);
        }
        break;
    case TFieldKind::fkStrings:
        if (V->is_null())
            break;
        if (F.GetStrings) {
            ReadJSONStrings(AsList(*V), F.GetStrings(O));
        } else {
            TStringList Lines;
            ReadJSONStrings(AsList(*V), &Lines);
            // The field is set only once the whole list has been converted, so an error on the way
            // leaves its old lines in place.
            std::vector<std::string> New = StringListLines(Lines);
            F.Set(O, New);
        }
        break;
    }
}

} // namespace

void SerializeFieldsJSON(TSerializable& O, TJSONObject& JSONObject) {
    // Adds up the fields of the class and its ancestors. Skipped fields are counted too, so this
    // is an upper bound that lets the object grow once at most.
    std::size_t Count = 0;
    for (TClass C = O.ClassType(); C; C = C->Parent)
        Count += C->Fields.size();
    JSONObject.reserve(JSONObject.size() + Count);
    ForEachPublishedField(O.ClassType(), [&](const TFieldInfo& F) { SerializeFieldJSON(O, F, JSONObject); });
}

// Writes the same members as SerializeFieldsJSON, in field order. Run collects pointers to keys
// and texts without copying them, so whatever they point at must stay unchanged until WriteRun has
// passed them on.
void WriteFieldsJSON(TSerializable& O, TJSONWriter& Out) {
    // Texts and dates with nothing to escape (nearly every field of a record) are gathered and
    // written together in one step; any other field is written on its own in its turn.
    std::array<TJSONWriter::TPlainMember, 32> Run; // filled as it goes, not before
    // Storage for the date texts that Run points at, one room per date in the current run.
    std::array<TDateTimeXMLRoom, 4> Rooms;
    std::size_t Count = 0;
    std::size_t Dates = 0;
    const auto WriteRun = [&] {
        Out.PlainMembers({Run.data(), Count});
        // Reset only after the write, since from here on the entries and date rooms are used
        // again.
        Count = 0;
        Dates = 0;
    };
    try {
        for (const TJSONWriter::TMemberKey& M : Out.Members(O.ClassType())) {
            const TFieldInfo& F = *M.Field;
            const bool IsDate =
                F.Kind == TFieldKind::fkDateTime || F.Kind == TFieldKind::fkDate || F.Kind == TFieldKind::fkTime;
            // A string without F.Value also goes alone, because there is no stored string for Run
            // to point at.
            if (!IsDate && !(F.Kind == TFieldKind::fkString && F.Value)) {
                // The gathered members come earlier in field order, so they must be out before
                // this one.
                WriteRun();
                WriteFieldJSON(O, F, M.Key(), Out);
                continue;
            }
            // Makes space before the next entry is stored. With five dates in a row, the fifth
            // finds Dates at 4, so the first four are written and it takes Rooms[0].
            if (Count == Run.size() || (IsDate && Dates == Rooms.size()))
                WriteRun();
            std::string_view Text;
            if (IsDate) {
                // A date's text (digits and "-T:.Z") has nothing to escape.
                Text = DateTimeToXML(F.Ref<TDateTime>(O), Rooms[Dates++]);
            } else {
                Text = F.Ref<std::string>(O);
                if (!TJSONWriter::IsPlain(Text)) {
                    // This text needs escaping, which PlainMembers does not do, so the run is
                    // closed and the member is written by StringMember.
                    WriteRun();
                    Out.StringMember(M.Key(), Text);
                    continue;
                }
            }
            Run[Count++] = {M.Text.data(), M.Text.size(), Text.data(), Text.size()};
        }
    } catch (...) {
        // The fields before the one that failed stay written, as when each goes on its own.
        WriteRun();
        // The caller still gets the error; the run was written only to keep the output the same as
        // without gathering.
        throw;
    }
    // Writes what the loop left gathered, for instance when the last field is a plain text.
    WriteRun();
}

// Walks the fields and not the JSON members, so member order does not matter and a member that
// matches no field is ignored. An error stops the walk, and fields already read keep their new
// values.
void DeSerializeFieldsJSON(TSerializable& O, const TJSONObject& JSONObject) {
    ForEachPublishedField(O.ClassType(), [&](const TFieldInfo& F) { ReadFieldJSON(O, F, JSONObject); });
}

} // namespace ombrel
