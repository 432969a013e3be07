/*
 * Small services around documents: image type detection, theme values, resource URLs, and hooks
 * for the template loader and the image bundle factory. The hooks are process-wide function
 * pointers that start out null, so they have to be set before anything depends on them. Theme and
 * URL functions read the current catalogue on each call.
 */
#include <ombrel/server/DocumentServices.h>

#include <ombrel/server/Catalog.h>
#include <ombrel/runtime/SystemExt.h>
#include <ombrel/runtime/Facade.h>
#include <ombrel/runtime/FrameworkUtils.h>

#include <cstring>

namespace ombrel {

// Returns a reference to one shared string, so an assignment through it changes the charset for
// all callers.
std::string& PDFTextCharset() {
    static std::string Charset = "utf-8";
    return Charset;
}

namespace {

TDocumentTemplateLoader TemplateLoader = nullptr;

// Builds the number byte by byte, so the result depends neither on the machine's byte order nor on
// alignment.
uint32_t LittleEndian32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

void SetDocumentTemplateLoader(TDocumentTemplateLoader Loader) { TemplateLoader = Loader; }

TDocumentTemplateLoader DocumentTemplateLoader() { return TemplateLoader; }

std::string GetImageType(std::string_view Bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(Bytes.data());
    // The size stored in a BMP header must equal the real length, so a truncated file is not
    // recognised. Size bytes 46 00 00 00 in hex call for exactly 70 bytes.
    if (Bytes.size() >= 14 && p[0] == 'B' && p[1] == 'M' && LittleEndian32(p + 2) == Bytes.size())
        return "bmp";
    if (Bytes.size() >= 10 && p[0] == 0xFF && p[1] == 0xD8)
        return "jpg";
    if (Bytes.size() >= 6 && (Bytes.substr(0, 6) == "GIF87a" || Bytes.substr(0, 6) == "GIF89a"))
        return "gif";
    if (Bytes.size() >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0)
        return "png";
    return {};
}

bool Theme_IsThemedValue(std::string_view Value) { return !Value.empty() && UpperCase(Value).rfind("#THEME#", 0) == 0; }

// The default theme steps in only when the named theme does not exist, not when that theme lacks
// the property. On false, Value is left as it was.
bool Theme_GetThemedValue(std::string_view ThemeName, std::string_view Property, std::string& Value) {
    auto& c = Catalog();
    TTheme* Theme = c.GetProperty_Theme(ThemeName);
    if (!Theme)
        Theme = c.GetProperty_Theme(c.DefaultTheme);
    if (!Theme)
        return false;
    // Skips the seven characters of the "#THEME#" prefix: "#THEME#Color" is looked up as "Color".
    // The min keeps substr from throwing on a shorter text.
    std::string_view Name = Property.substr(std::min<std::size_t>(Property.size(), 7));
    // Lines alternates name and value. The bound i + 1 leaves out a last name that has no value.
    for (std::size_t i = 0; i + 1 < Theme->Lines.size(); i += 2)
        if (StringsEqual(Theme->Lines[i], Name)) {
            Value = Theme->Lines[i + 1];
            return true;
        }
    return false;
}

namespace {
TImageBundleFactory& ImageBundleFactory() {
    static TImageBundleFactory Factory = nullptr;
    return Factory;
}
} // namespace

void SetImageBundleFactory(TImageBundleFactory Factory) { ImageBundleFactory() = Factory; }

std::shared_ptr<TImageBundle> CreateImageBundle(std::string_view Name) {
    TImageBundleFactory Factory = ImageBundleFactory();
    // With no factory set, callers get null and must test for it.
    return Factory ? Factory(Name) : nullptr;
}

std::string ComposeResourceURL(std::string_view ResourceName) {
    if (IsURLAbsolute(ResourceName))
        return std::string(ResourceName);
    // "logo.png" becomes the base URL followed by "logo.png?cls=res&xid=" and the application's
    // GUID.
    return Catalog().GetProperty_BaseURL() + std::string(ResourceName) + "?cls=res&xid=" + Catalog().XAppGUID;
}

} // namespace ombrel
