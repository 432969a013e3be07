// Binding a filter's literals to the parameters of a record set (apart from the checker, which
// uses no connector).
#include <ombrel/server/SqlFilter.h>

#include <ombrel/server/ServiceConnector.h>

namespace ombrel {

void BindSqlFilterParameters(const TBoundSqlFilter& Bound, TAnyDBRecordset& Recordset) {
    for (const TSqlFilterParameter& Parameter : Bound.Parameters) {
        TAnyDBParameter* Param = Recordset.FindParam(Parameter.Name);
        if (!Param)
            continue;
        const Variant& Value = Parameter.Value;
        if (Value.IsTextKind())
            Param->SetProperty_AsString(Value.AsString());
        else if (Value.IsFloatKind())
            Param->SetProperty_AsDouble(Value.AsDouble());
        else if (const std::int64_t Integer = Value.AsInt64(); Integer == static_cast<std::int32_t>(Integer))
            Param->SetProperty_AsInteger(static_cast<std::int32_t>(Integer));
        else
            Param->SetProperty_Value(Value);
    }
}

} // namespace ombrel
