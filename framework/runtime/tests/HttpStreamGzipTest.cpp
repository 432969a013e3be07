// A gzip-compressed response body read back by the gzip program.

#include <cstdio>
#include <gtest/gtest.h>

#include <ombrel/runtime/HttpStream.h>

#include "TempFolder.h"

namespace ombrel {
namespace {

// Has an independent decoder check the body. The 20000 lines make 208890 bytes, so the result is
// read back in many chunks.
TEST(HttpStreamGzip, TheGzipProgramDecodesTheBody) {
    std::string Text;
    for (int i = 0; i < 20000; ++i)
        Text += "line " + std::to_string(i) + "\n";
    THttpStream S;
    S.WriteString(Text);
    ASSERT_TRUE(S.Compress("gzip"));

    testing::TempFolder Folder;
    const std::string Path = Folder.Path() + "body.gz";
    std::FILE* F = std::fopen(Path.c_str(), "wb");
    ASSERT_NE(F, nullptr);
    ASSERT_EQ(std::fwrite(S.Buffer(), 1, static_cast<std::size_t>(S.Size()), F), static_cast<std::size_t>(S.Size()));
    // The file must be closed before gzip starts, or buffered bytes could still be missing from
    // it.
    std::fclose(F);

    std::FILE* P = popen(("gzip -dc '" + Path + "'").c_str(), "r");
    ASSERT_NE(P, nullptr);
    std::string Out;
    char Chunk[8192];
    std::size_t N;
    while ((N = std::fread(Chunk, 1, sizeof Chunk, P)) > 0)
        Out.append(Chunk, N);
    // The exit status also covers the checksum and length at the end of the gzip data.
    EXPECT_EQ(pclose(P), 0);
    EXPECT_EQ(Out, Text);
}

} // namespace
} // namespace ombrel
