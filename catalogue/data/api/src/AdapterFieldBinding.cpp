// Binding a published field to a statement parameter or record-set field by its kind, and
// reading it back: the one place where the field table meets the database columns.
#include <ombrel/api/_jrv_API_AbstractObjectAdapters.h>

#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/NilValues.h>
#include <ombrel/runtime/PublishedProperties.h>
#include <ombrel/runtime/Serializable.h>
#include <ombrel/server/ServiceConnector.h>

namespace ombrel {

namespace {

// Reached from the default branch of both switches below, so a field kind without a case raises
// with the field's name instead of being skipped silently.
[[noreturn]] void NoColumnForm(const TFieldInfo& Field) {
    throw EConvertError("Field " + std::string(Field.Name) + " has no database column form");
}

} // namespace

// String, integer, boolean, float and double fields have a nil value that is written as NULL; the
// other kinds hand their value on without such a test. The way back is not symmetric:
// ReadFieldValue turns a NULL number into 0, so a NilInteger written here is read back as 0.
void BindFieldValue(const TFieldInfo& Field, const TSerializable& Source, TAnyDBColumn& Target) {
    // The accessors give addresses of non-const objects; nothing here writes through them.
    TSerializable& Entity = const_cast<TSerializable&>(Source);
    switch (Field.Kind) {
    case TFieldKind::fkString: {
        // The adjustment to the database type needs the record set, so a target without one takes
        // the text unchanged.
        const std::string& Text = Field.Ref<std::string>(Entity);
        if (Text == NilString)
            Target.SetProperty_IsNull(true);
        else if (Target.Recordset)
            Target.SetProperty_AsString(GetNotNullStringPerDBType(*Target.Recordset, Text));
        else
            Target.SetProperty_AsString(Text);
        return;
    }
    case TFieldKind::fkInteger: {
        const std::int32_t Value = Field.Ref<std::int32_t>(Entity);
        if (Value == NilInteger)
            Target.SetProperty_IsNull(true);
        else
            Target.SetProperty_AsInteger(Value);
        return;
    }
    case TFieldKind::fkBoolean: {
        // The field is a byte and not a bool because it has a third state, NilBoolean. That state
        // must be tested first, since the comparison with 0 below knows only true and false.
        const std::uint8_t Value = Field.Ref<std::uint8_t>(Entity);
        if (Value == NilBoolean)
            Target.SetProperty_IsNull(true);
        else
            Target.SetProperty_AsBoolean(Value != 0);
        return;
    }
    case TFieldKind::fkFloat: {
        // NilReal is narrowed to float before the comparison. Compared as a double, a nil that
        // lost digits when it was stored in the float field would no longer match and would be
        // written as a number.
        const float Value = Field.Ref<float>(Entity);
        if (Value == static_cast<float>(NilReal))
            Target.SetProperty_IsNull(true);
        else
            Target.SetProperty_AsFloat(Value);
        return;
    }
    case TFieldKind::fkDouble: {
        const double Value = Field.Ref<double>(Entity);
        if (Value == NilReal)
            Target.SetProperty_IsNull(true);
        else
            Target.SetProperty_AsDouble(Value);
        return;
    }
    case TFieldKind::fkDateTime:
    case TFieldKind::fkDate:
    case TFieldKind::fkTime:
        Target.SetProperty_AsDateTime(Field.Ref<double>(Entity));
        return;
    case TFieldKind::fkEnum:
    case TFieldKind::fkIntEnum:
        Target.SetProperty_AsInteger(Field.Ordinal(Entity));
        return;
    case TFieldKind::fkInt64:
        Target.SetProperty_Value(Variant(Field.Ref<std::int64_t>(Entity)));
        return;
    case TFieldKind::fkCurrency:
        Target.SetProperty_AsCurrency(Field.Ref<Currency>(Entity));
        return;
    default:
        NoColumnForm(Field);
    }
}

// Strings and date-times are tried first through calls that fill the field directly; what remains
// goes through the switch, where NULL becomes the zero of the kind.
void ReadFieldValue(const TFieldInfo& Field, TSerializable& Entity, const TAnyDBColumn& Source) {
    if (Field.Kind == TFieldKind::fkString) {
        Source.AssignText(Field.Ref<std::string>(Entity));
        return;
    }
    // When AssignDateTime answers false, the field is not done yet: control falls through to the
    // switch, which reads the column as a double day count, or 0.0 for NULL.
    if ((Field.Kind == TFieldKind::fkDateTime || Field.Kind == TFieldKind::fkDate ||
         Field.Kind == TFieldKind::fkTime) &&
        Source.AssignDateTime(Field.Ref<double>(Entity)))
        return;
    const bool Null = Source.GetProperty_IsNull();
    switch (Field.Kind) {
    case TFieldKind::fkString:
        break; // read above, in one call
    case TFieldKind::fkInteger:
        Field.Ref<std::int32_t>(Entity) = Null ? 0 : Source.GetProperty_AsInteger();
        return;
    case TFieldKind::fkBoolean:
        Field.Ref<std::uint8_t>(Entity) = Null ? 0 : static_cast<std::uint8_t>(Source.GetProperty_AsBoolean());
        return;
    case TFieldKind::fkFloat:
        Field.Ref<float>(Entity) = Null ? 0.0f : static_cast<float>(Source.GetProperty_AsFloat());
        return;
    case TFieldKind::fkDouble:
    case TFieldKind::fkDateTime:
    case TFieldKind::fkDate:
    case TFieldKind::fkTime:
        Field.Ref<double>(Entity) = Null ? 0.0 : Source.GetProperty_AsDouble();
        return;
    case TFieldKind::fkEnum:
        Field.Ref<std::uint8_t>(Entity) = Null ? 0 : static_cast<std::uint8_t>(Source.GetProperty_AsInteger());
        return;
    // Unlike fkEnum, which is stored straight into its byte, this kind is set through
    // SetOrdinalPropValue, which checks the number. NULL is passed as ordinal 0 and goes through
    // the same check.
    case TFieldKind::fkIntEnum: {
        // A stored number of no value raises and leaves the field as it was.
        const std::int32_t Ordinal = Null ? 0 : Source.GetProperty_AsInteger();
        SetOrdinalPropValue(Entity, Field, Ordinal, IntToStr(Ordinal));
        return;
    }
    case TFieldKind::fkInt64:
        Field.Ref<std::int64_t>(Entity) = Null ? 0 : Source.GetProperty_Value().AsInt64();
        return;
    case TFieldKind::fkCurrency:
        Field.Ref<Currency>(Entity) = Null ? Currency{} : Source.GetProperty_AsCurrency();
        return;
    default:
        NoColumnForm(Field);
    }
}

} // namespace ombrel
