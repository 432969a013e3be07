// PNG data to a BMP file through the canvas decoder, for callers that want BMP bytes. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace ombrel {

// Appends to Bmp a BMP file of the PNG picture: 32 bits with the alpha byte (straight colours)
// when the picture has alpha, else 24 bits; HasAlpha says which. For bytes that are not a PNG
// picture nothing is written and HasAlpha is left as it was.
void LoadPNG(std::string_view Png, std::string& Bmp, bool& HasAlpha);

} // namespace ombrel
