// ypkpack: builds a resource archive from a folder of resources and a description of its
// catalogue records, or lists the entries of an archive.
#include "Packer.h"

#include <ombrel/server/RecordBuffer.h>

#include <fstream>
#include <iostream>
#include <iterator>

namespace {

constexpr const char* cUsage = "usage: ypkpack pack --description FILE [--resources DIR] --output ARCHIVE\n"
                               "       ypkpack list ARCHIVE\n"
                               "The description's format is given at the top of tools/ypkpack/ArchiveDescription.h.\n"
                               "Files below DIR/@debug become browser debug modules.\n";

// The usage on standard error for a wrong call (exit code 2), on standard output when asked for.
int Usage(bool Asked = false) {
    (Asked ? std::cout : std::cerr) << cUsage;
    return Asked ? 0 : 2;
}

// Reads the file in binary mode and byte for byte, so line ends and zero bytes of an archive
// survive. An empty file gives an empty string; only a failed open throws.
std::string ReadFile(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    if (!In)
        throw ombrel::ypkpack::EDescriptionError("cannot read \"" + Path + "\"");
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

int Pack(int argc, char** argv) {
    std::string Description, Resources, Output;
    for (int i = 2; i < argc; ++i) {
        std::string Arg = argv[i];
        // Every option takes a value, so an option in last place ends in the usage: in "pack
        // --output x --description", i is 4 and argc is 5.
        if (i + 1 >= argc)
            return Usage();
        if (Arg == "--description")
            Description = argv[++i];
        else if (Arg == "--resources")
            Resources = argv[++i];
        else if (Arg == "--output")
            Output = argv[++i];
        else
            return Usage();
    }
    // Resources may stay empty; BuildArchive then receives an empty path.
    if (Description.empty() || Output.empty())
        return Usage();
    // Made absolute first, because a bare "a.ypk" has an empty parent path, which would fail the
    // folder check.
    const std::filesystem::path Folder = std::filesystem::absolute(Output).parent_path();
    if (!std::filesystem::is_directory(Folder))
        throw ombrel::ypkpack::EDescriptionError("the output's folder \"" + Folder.string() + "\" does not exist");
    std::string Bytes =
        ombrel::ypkpack::BuildArchive(ombrel::ypkpack::ParseArchiveDescription(ReadFile(Description)), Resources);
    // The archive is written beside the output and renamed once complete, so a failed write leaves
    // an existing output as it was.
    std::string Temporary = Output + ".tmp";
    {
        // The enclosing block closes the stream before the rename.
        std::ofstream Out(Temporary, std::ios::binary | std::ios::trunc);
        Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
        // Flushing here brings out write errors, such as a full disk, that the destructor would
        // swallow.
        if (!Out.flush())
            throw ombrel::ypkpack::EDescriptionError("cannot write \"" + Temporary + "\"");
    }
    std::filesystem::rename(Temporary, Output);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    std::string Command = argv[1];
    if (argc == 2 && (Command == "--help" || Command == "-h"))
        return Usage(true);
    try {
        if (Command == "pack")
            return Pack(argc, argv);
        if (Command == "list" && argc == 3) {
            // Caught here, where the path is known, so that the message names the archive; an
            // unreadable file goes on to the outer handler. Both exit with 1.
            try {
                ombrel::ypkpack::ListArchive(ReadFile(argv[2]), std::cout);
            } catch (const ombrel::EArchiveFormatError& E) {
                std::cerr << "ypkpack: corrupt archive \"" << argv[2] << "\": " << E.what() << '\n';
                return 1;
            }
            return 0;
        }
        return Usage();
    } catch (const std::exception& E) {
        std::cerr << "ypkpack: " << E.what() << '\n';
        return 1;
    }
}
