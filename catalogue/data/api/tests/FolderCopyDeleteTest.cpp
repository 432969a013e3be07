// Folder copy and delete over a scratch tree: links to folders are never followed, so what
// they point at survives a delete and a link loop cannot trap a copy.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <ombrel/api/_jrv_Utilities.h>

namespace ombrel {
namespace {

namespace fs = std::filesystem;

// Runs CopyFileTo, CopyFolder and DeleteFolderRecursive on real files and checks what is left on
// disk. Each test starts with an empty Root of its own, fills it with Write or MakeTree, makes its
// calls and looks at the result through Read and std::filesystem. The "outside" folder lies beside
// the tree under the same Root, so its keep.txt shows whether a delete went through a link.
// TearDown gives back the permissions a test took away, then removes Root.
class Folders : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time in separate
        // folders.
        Root = fs::temp_directory_path() / ("ombrel-api-folders-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process with the same id may have left this folder behind, and its files would spoil
        // the checks.
        fs::remove_all(Root);
        fs::create_directories(Root);
    }
    void TearDown() override {
        std::error_code Error;
        // Some tests leave folders that cannot be read or written. The owner's rights are added to
        // an entry before the iterator steps into it, so remove_all can then empty it.
        for (const auto& E : fs::recursive_directory_iterator(Root, Error))
            fs::permissions(E.path(), fs::perms::owner_all, fs::perm_options::add, Error);
        fs::remove_all(Root, Error);
    }
    static void Write(const fs::path& File, std::string_view Text) {
        // An ofstream makes no folders; without this the file would silently not be written.
        fs::create_directories(File.parent_path());
        std::ofstream(File) << Text;
    }
    // A file that cannot be opened reads as "", which differs from every text the tests expect.
    static std::string Read(const fs::path& File) {
        std::ifstream In(File);
        return std::string(std::istreambuf_iterator<char>(In), {});
    }
    // A tree with files at two levels, an empty folder, a link to a file inside, a link to a
    // folder outside and a link back to the tree's own top.
    fs::path MakeTree() {
        const fs::path Tree = Root / "tree";
        Write(Tree / "a.txt", "A");
        Write(Tree / "sub" / "b.txt", "B");
        Write(Tree / "sub" / "deeper" / "c.txt", "C");
        fs::create_directories(Tree / "empty");
        Write(Root / "outside" / "keep.txt", "K");
        // The link targets are built from Root, not relative to the link's folder, so a copied
        // link still names the same place.
        fs::create_symlink(Tree / "a.txt", Tree / "sub" / "a-link.txt");
        fs::create_symlink(Root / "outside", Tree / "outside-link");
        fs::create_symlink(Tree, Tree / "sub" / "loop");
        return Tree;
    }
    fs::path Root;
};

TEST_F(Folders, CopyFileToReplacesTheTarget) {
    Write(Root / "s.txt", "new");
    // The old text is longer than the new one: overwriting without truncating would leave "new
    // text".
    Write(Root / "t.txt", "old text");
    EXPECT_TRUE(CopyFileTo((Root / "s.txt").string(), (Root / "t.txt").string()));
    EXPECT_EQ(Read(Root / "t.txt"), "new");
    EXPECT_FALSE(CopyFileTo((Root / "missing.txt").string(), (Root / "u.txt").string()));
    // The folders above the target are missing, and CopyFileTo is expected to fail rather than
    // make them.
    EXPECT_FALSE(CopyFileTo((Root / "s.txt").string(), (Root / "no" / "such" / "u.txt").string()));
    EXPECT_FALSE(CopyFileTo("", (Root / "u.txt").string()));
}

TEST_F(Folders, CopyFolderCopiesTheTreeAndKeepsLinksToFoldersAsLinks) {
    const fs::path Tree = MakeTree();
    const fs::path Copy = Root / "copy";
    fs::create_directories(Copy);
    ASSERT_TRUE(CopyFolder(Tree.string(), Copy.string()));
    EXPECT_EQ(Read(Copy / "a.txt"), "A");
    EXPECT_EQ(Read(Copy / "sub" / "b.txt"), "B");
    EXPECT_EQ(Read(Copy / "sub" / "deeper" / "c.txt"), "C");
    // No file lies in this folder, so it appears only if folders are copied in their own right.
    EXPECT_TRUE(fs::is_directory(Copy / "empty"));
    // A link to a file is copied as the file's content.
    EXPECT_FALSE(fs::is_symlink(Copy / "sub" / "a-link.txt"));
    EXPECT_EQ(Read(Copy / "sub" / "a-link.txt"), "A");
    // Links to folders, the loop among them, stay links.
    EXPECT_TRUE(fs::is_symlink(Copy / "outside-link"));
    // The target is kept as it was, not redirected into the copy.
    EXPECT_EQ(fs::read_symlink(Copy / "outside-link"), Root / "outside");
    EXPECT_TRUE(fs::is_symlink(Copy / "sub" / "loop"));
}

TEST_F(Folders, CopyFolderBadInput) {
    const fs::path Tree = MakeTree();
    // A source that cannot be listed gives true and copies nothing.
    EXPECT_TRUE(CopyFolder((Root / "missing").string(), (Root / "t1").string()));
    EXPECT_FALSE(fs::exists(Root / "t1"));
    EXPECT_TRUE(CopyFolder("", (Root / "t2").string()));
    EXPECT_FALSE(fs::exists(Root / "t2"));
    // A broken link cannot be copied: the walk stops with false.
    fs::create_symlink(Root / "gone", Tree / "zz-broken");
    fs::create_directories(Root / "t3");
    // The same tree without this link copies with true in the test above, so the link alone causes
    // the false.
    EXPECT_FALSE(CopyFolder(Tree.string(), (Root / "t3").string()));
}

TEST_F(Folders, CopyFolderIntoAnUnwritableTargetFails) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    const fs::path Tree = MakeTree();
    fs::create_directories(Root / "locked");
    // Without the write right the folder can still be listed and entered, but nothing can be
    // created in it.
    fs::permissions(Root / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(CopyFolder(Tree.string(), (Root / "locked").string()));
}

TEST_F(Folders, DeleteFolderRecursiveRemovesLinksButNotWhatTheyPointAt) {
    const fs::path Tree = MakeTree();
    ASSERT_TRUE(DeleteFolderRecursive(Tree.string()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(Tree)));
    EXPECT_EQ(Read(Root / "outside" / "keep.txt"), "K");
}

TEST_F(Folders, DeleteFolderRecursiveOfALinkRemovesTheLinkOnly) {
    Write(Root / "outside" / "keep.txt", "K");
    fs::create_symlink(Root / "outside", Root / "link");
    EXPECT_TRUE(DeleteFolderRecursive((Root / "link").string()));
    // exists on the path itself would follow a link and find the outside folder, which must
    // survive; symlink_status looks at the link.
    EXPECT_FALSE(fs::exists(fs::symlink_status(Root / "link")));
    EXPECT_EQ(Read(Root / "outside" / "keep.txt"), "K");
}

TEST_F(Folders, DeleteFolderRecursiveBadInput) {
    EXPECT_FALSE(DeleteFolderRecursive(""));
    EXPECT_FALSE(DeleteFolderRecursive((Root / "missing").string()));
    Write(Root / "file.txt", "F");
    // A plain file is refused and stays, as the next check but one shows.
    EXPECT_FALSE(DeleteFolderRecursive((Root / "file.txt").string()));
    EXPECT_TRUE(fs::exists(Root / "file.txt"));
}

TEST_F(Folders, DeleteFolderRecursiveStopsAtAnUnreadableSubFolder) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    const fs::path Tree = MakeTree();
    // Nothing in "deeper" can be listed or removed, and a folder that is not empty cannot be
    // removed either. What else of the tree is gone depends on the listing order, so only this
    // folder and the outside file are checked.
    fs::permissions(Tree / "sub" / "deeper", fs::perms::none);
    EXPECT_FALSE(DeleteFolderRecursive(Tree.string()));
    EXPECT_TRUE(fs::exists(Tree / "sub" / "deeper"));
    EXPECT_EQ(Read(Root / "outside" / "keep.txt"), "K");
}

TEST_F(Folders, CopyFolderOfAnUnreadableSubFolderCopiesNothingOfIt) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    const fs::path Tree = MakeTree();
    fs::permissions(Tree / "sub" / "deeper", fs::perms::none);
    fs::create_directories(Root / "copy");
    // Unlike the delete, the copy treats a subfolder it cannot list like a missing source: it
    // gives true, and the folder arrives empty.
    EXPECT_TRUE(CopyFolder(Tree.string(), (Root / "copy").string()));
    EXPECT_TRUE(fs::is_directory(Root / "copy" / "sub" / "deeper"));
    EXPECT_FALSE(fs::exists(Root / "copy" / "sub" / "deeper" / "c.txt"));
}

} // namespace
} // namespace ombrel
