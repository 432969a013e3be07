// webmethod-reference: writes the reference of the web methods, as Markdown, to FILE or to
// standard output. CI compares docs/WEB-METHODS.md with what it writes.
#include "WebMethodReference.h"

#include <exception>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        std::cerr << "usage: webmethod-reference [FILE]\n";
        return 2;
    }
    try {
        const std::string Text = ombrel::webmethodreference::WebMethodReference();
        if (argc == 1) {
            std::cout << Text;
            return std::cout.flush() ? 0 : 1;
        }
        std::ofstream Out(argv[1], std::ios::binary);
        if (!(Out << Text) || !Out.flush()) {
            std::cerr << "webmethod-reference: cannot write " << argv[1] << "\n";
            return 1;
        }
        return 0;
    } catch (const std::exception& E) {
        std::cerr << "webmethod-reference: " << E.what() << "\n";
        return 1;
    }
}
