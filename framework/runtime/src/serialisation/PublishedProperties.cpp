/*
 * Sets a published field of an object by name, from a text or an integer. Both setters look the
 * field up first and raise EPropertyError if there is none, then choose the conversion by the
 * field's kind. Booleans and enums end in SetOrdinalPropValue, which checks the range; dates given
 * as text go through TextToMoment; the rest are converted by a Variant. A value is converted
 * before it is stored, so a conversion that raises leaves the field as it was.
 */
#include <ombrel/runtime/PublishedProperties.h>

#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/FieldTable.h>
#include <ombrel/runtime/FrameworkUtils.h>
#include "IntegerConsts.h"
#include <ombrel/runtime/Serializable.h>
#include <ombrel/runtime/Variant.h>

#include <string>

namespace ombrel {

namespace {

// The order matters: a name's position is the ordinal stored, 0 for False and 1 for True.
constexpr std::string_view cBooleanValues = "False|True";

const TFieldInfo& PublishedField(TSerializable& Instance, std::string_view PropName) {
    const TFieldInfo* F = FindPublishedField(Instance.ClassType(), PropName);
    if (!F)
        throw EPropertyError("Unknown property " + std::string(Instance.ClassName()) + "." + std::string(PropName));
    return *F;
}

// One more than the number of bars, so A|B|C has 3 members and an empty text still counts as 1.
std::int32_t MemberCount(std::string_view EnumValues) {
    std::int32_t Count = 1;
    for (char C : EnumValues)
        Count += C == '|';
    return Count;
}

std::string_view OrdinalValues(const TFieldInfo& F) {
    return F.Kind == TFieldKind::fkBoolean ? cBooleanValues : F.EnumValues;
}

bool IsOrdinal(const TFieldInfo& F) {
    return F.Kind == TFieldKind::fkBoolean || F.Kind == TFieldKind::fkEnum || F.Kind == TFieldKind::fkIntEnum;
}

// Stores a value of the other kinds through the variant's conversions.
void SetVariant(TSerializable& Instance, const TFieldInfo& F, const Variant& V) {
    // Set also serves fields that have a setter, while the kinds written through Ref need a stored
    // place.
    switch (F.Kind) {
    case TFieldKind::fkString:
        F.Set<std::string>(Instance, V.AsString());
        return;
    case TFieldKind::fkInteger:
        F.Set<std::int32_t>(Instance, V.AsInteger());
        return;
    case TFieldKind::fkInt64:
        F.Ref<std::int64_t>(Instance) = V.AsInt64();
        return;
    case TFieldKind::fkFloat:
        F.Ref<float>(Instance) = static_cast<float>(V.AsDouble());
        return;
    case TFieldKind::fkDouble:
    case TFieldKind::fkDateTime:
    case TFieldKind::fkDate:
    case TFieldKind::fkTime:
        F.Ref<double>(Instance) = V.AsDouble();
        return;
    case TFieldKind::fkCurrency:
        F.Ref<Currency>(Instance) = V.AsCurrency();
        return;
    // Objects and lists end here, and so would booleans and enums, which the callers must send to
    // SetOrdinalPropValue instead.
    default:
        throw EPropertyError("Property " + std::string(F.Name) + " takes no value of this kind");
    }
}

// A date, time or date-time from a number of days or from the texts the serialisers write:
// the XML form of the field's kind ("" for none) or the plain form.
TDateTime TextToMoment(const TFieldInfo& F, std::string_view Value) {
    double Days = 0;
    // A number is tried first and taken as days, so 1.5 means one and a half days.
    if (TryStrToFloat(Value, Days))
        return Days;
    // An empty time goes on to the XML reader and counts only if the result is written back as
    // empty.
    if (Value.empty() && F.Kind != TFieldKind::fkTime)
        return 0;
    // The XML readers never raise, so a text counts only when it writes back the same.
    TDateTime Dt = 0;
    switch (F.Kind) {
    case TFieldKind::fkDate:
        Dt = XMLToDate(Value);
        if (DateToXML(Dt) == Value)
            return Dt;
        break;
    case TFieldKind::fkTime:
        Dt = XMLToTime(Value);
        if (TimeToXML(Dt) == Value)
            return Dt;
        break;
    default:
        Dt = XMLToDateTime(Value);
        if (DateTimeToXML(Dt) == Value)
            return Dt;
        break;
    }
    try {
        return F.Kind == TFieldKind::fkTime ? StrToTime(Value) : StrToDateTime(Value);
    } catch (const EConvertError&) {
        // Raised anew so that the message names the property as well as the text.
        throw EConvertError("'" + std::string(Value) + "' is not a date or time for property " + std::string(F.Name));
    }
}

} // namespace

void SetOrdinalPropValue(TSerializable& Instance, const TFieldInfo& F, std::int64_t Ordinal, std::string_view Text) {
    // The check is made on 64 bits, before the cast below could cut a large number down to a valid
    // one. Three members allow 0 to 2, and the -1 of a failed lookup is refused here too. Text
    // serves only the message.
    if (Ordinal < 0 || Ordinal >= MemberCount(OrdinalValues(F)))
        throw EConvertError("'" + std::string(Text) + "' is not a value of property " + std::string(F.Name));
    if (F.Kind == TFieldKind::fkBoolean)
        F.Set(Instance, static_cast<std::uint8_t>(Ordinal));
    else
        F.SetOrdinal(Instance, static_cast<std::int32_t>(Ordinal));
}

// Returns the position of Name between the bars, or -1: in Low|Mid|High, High gives 2.
std::int32_t GetEnumValue(std::string_view EnumValues, std::string_view Name) {
    std::int32_t Ordinal = 0;
    std::string_view Rest = EnumValues;
    while (true) {
        const auto Bar = Rest.find('|');
        // For the last member Bar is npos and substr takes all that is left, so it is compared
        // before the search gives up.
        if (StringsEqual(Rest.substr(0, Bar), Name))
            return Ordinal;
        if (Bar == std::string_view::npos)
            return -1;
        Rest.remove_prefix(Bar + 1);
        ++Ordinal;
    }
}

void SetStrPropValue(TSerializable& Instance, std::string_view PropName, std::string_view Value) {
    const TFieldInfo& F = PublishedField(Instance, PropName);
    std::int32_t Int = 0;
    switch (F.Kind) {
    case TFieldKind::fkInteger:
        // A named constant is tried first; any other text is left to the Variant conversion below.
        if (IsValidIdent(Value) && IdentToInt(F.IdentType.empty() ? "Integer" : F.IdentType, Value, Int)) {
            F.Set<std::int32_t>(Instance, Int);
            return;
        }
        break;
    case TFieldKind::fkBoolean:
    case TFieldKind::fkEnum:
    case TFieldKind::fkIntEnum: {
        std::int64_t Ordinal = GetEnumValue(OrdinalValues(F), Value);
        // A text that is no member name may still be the ordinal itself, so 1 sets a boolean to
        // True. The reset to -1 makes sure that a failed conversion is refused.
        if (Ordinal < 0 && !TryStrToInt64(Value, Ordinal))
            Ordinal = -1;
        SetOrdinalPropValue(Instance, F, Ordinal, Value);
        return;
    }
    case TFieldKind::fkDateTime:
    case TFieldKind::fkDate:
    case TFieldKind::fkTime:
        F.Ref<TDateTime>(Instance) = TextToMoment(F, Value);
        return;
    default:
        break;
    }
    SetVariant(Instance, F, Variant(std::string(Value)));
}

// For a date or time field the integer counts as whole days.
void SetIntPropValue(TSerializable& Instance, std::string_view PropName, std::int32_t Value) {
    const TFieldInfo& F = PublishedField(Instance, PropName);
    if (IsOrdinal(F))
        SetOrdinalPropValue(Instance, F, Value, IntToStr(Value));
    else
        SetVariant(Instance, F, Variant(Value));
}

} // namespace ombrel
