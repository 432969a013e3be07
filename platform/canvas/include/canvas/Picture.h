#pragma once
// TPicture: holds one graphic of any registered kind and loads a file by its extension. The
// registry of file extensions is process-wide and locked: units register their kinds at start
// and unregister them at finish ("bmp" is always known); a picture belongs to one thread at a
// time and owns its graphic.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <canvas/Graphic.h>

namespace canvas {

class TBitmap;

// One registered extension (lower case, without the dot).
struct TFileFormat {
    std::string Extension;
    std::string Description;
    TGraphicClass GraphicClass = nullptr;
};

class TPicture {
public:
    TPicture() = default;
    ~TPicture();
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    // A later registration of the same extension replaces the earlier one.
    static void RegisterFileFormat(std::string_view Extension, std::string_view Description,
                                   TGraphicClass GraphicClass);
    // Removes every extension of that kind.
    static void UnregisterGraphicClass(TGraphicClass GraphicClass);
    // The kind registered for an extension (any case, with or without the dot); null when none.
    static TGraphicClass FileFormatClass(std::string_view Extension);
    static std::vector<TFileFormat> FileFormats();

    // The graphic held; null when empty.
    TGraphic* Graphic() const { return FGraphic.get(); }
    // Holds a copy of Graphic (a new graphic of its kind assigned from it); null empties.
    void SetGraphic(const TGraphic* Graphic);
    // Takes Graphic over.
    void SetGraphic(std::unique_ptr<TGraphic> Graphic);
    // The graphic as a bitmap: when it holds another kind (or none), a new empty TBitmap
    // replaces it.
    TBitmap& Bitmap();

    std::int32_t Width() const { return FGraphic ? FGraphic->Width() : 0; }
    std::int32_t Height() const { return FGraphic ? FGraphic->Height() : 0; }

    // Loads the file as the kind registered for its extension; an unknown extension raises
    // EInvalidGraphic "Unknown picture file extension (.<ext>)". On any failure the picture
    // keeps its graphic.
    void LoadFromFile(const std::string& FileName);
    // Writes the graphic with its own format; nothing held writes nothing.
    void SaveToFile(const std::string& FileName);
    void Assign(const TPicture& Source);

    // Called after the graphic changes or is replaced.
    std::function<void(TPicture&)> OnChange;

private:
    void Changed();

    std::unique_ptr<TGraphic> FGraphic;
};

} // namespace canvas
