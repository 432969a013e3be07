#pragma once
// TGraphic: the class library's picture object that a canvas can draw (bitmaps, PNG images, the
// control library's alpha bitmaps). A graphic owns its pixels; its change event is called after
// each change. One thread at a time.
//
// Streams are standard streams of bytes; a failed read raises EInvalidGraphic and leaves the
// graphic as it was.

#include <cstdint>
#include <functional>
#include <memory>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include <canvas/Geometry.h>

namespace canvas {

class TCanvas;
class TGraphic;

// Makes an empty graphic of one kind; a kind is known by this function.
using TGraphicClass = std::unique_ptr<TGraphic> (*)();

// The content read is not a picture of the graphic's kind ("Bitmap image is not valid", ...).
class EInvalidGraphic : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An operation the graphic does not support, or an assignment between kinds that do not convert.
class EInvalidGraphicOperation : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TGraphic {
public:
    virtual ~TGraphic() = default;
    TGraphic(const TGraphic&) = delete;
    TGraphic& operator=(const TGraphic&) = delete;

    // The class's name, as messages show it ("TBitmap"), and its kind.
    virtual const char* ClassName() const = 0;
    virtual TGraphicClass GraphicClass() const = 0;

    // Copies Source (null for none); a kind that does not convert raises
    // EInvalidGraphicOperation "Cannot assign a <source class> to a <class>".
    virtual void Assign(const TGraphic* Source);

    // The whole graphic drawn into Rect of the canvas, stretched to its size.
    virtual void Draw(TCanvas& Canvas, const TRect& Rect) = 0;

    bool Empty() const { return GetEmpty(); }
    std::int32_t Width() const { return GetWidth(); }
    std::int32_t Height() const { return GetHeight(); }
    virtual void SetWidth(std::int32_t Value) = 0;
    virtual void SetHeight(std::int32_t Value) = 0;

    // Whether drawing leaves some pixels of the destination showing.
    bool Transparent() const { return FTransparent; }
    virtual void SetTransparent(bool Value);

    // Set by every change; the caller may clear it.
    bool Modified() const { return FModified; }
    void SetModified(bool Value) { FModified = Value; }

    virtual void LoadFromStream(std::istream& Stream) = 0;
    virtual void SaveToStream(std::ostream& Stream) = 0;
    // Files are read and written whole through the stream functions; a file that cannot be
    // opened raises EInvalidGraphic "Cannot open file \"<name>\"".
    virtual void LoadFromFile(const std::string& FileName);
    virtual void SaveToFile(const std::string& FileName);
    // The clipboard's picture formats; graphics without one raise EInvalidGraphicOperation.
    virtual void LoadFromClipboardFormat(std::uint16_t Format, std::string_view Data);
    virtual void SaveToClipboardFormat(std::uint16_t& Format, std::string& Data);

    // Called after each change: sets Modified and calls OnChange.
    virtual void Changed();
    std::function<void(TGraphic&)> OnChange;

protected:
    TGraphic() = default;
    virtual bool GetEmpty() const = 0;
    virtual std::int32_t GetWidth() const = 0;
    virtual std::int32_t GetHeight() const = 0;
    // Raises the "Cannot assign" error for Source.
    [[noreturn]] void AssignError(const TGraphic* Source) const;

private:
    bool FTransparent = false;
    bool FModified = false;
};

// The rest of a stream from its read position; raises EInvalidGraphic when reading fails.
std::string ReadStreamBytes(std::istream& Stream);
// Writes Bytes; raises EInvalidGraphic when writing fails.
void WriteStreamBytes(std::ostream& Stream, std::string_view Bytes);

} // namespace canvas
