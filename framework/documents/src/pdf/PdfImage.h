// An image XObject of the PDF writer: the pixels of a device graphic as 8-bit RGB, or as the
// grey soft mask of its alpha, encoded at creation (zlib and base-85, or base-85 alone). Owned by
// its document; one thread.
#pragma once

#include <cstdint>
#include <string>

namespace ombrel {

class TDeviceGraphic;

class TPdfImage {
public:
    // Masked: this image is the soft mask (alpha, 255 where the graphic has none) of another.
    TPdfImage(const TDeviceGraphic& Graphic, bool Masked, int CompressMode);

    const std::string& CodeStream() const { return FCodeStream; }
    std::int32_t Width() const { return FWidth; }
    std::int32_t Height() const { return FHeight; }
    std::int32_t BitsPerComponent() const { return FBitsPerComponent; }
    int CompressMode() const { return FCompressMode; }
    bool Masked() const { return FMasked; }
    // A soft mask follows this image.
    bool HasMask() const { return FHasMask; }
    void SetHasMask(bool Value) { FHasMask = Value; }

private:
    std::string FCodeStream;
    std::int32_t FHeight = 0;
    std::int32_t FWidth = 0;
    std::int32_t FBitsPerComponent = 8;
    int FCompressMode = 0;
    bool FMasked = false;
    bool FHasMask = false;
};

} // namespace ombrel
