// JPEG reading with libjpeg-turbo. Its error exit jumps back to ReadJpeg, whose frame holds no
// C++ object; the pixel buffer belongs to the caller. Warnings are ignored, never printed.

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "CodecsInternal.h"

namespace canvas::detail {
namespace {

// Decodes a JPEG held in memory into an opaque 32-bit bitmap. DecodeJpeg owns the bitmap and the
// row buffer and lends them to ReadJpeg, which checks the dimensions, sizes both and reads one
// scanline at a time. Most colour spaces are decoded straight into the bitmap, while CMYK goes
// through the row buffer and is converted here. A libjpeg error runs ErrorExit, which jumps back
// into ReadJpeg to free the decoder and return false.
struct TErrorManager {
    // Must stay the first member: ErrorExit casts the pointer to it back to the whole struct.
    jpeg_error_mgr Base;
    std::jmp_buf Jump;
};

[[noreturn]] void ErrorExit(j_common_ptr Info) { std::longjmp(reinterpret_cast<TErrorManager*>(Info->err)->Jump, 1); }
void NoMessage(j_common_ptr) {}

// Fills Bitmap (sized here) with the picture; false on any error.
bool ReadJpeg(const unsigned char* Data, std::size_t Size, TBitmap32* Bitmap, std::vector<JSAMPLE>* Row) {
    jpeg_decompress_struct Info{};
    TErrorManager Errors{};
    Info.err = jpeg_std_error(&Errors.Base);
    Errors.Base.error_exit = ErrorExit;
    Errors.Base.output_message = NoMessage;
    // Set before the decoder is created, since creation can already fail; Info starts zeroed, so
    // destroying it is valid even then.
    if (setjmp(Errors.Jump)) {
        jpeg_destroy_decompress(&Info);
        return false;
    }
    jpeg_create_decompress(&Info);
    jpeg_mem_src(&Info, Data, static_cast<unsigned long>(Size));
    jpeg_read_header(&Info, TRUE);
    // The library converts YCCK to CMYK but not CMYK to RGB, so both kinds are requested as CMYK.
    const bool Cmyk = Info.jpeg_color_space == JCS_CMYK || Info.jpeg_color_space == JCS_YCCK;
    Info.out_color_space = Cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    // Gives the output size before decoding starts, so an oversized picture is refused before its
    // bitmap is allocated.
    jpeg_calc_output_dimensions(&Info);
    if (Info.output_width == 0 || Info.output_height == 0 ||
        !TBitmap32::SizeAllowed(Info.output_width, Info.output_height)) {
        jpeg_destroy_decompress(&Info);
        return false;
    }
    Bitmap->SetSize(static_cast<std::int32_t>(Info.output_width), static_cast<std::int32_t>(Info.output_height));
    Row->resize(static_cast<std::size_t>(Info.output_width) * 4);
    jpeg_start_decompress(&Info);
    // Adobe's CMYK files store the inks inverted.
    const bool Inverted = Info.saw_Adobe_marker;
    while (Info.output_scanline < Info.output_height) {
        TPixel* Line = Bitmap->ScanLine(static_cast<std::int32_t>(Info.output_scanline));
        JSAMPROW Target = Cmyk ? Row->data() : reinterpret_cast<JSAMPROW>(Line);
        jpeg_read_scanlines(&Info, &Target, 1);
        if (Cmyk)
            for (JDIMENSION X = 0; X < Info.output_width; ++X) {
                // After the optional inversion 255 means no ink, so colour times black gives the
                // light left. Stored inverted values C 200 and K 128 give (25600 + 127) / 255 =
                // 100 for red.
                unsigned C = (*Row)[4 * X], M = (*Row)[4 * X + 1], Y = (*Row)[4 * X + 2], K = (*Row)[4 * X + 3];
                if (!Inverted)
                    C = 255 - C, M = 255 - M, Y = 255 - Y, K = 255 - K;
                Line[X] =
                    0xFF000000u | ((C * K + 127) / 255 << 16) | ((M * K + 127) / 255 << 8) | ((Y * K + 127) / 255);
            }
    }
    jpeg_finish_decompress(&Info);
    jpeg_destroy_decompress(&Info);
    return true;
}

} // namespace

bool DecodeJpeg(std::string_view Bytes, TDecodedImage& Out) {
    TBitmap32 Bitmap;
    std::vector<JSAMPLE> Row;
    if (Bytes.empty() || !ReadJpeg(reinterpret_cast<const unsigned char*>(Bytes.data()), Bytes.size(), &Bitmap, &Row))
        return false;
    // Both colour paths write alpha 255.
    Out.HasAlpha = false;
    Out.Bitmap = std::move(Bitmap);
    return true;
}

} // namespace canvas::detail
