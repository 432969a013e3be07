// ombrel-dbtool: sets up or upgrades the catalogue database (see DbTool.h).
#include "DbTool.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> Args(argv + 1, argv + argc);
    return ombrel::dbtool::Run(Args, std::cout, std::cerr);
}
