// The graphic base: assignment errors, files through streams, change notification.

#include <canvas/Graphic.h>

#include <fstream>

namespace canvas {

// Gives graphics their default behaviour: assignment and clipboard formats throw until a subclass
// overrides them, and the file methods open a binary stream and pass it to the stream methods.
// Changed marks the graphic modified before calling OnChange, so a handler already sees the new
// state. The two free functions move whole byte strings through streams and turn failures into
// exceptions.
void TGraphic::Assign(const TGraphic* Source) { AssignError(Source); }

void TGraphic::AssignError(const TGraphic* Source) const {
    throw EInvalidGraphicOperation(std::string("Cannot assign a ") + (Source ? Source->ClassName() : "nil") + " to a " +
                                   ClassName());
}

void TGraphic::SetTransparent(bool Value) {
    if (Value != FTransparent) {
        FTransparent = Value;
        Changed();
    }
}

void TGraphic::LoadFromFile(const std::string& FileName) {
    std::ifstream In(FileName, std::ios::binary);
    if (!In)
        throw EInvalidGraphic("Cannot open file \"" + FileName + "\"");
    LoadFromStream(In);
}

void TGraphic::SaveToFile(const std::string& FileName) {
    // Opening truncates, so the old contents are lost even if saving fails later.
    std::ofstream Out(FileName, std::ios::binary | std::ios::trunc);
    if (!Out)
        throw EInvalidGraphic("Cannot open file \"" + FileName + "\"");
    SaveToStream(Out);
    // Closing flushes the buffer, so a late write error shows in the check below.
    Out.close();
    if (!Out)
        throw EInvalidGraphic("Cannot write file \"" + FileName + "\"");
}

void TGraphic::LoadFromClipboardFormat(std::uint16_t, std::string_view) {
    throw EInvalidGraphicOperation("Unsupported clipboard format");
}

void TGraphic::SaveToClipboardFormat(std::uint16_t&, std::string&) {
    throw EInvalidGraphicOperation("Unsupported clipboard format");
}

void TGraphic::Changed() {
    FModified = true;
    if (OnChange)
        OnChange(*this);
}

} // namespace canvas

namespace canvas {

std::string ReadStreamBytes(std::istream& Stream) {
    std::string Bytes;
    char Buffer[65536];
    // The last, short read sets failbit but still delivers bytes, hence the gcount test: 70000
    // bytes arrive as 65536 and 4464.
    while (Stream.read(Buffer, sizeof Buffer) || Stream.gcount() > 0)
        Bytes.append(Buffer, static_cast<std::size_t>(Stream.gcount()));
    if (Stream.bad())
        throw EInvalidGraphic("Stream read error");
    // Reaching the end set these bits; clearing them lets the caller go on using the stream.
    Stream.clear(Stream.rdstate() & ~(std::ios::failbit | std::ios::eofbit));
    return Bytes;
}

void WriteStreamBytes(std::ostream& Stream, std::string_view Bytes) {
    if (!Stream.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size())))
        throw EInvalidGraphic("Stream write error");
}

} // namespace canvas
