// xpcontrols-gallery OUTPUT-FOLDER: draws every control of the library into PNG files.
#include <exception>
#include <iostream>
#include <string>

#include "Gallery.h"

// Turns the command line into one call of WriteGallery and its outcome into an exit code: 0 for
// success or help, 1 for an exception, 2 for a wrong number of arguments.
int main(int argc, char** argv) {
    const char* const Usage = "usage: xpcontrols-gallery OUTPUT-FOLDER\n";
    // A folder really named -h has to be given as ./-h.
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::cout << Usage;
        return 0;
    }
    if (argc != 2) {
        std::cerr << Usage;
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
