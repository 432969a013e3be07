#pragma once
// The fields of one application entry of a space (a tool) as the identity service keeps and
// sends them, declared once for the client's record (TISTool), the service's wire record
// (TIDS_Tool) and the stand-in's store. Plain values: whoever holds them owns them, and one
// thread at a time uses them.

#include <cstdint>
#include <string>

#include <ombrel/runtime/FieldTable.h>
#include <ombrel/runtime/Serializable.h>

namespace ombrel {

struct TISToolFields {
    std::string ToolID;
    std::string Name;
    std::string URL;
    std::string Category;
    std::int32_t Order = 0;
    std::int32_t Visibility = 0;
    std::string Language;
    std::string SpaceID;
    std::uint8_t IsFooterItem = 0;
    // The tool's parameter text, one text for all parameters.
    std::string Parameters;
};

// The published fields of the serialisable records built on TISToolFields are reached by a
// cross cast from the record.
template <>
struct FieldAccess::MemberHolder<TISToolFields> {
    static TISToolFields& Of(TSerializable& O) { return dynamic_cast<TISToolFields&>(O); }
};

} // namespace ombrel
