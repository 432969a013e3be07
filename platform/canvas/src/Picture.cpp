// Pictures of any registered kind and the process-wide registry of file extensions.

#include <canvas/Picture.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include <canvas/Bitmap.h>

namespace canvas {
namespace {

// Keeps a locked, process-wide list that maps file extensions to graphic classes, and lets a
// picture hold one graphic of such a class. LoadFromFile picks the class by extension, loads a new
// graphic and installs it through SetGraphic, which routes the graphic's change events to the
// picture's own OnChange. Extensions are normalized both when registered and when looked up, so
// the two agree.
struct TRegistry {
    std::mutex Lock;
    std::vector<TFileFormat> Formats{{"bmp", "Bitmaps", &TBitmap::New}};
};

// Built on first use, so formats can be registered during static initialization of other source
// files.
TRegistry& Registry() {
    static TRegistry R;
    return R;
}

std::string NormalExtension(std::string_view Extension) {
    if (!Extension.empty() && Extension.front() == '.')
        Extension.remove_prefix(1);
    std::string Out(Extension);
    // The unsigned char parameter keeps bytes above 127 from reaching tolower as negative values.
    // ".JPG" ends up as "jpg".
    std::transform(Out.begin(), Out.end(), Out.begin(), [](unsigned char C) { return std::tolower(C); });
    return Out;
}

// The extension of a file name (after the last dot of its last path element), or "".
std::string_view FileExtension(std::string_view FileName) {
    const std::size_t Slash = FileName.find_last_of('/');
    const std::size_t Dot = FileName.find_last_of('.');
    // A dot before the last slash belongs to a directory: "a.b/file" has no extension.
    if (Dot == std::string_view::npos || (Slash != std::string_view::npos && Dot < Slash))
        return {};
    return FileName.substr(Dot + 1);
}

} // namespace

TPicture::~TPicture() = default;

void TPicture::RegisterFileFormat(std::string_view Extension, std::string_view Description,
                                  TGraphicClass GraphicClass) {
    const std::string Ext = NormalExtension(Extension);
    TRegistry& R = Registry();
    std::lock_guard Guard(R.Lock);
    // Drops an earlier entry for the extension, so the latest registration wins and each extension
    // is listed once.
    std::erase_if(R.Formats, [&](const TFileFormat& F) { return F.Extension == Ext; });
    R.Formats.push_back({Ext, std::string(Description), GraphicClass});
}

void TPicture::UnregisterGraphicClass(TGraphicClass GraphicClass) {
    TRegistry& R = Registry();
    std::lock_guard Guard(R.Lock);
    std::erase_if(R.Formats, [&](const TFileFormat& F) { return F.GraphicClass == GraphicClass; });
}

TGraphicClass TPicture::FileFormatClass(std::string_view Extension) {
    const std::string Ext = NormalExtension(Extension);
    TRegistry& R = Registry();
    std::lock_guard Guard(R.Lock);
    for (const TFileFormat& F : R.Formats)
        if (F.Extension == Ext)
            return F.GraphicClass;
    return nullptr;
}

std::vector<TFileFormat> TPicture::FileFormats() {
    TRegistry& R = Registry();
    std::lock_guard Guard(R.Lock);
    // Returns a copy made under the lock, so callers can walk it without holding the lock.
    return R.Formats;
}

void TPicture::SetGraphic(const TGraphic* Graphic) {
    if (!Graphic) {
        SetGraphic(std::unique_ptr<TGraphic>());
        return;
    }
    std::unique_ptr<TGraphic> Copy = Graphic->GraphicClass()();
    // The copy is complete before the old graphic is replaced, so an exception here leaves the
    // picture unchanged.
    Copy->Assign(Graphic);
    SetGraphic(std::move(Copy));
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> Graphic) {
    FGraphic = std::move(Graphic);
    // The handler captures this, so the picture must stay at its address while it holds the
    // graphic. Any handler set on the graphic before is replaced.
    if (FGraphic)
        FGraphic->OnChange = [this](TGraphic&) { Changed(); };
    Changed();
}

TBitmap& TPicture::Bitmap() {
    // The cast also yields null for an empty picture. A graphic of another kind is discarded, not
    // converted.
    if (!dynamic_cast<TBitmap*>(FGraphic.get()))
        SetGraphic(std::make_unique<TBitmap>());
    return static_cast<TBitmap&>(*FGraphic);
}

void TPicture::LoadFromFile(const std::string& FileName) {
    const std::string_view Ext = FileExtension(FileName);
    const TGraphicClass Class = FileFormatClass(Ext);
    if (!Class)
        throw EInvalidGraphic("Unknown picture file extension (." + std::string(Ext) + ")");
    std::unique_ptr<TGraphic> Graphic = Class();
    // Loads before installing, so a failed load keeps the old graphic and a successful one
    // notifies the picture once.
    Graphic->LoadFromFile(FileName);
    SetGraphic(std::move(Graphic));
}

void TPicture::SaveToFile(const std::string& FileName) {
    // An empty picture writes no file and raises no error.
    if (FGraphic)
        FGraphic->SaveToFile(FileName);
}

void TPicture::Assign(const TPicture& Source) {
    if (&Source != this)
        SetGraphic(Source.Graphic());
}

void TPicture::Changed() {
    if (OnChange)
        OnChange(*this);
}

} // namespace canvas
