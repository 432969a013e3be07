#pragma once
// The control library's gallery: every control drawn in its main states, in the classic and
// emulated modes at 96 and 144 pixels per inch, one PNG file each, for a person to look at. It
// starts and finishes the library itself and leaves the screen settings as it found them
// (resolution 96, system version 10.0, default monitors). GUI thread only.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace xpcontrols::gallery {

struct TGalleryPicture {
    std::string FileName; // <control>-<state>-<mode>-<ppi>.png
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

// Writes the pictures into Folder (made when missing) and lists them; raises
// std::runtime_error when the folder or a file cannot be written.
std::vector<TGalleryPicture> WriteGallery(const std::filesystem::path& Folder);

} // namespace xpcontrols::gallery
