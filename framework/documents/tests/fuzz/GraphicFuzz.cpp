// Feeds arbitrary bytes to TDeviceGraphic under each extension it knows (and a few it does not):
// each load gives a picture whose size matches its bitmap, or an empty graphic.

#include <ombrel/documents/SystemGraphics.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
    for (std::string_view Extension : {"bmp", "jpg", "gif", "png", "PNG", "jpeg"}) {
        ombrel::TDeviceGraphic Graphic;
        Graphic.LoadFromStream(Bytes, Extension);
        const bool Consistent = Graphic.IsGraphicEmpty()
                                    ? Graphic.Bitmap().Empty()
                                    : Graphic.Width() == Graphic.Bitmap().Width() &&
                                          Graphic.Height() == Graphic.Bitmap().Height() && !Graphic.Bitmap().Empty();
        if (!Consistent)
            __builtin_trap();
    }
    return 0;
}
