// PNG writing with libpng. libpng reports errors by a long jump, so the function that sets the
// jump point holds no C++ object; the caller owns the output and the row buffer.

#include <canvas/ImageCodecs.h>

#include <csetjmp>
#include <vector>

#include <png.h>

namespace canvas {
namespace {

void AppendBytes(png_structp Png, png_bytep Data, png_size_t Size) {
    // The io pointer is the output string that WritePng registers with png_set_write_fn.
    auto* Out = static_cast<std::string*>(png_get_io_ptr(Png));
    Out->append(reinterpret_cast<const char*>(Data), Size);
}

// With a null flush function libpng would use its own, which takes the io pointer for a FILE; here
// that pointer is a std::string.
void NoFlush(png_structp) {}

bool WritePng(std::string* Out, png_bytep* Rows, std::int32_t Width, std::int32_t Height, bool Alpha) {
    png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!Png)
        return false;
    png_infop Info = png_create_info_struct(Png);
    // setjmp gives zero on the first pass. An error in a later libpng call jumps back here with a
    // nonzero value, so this one branch does the cleanup. Info is set before the jump point, so
    // its value still holds after a jump.
    if (!Info || setjmp(png_jmpbuf(Png))) {
        png_destroy_write_struct(&Png, &Info);
        return false;
    }
    png_set_write_fn(Png, Out, AppendBytes, NoFlush);
    png_set_IHDR(Png, Info, static_cast<png_uint_32>(Width), static_cast<png_uint_32>(Height), 8,
                 Alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(Png, Info);
    png_write_image(Png, Rows);
    png_write_end(Png, nullptr);
    png_destroy_write_struct(&Png, &Info);
    return true;
}

} // namespace

// Returns an empty string for an empty bitmap and also when writing fails, dropping whatever bytes
// were already appended.
std::string EncodePng(const TBitmap32& Bitmap, bool Alpha) {
    if (Bitmap.Empty())
        return {};
    const std::size_t Stride = static_cast<std::size_t>(Bitmap.Width()) * (Alpha ? 4 : 3);
    std::vector<png_byte> Pixels(Stride * Bitmap.Height());
    std::vector<png_bytep> Rows(Bitmap.Height());
    for (std::int32_t Y = 0; Y < Bitmap.Height(); ++Y) {
        png_bytep Row = Pixels.data() + Stride * Y;
        Rows[Y] = Row;
        const TPixel* Src = Bitmap.ScanLine(Y);
        for (std::int32_t X = 0; X < Bitmap.Width(); ++X) {
            // PNG wants red first while a TPixel keeps blue lowest: 0x80112233 is written as 11 22
            // 33 80, or as 11 22 33 without alpha.
            const TPixel P = Src[X];
            *Row++ = static_cast<png_byte>(P >> 16);
            *Row++ = static_cast<png_byte>(P >> 8);
            *Row++ = static_cast<png_byte>(P);
            if (Alpha)
                *Row++ = static_cast<png_byte>(P >> 24);
        }
    }
    std::string Out;
    if (!WritePng(&Out, Rows.data(), Bitmap.Width(), Bitmap.Height(), Alpha))
        return {};
    return Out;
}

} // namespace canvas
