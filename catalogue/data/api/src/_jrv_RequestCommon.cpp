#include <ombrel/_jrv_RequestCommon.h>

#include <ombrel/Voziz.h>

namespace ombrel {

std::string GenerateObjectGUID() {
    const std::string Text = GUIDToString(GenerateGUID());
    return Text.substr(1, Text.size() - 2);
}

bool IsValidGUID(std::string_view Text) {
    if (Text.size() != 36)
        return false;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const char C = Text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (C != '-')
                return false;
        } else if (!((C >= '0' && C <= '9') || (C >= 'A' && C <= 'F'))) {
            return false;
        }
    }
    return true;
}

} // namespace ombrel
