#include <ombrel/runtime/JSON.h>

#include <boost/json/parse.hpp>

#include <ombrel/runtime/JSONWriter.h>

namespace ombrel {

std::optional<TJSONObject> JSON::Parse(std::string_view S, boost::json::storage_ptr Storage) {
    boost::json::parse_options Options;
    Options.max_depth = MaxDepth;
    boost::system::error_code Error;
    TJSONValue Value =
        boost::json::parse(boost::json::string_view(S.data(), S.size()), Error, std::move(Storage), Options);
    if (Error)
        return std::nullopt;
    if (!Value.is_object())
        throw EInvalidCast();
    return std::move(Value.get_object());
}

std::string JSON::Stringify(const TJSONObject& Obj) {
    std::string Out;
    TJSONWriter(Out).Value(Obj);
    return Out;
}

std::string JSON::Stringify(const TJSONValue& Value) {
    std::string Out;
    TJSONWriter(Out).Value(Value);
    return Out;
}

} // namespace ombrel
