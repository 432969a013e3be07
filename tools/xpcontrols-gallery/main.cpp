// xpcontrols-gallery OUTPUT-FOLDER: draws every control of the library into PNG files.
#include <exception>
#include <iostream>

#include "Gallery.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: xpcontrols-gallery OUTPUT-FOLDER\n";
        return 2;
    }
    try {
        const auto Pictures = xpcontrols::gallery::WriteGallery(argv[1]);
        std::cout << Pictures.size() << " pictures written to " << argv[1] << "\n";
        return 0;
    } catch (const std::exception& Error) {
        std::cerr << "xpcontrols-gallery: " << Error.what() << "\n";
        return 1;
    }
}
