/*
 * Builds small pictures in memory and runs command line PDF tools over a document given as bytes.
 * RunOnPdf writes the bytes to a temporary file, puts its path into the command, and collects the
 * output and exit status. RenderPage goes through RunOnPdf to have pdftoppm write a picture file,
 * then reads that file into a bitmap. Temporary names come from one shared counter, and both
 * functions delete the files they name before returning.
 */
#include "DocumentsTesting.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include <jpeglib.h>

namespace documents::testing {

namespace fs = std::filesystem;

std::string JpegOf(const canvas::TBitmap32& Bitmap) {
    jpeg_compress_struct Info{};
    jpeg_error_mgr Errors{};
    // The error handler must be in place before jpeg_create_compress, which may already report
    // through it. The standard handler ends the process on a fatal error, so no error return is
    // checked here.
    Info.err = jpeg_std_error(&Errors);
    jpeg_create_compress(&Info);
    unsigned char* Buffer = nullptr;
    unsigned long Size = 0;
    // Starting from a null buffer, the library allocates the memory itself and leaves it to the
    // caller to free.
    jpeg_mem_dest(&Info, &Buffer, &Size);
    Info.image_width = static_cast<JDIMENSION>(Bitmap.Width());
    Info.image_height = static_cast<JDIMENSION>(Bitmap.Height());
    Info.input_components = 3;
    Info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; the quality follows
    // because the defaults would overwrite it.
    jpeg_set_defaults(&Info);
    jpeg_set_quality(&Info, 95, TRUE);
    jpeg_start_compress(&Info, TRUE);
    std::string Row(static_cast<std::size_t>(Bitmap.Width()) * 3, '\0');
    for (std::int32_t Y = 0; Y < Bitmap.Height(); ++Y) {
        const canvas::TPixel* Line = Bitmap.ScanLine(Y);
        for (std::int32_t X = 0; X < Bitmap.Width(); ++X) {
            // Pixels hold alpha, red, green and blue from the top byte down, and the JPEG row
            // takes the last three: 0xFF123456 becomes the bytes 12 34 56.
            Row[3 * X] = static_cast<char>(Line[X] >> 16);
            Row[3 * X + 1] = static_cast<char>(Line[X] >> 8);
            Row[3 * X + 2] = static_cast<char>(Line[X]);
        }
        JSAMPROW P = reinterpret_cast<JSAMPROW>(Row.data());
        jpeg_write_scanlines(&Info, &P, 1);
    }
    jpeg_finish_compress(&Info);
    jpeg_destroy_compress(&Info);
    // Buffer and Size are final only after jpeg_finish_compress, and the bytes are copied before
    // the buffer is freed.
    std::string Out(reinterpret_cast<char*>(Buffer), Size);
    std::free(Buffer);
    return Out;
}

// The literals contain zero bytes, so each is given with its length; without it the string would
// end at the first zero.
std::string RedPixelGif(bool Transparent) {
    // Screen 1 x 1 with a two-entry colour table (red, black), optionally a graphic control
    // extension marking index 0 transparent, and one image whose only pixel is index 0.
    std::string Gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\x00\x00\x00\x00\x00", 19);
    if (Transparent)
        Gif.append("\x21\xF9\x04\x01\x00\x00\x00\x00", 8);
    Gif.append("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B", 16);
    return Gif;
}

namespace {

// Gives a name only and creates nothing. The process id keeps parallel test processes apart, the
// counter keeps calls within one process apart.
fs::path TempPath(std::string_view Suffix) {
    static std::atomic<int> Counter{0};
    return fs::temp_directory_path() /
           ("ombrel-documents-" + std::to_string(::getpid()) + "-" + std::to_string(Counter++) + std::string(Suffix));
}

std::string Quoted(const fs::path& Path) { return "'" + Path.string() + "'"; }

} // namespace

TToolRun RunOnPdf(std::string_view Command, std::string_view Pdf) {
    const fs::path File = TempPath(".pdf");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the command starts.
    std::ofstream(File, std::ios::binary).write(Pdf.data(), static_cast<std::streamsize>(Pdf.size()));
    std::string Line(Command);
    // Only the first "{}" is replaced; a command without one runs as it stands.
    if (auto At = Line.find("{}"); At != std::string::npos)
        Line.replace(At, 2, Quoted(File));
    Line += " 2>&1";
    TToolRun Run;
    if (FILE* Pipe = ::popen(Line.c_str(), "r")) {
        char Buffer[4096];
        std::size_t n;
        // Reads to the end of the output before pclose, so that a command with much to say is not
        // stopped by a closed pipe.
        while ((n = std::fread(Buffer, 1, sizeof Buffer, Pipe)) > 0)
            Run.Output.append(Buffer, n);
        const int Status = ::pclose(Pipe);
        // A command ended by a signal has no exit code and reports -1, the same value Run keeps
        // when popen fails.
        Run.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    }
    fs::remove(File);
    return Run;
}

canvas::TBitmap32 RenderPage(std::string_view Pdf, int Dpi) {
    const fs::path Out = TempPath("");
    // With -singlefile pdftoppm adds no page number to the name, so the result is exactly Out plus
    // ".ppm".
    const TToolRun Run =
        RunOnPdf("pdftoppm -r " + std::to_string(Dpi) + " -singlefile -f 1 -l 1 {} " + Quoted(Out), Pdf);
    const fs::path Ppm = Out.string() + ".ppm";
    canvas::TBitmap32 Bitmap;
    std::ifstream File(Ppm, std::ios::binary);
    std::string Magic;
    int W = 0, H = 0, Max = 0;
    if (Run.Status == 0 && File >> Magic >> W >> H >> Max && Magic == "P6" && Max == 255 && W > 0 && H > 0) {
        // Exactly one whitespace byte separates the header from the pixels. Skipping more could
        // swallow pixel bytes that happen to look like spaces.
        File.get();
        std::string Data(static_cast<std::size_t>(W) * H * 3, '\0');
        // The bitmap gets its size only after all the pixels were read, so a short file still
        // returns an empty one.
        if (File.read(Data.data(), static_cast<std::streamsize>(Data.size()))) {
            Bitmap.SetSize(W, H);
            // Unsigned bytes keep values above 127 from turning negative and spilling into the
            // other colours when shifted.
            const auto* p = reinterpret_cast<const unsigned char*>(Data.data());
            for (int Y = 0; Y < H; ++Y)
                for (int X = 0; X < W; ++X, p += 3)
                    Bitmap.SetPixel(X, Y, 0xFF000000u | p[0] << 16 | p[1] << 8 | p[2]);
        }
    }
    fs::remove(Ppm);
    return Bitmap;
}

} // namespace documents::testing
