#include "FbTemplate.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>

#include <ombrel/firebird/SystemConnectorsIBO.h>

namespace ombrel {

void WriteFirebirdTemplate(const std::string& Output) {
    const std::filesystem::path Target = std::filesystem::absolute(Output);
    std::filesystem::create_directories(Target.parent_path());
    // Made beside the target under a name of this run, then renamed over it.
    const std::filesystem::path Partial = Target.string() + ".partial-" + std::to_string(getpid());
    std::filesystem::remove(Partial);
    try {
        CreateFirebirdDatabase(Partial.string());
        // No attachment of this process may stay on a file that is replaced.
        ReleaseFirebirdAttachments();
        std::filesystem::rename(Partial, Target);
    } catch (...) {
        std::error_code Ignored;
        std::filesystem::remove(Partial, Ignored);
        throw;
    }
}

int FbTemplateMain(int Argc, const char* const* Argv) {
    const char* const Usage = "usage: ombrel-fbtemplate OUTPUT\n";
    if (Argc == 2 && (std::string(Argv[1]) == "--help" || std::string(Argv[1]) == "-h")) {
        std::cout << Usage;
        return 0;
    }
    if (Argc != 2 || std::string(Argv[1]).empty()) {
        std::cerr << Usage;
        return 2;
    }
    try {
        WriteFirebirdTemplate(Argv[1]);
        return 0;
    } catch (const std::exception& E) {
        std::cerr << "ombrel-fbtemplate: " << Argv[1] << ": " << E.what() << "\n";
        return 1;
    }
}

} // namespace ombrel
