/*
 * Builds the JSON text for suppliers and search results by appending to a string. Text fields pass
 * through JsonBstr to JsonString, which converts them to UTF-8 and escapes them; a line break
 * inside a value becomes \n, so each object stays on one line. Quantities are written as bare
 * numbers, and an array with no elements becomes [].
 */
#include "RecordJson.h"

#include <cstdio>

#include <ole/ole.h>

namespace tessaly_cli {

namespace {

// The counted-array prefix gives the element count; a count field of 0 or below means none.
int32_t Length(int32_t count, const void* array) { return count > 0 && array != nullptr ? count : 0; }

} // namespace

std::string JsonString(std::u16string_view text) {
    std::string out = "\"";
    // Escaping works on single UTF-8 bytes. The bytes of a multi-byte character are all 0x80 or
    // above, so none can be mistaken for a quote or a backslash.
    for (char c : ole::Utf16ToUtf8(text)) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// The cast only drops const to match the BSTR type; the text is not changed.
std::string JsonBstr(const char16_t* text) { return JsonString(ole::BstrView(const_cast<BSTR>(text))); }

std::string SupplierInfoJson(const TSupplierInfo& info) {
    return "{\"supplier\":" + JsonBstr(info.Name) + ",\"enabled\":" + (info.Enabled ? "true" : "false") + "}";
}

std::string SourceRecordJson(std::string_view search, const TSupplierSourceRecord& r) {
    std::string out = "{\"search\":\"" + std::string(search) + "\"";
    // Puts a comma before each field, which works because "search" has already opened the object.
    // The value must be finished JSON, and name and search are written unescaped.
    auto field = [&](const char* name, const std::string& value) { out += ",\"" + std::string(name) + "\":" + value; };
    field("SupplierName", JsonBstr(r.SupplierName));
    field("SupplierSource", JsonBstr(r.SupplierSource));
    field("SupplierPartNumber", JsonBstr(r.SupplierPartNumber));
    field("ManufacturerName", JsonBstr(r.ManufacturerName));
    field("ManufacturerPartNumber", JsonBstr(r.ManufacturerPartNumber));
    field("RoHS", JsonBstr(r.RoHS));
    field("Description", JsonBstr(r.Description));
    field("Category", JsonBstr(r.Category));
    field("QuantityInStock", std::to_string(r.QuantityInStock));

    std::string list = "[";
    // Pricing and BreakQuantity are parallel: entry i of both makes one object. The comma comes
    // before each entry but the first, so two prices give [{...},{...}].
    for (int32_t i = 0, n = Length(r.UnitPriceCount, r.Pricing); i < n; ++i)
        list += std::string(i ? "," : "") + "{\"price\":" + JsonBstr(r.Pricing[i]) +
                ",\"quantity\":" + std::to_string(r.BreakQuantity[i]) + "}";
    field("Pricing", list + "]");

    list = "[";
    for (int32_t i = 0, n = Length(r.ParametersCount, r.Parameters); i < n; ++i)
        list += std::string(i ? "," : "") + "{\"name\":" + JsonBstr(r.Parameters[i].Name) +
                ",\"value\":" + JsonBstr(r.Parameters[i].Value) + ",\"unit\":" + JsonBstr(r.Parameters[i].ParamUnit) +
                "}";
    field("Parameters", list + "]");

    list = "[";
    for (int32_t i = 0, n = Length(r.SupportingDocumentsCount, r.SupportingDocuments); i < n; ++i)
        list += std::string(i ? "," : "") + JsonBstr(r.SupportingDocuments[i]);
    field("SupportingDocuments", list + "]");

    field("ProductPhotoURL", JsonBstr(r.ProductPhotoURL));
    field("Currency", JsonBstr(r.Currency));

    list = "[";
    // Parallel arrays again: the lead time and the quantity at the same index belong together.
    for (int32_t i = 0, n = Length(r.AvailabilityCount, r.Availability); i < n; ++i)
        list += std::string(i ? "," : "") + "{\"leadTime\":" + JsonBstr(r.Availability[i]) +
                ",\"quantity\":" + std::to_string(r.AvailabilityQuantity[i]) + "}";
    field("Availability", list + "]");
    return out + "}";
}

} // namespace tessaly_cli
