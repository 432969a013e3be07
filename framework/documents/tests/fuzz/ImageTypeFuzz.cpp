// Feeds arbitrary bytes to GetImageType: the answer is one of the four kinds or empty, and a
// kind it names is one whose signature the bytes begin with.

#include <ombrel/server/DocumentServices.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
    const std::string Kind = ombrel::GetImageType(Bytes);
    const bool Known = Kind.empty() || (Kind == "bmp" && Bytes.starts_with("BM")) ||
                       (Kind == "jpg" && Bytes.starts_with("\xFF\xD8")) ||
                       (Kind == "gif" && Bytes.starts_with("GIF")) || (Kind == "png" && Bytes.starts_with("\x89PNG"));
    if (!Known)
        __builtin_trap();
    return 0;
}
