// The gallery run into a folder: every expected picture is there and reads back as a PNG of its
// control's size, states drawn differently differ in their pixels, and the program refuses a
// missing or unusable folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include <unistd.h>

#include <canvas/ImageCodecs.h>

#include "Gallery.h"

namespace xpcontrols::gallery {
namespace {

namespace fs = std::filesystem;

// Draws the whole gallery once for the suite and lets the cases examine the result. Written holds
// the list WriteGallery returned, while Read decodes the files themselves, so that list and files
// can be checked against each other. The cases leave the list and the pictures as they are, which
// makes their order irrelevant. The last case does not use the pictures: it starts the program
// through the shell and looks at its exit codes.
class GalleryTest : public ::testing::Test {
protected:
    // One folder per test process: the cases may run at once in separate processes.
    static fs::path Folder() { return fs::path(GALLERY_TEST_DIR) / std::to_string(::getpid()); }
    static void SetUpTestSuite() {
        // Clears what an earlier process with the same id may have left, so that an old picture
        // cannot pass for a new one.
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        Written = new std::vector<TGalleryPicture>(WriteGallery(Folder()));
    }
    static void TearDownTestSuite() {
        delete Written;
        Written = nullptr;
        fs::remove_all(Folder());
    }

    // A missing file reads as no bytes and so fails in the decoder with its name. The check is an
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    static canvas::TBitmap32 Read(const std::string& Name) {
        std::ifstream In(Folder() / Name, std::ios::binary);
        const std::string Bytes{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
        canvas::TDecodedImage Image;
        EXPECT_TRUE(canvas::DecodeImage(Bytes, "png", Image)) << Name;
        return Image.Bitmap;
    }
    static bool SamePixels(const canvas::TBitmap32& A, const canvas::TBitmap32& B) {
        // Has to come first: the comparison below reads A's width and height out of B as well.
        if (A.Width() != B.Width() || A.Height() != B.Height())
            return false;
        for (std::int32_t Y = 0; Y < A.Height(); ++Y)
            if (!std::equal(A.ScanLine(Y), A.ScanLine(Y) + A.Width(), B.ScanLine(Y)))
                return false;
        return true;
    }

    // Static, because the suite's set-up and tear-down run without a test object; it is valid only
    // between the two.
    static std::vector<TGalleryPicture>* Written;
};

std::vector<TGalleryPicture>* GalleryTest::Written = nullptr;

TEST_F(GalleryTest, EveryPictureIsThereAsAPngOfItsControlsSize) {
    struct Control {
        std::string Name;
        std::vector<std::string> Modes, States;
        std::int32_t Width, Height; // at 96 pixels per inch; 0: follows the font
    };
    // The open combo box is missing here, as its picture is larger than the control; it is checked
    // further down together with the form.
    const std::vector<Control> Controls = {
        {"scrollbar", {"classic", "emulated", "custom"}, {"normal", "hot", "pressed", "disabled"}, 160, 17},
        {"listbox",
         {"classic", "emulated"},
         {"normal", "focused", "disabled", "checked", "grayed", "columns", "selection"},
         160,
         100},
        {"edit", {"classic", "emulated"}, {"normal", "focused", "password", "readonly", "disabled"}, 160, 0},
        {"buttonedit", {"classic", "emulated"}, {"normal", "focused", "hot", "pressed", "disabled"}, 160, 0},
        {"combobox", {"classic", "emulated"}, {"normal", "focused", "disabled"}, 160, 0},
    };
    std::map<std::string, TGalleryPicture> Listed;
    for (const TGalleryPicture& P : *Written)
        Listed[P.FileName] = P;
    for (const int Ppi : {96, 144})
        for (const Control& C : Controls)
            for (const std::string& Mode : C.Modes)
                for (const std::string& State : C.States) {
                    const std::string Name = C.Name + "-" + State + "-" + Mode + "-" + std::to_string(Ppi) + ".png";
                    SCOPED_TRACE(Name);
                    // Ends the test on an unlisted name, since Listed[Name] below would otherwise
                    // quietly add an empty entry.
                    ASSERT_TRUE(Listed.count(Name));
                    const canvas::TBitmap32 Picture = Read(Name);
                    EXPECT_EQ(Picture.Width(), C.Width * Ppi / 96);
                    // The division cuts fractions off just as the gallery's scaling does: 17
                    // becomes 25 at 144. Where the font decides the height, it only has to exceed
                    // 10 pixels at 96, or 15 at 144.
                    if (C.Height != 0)
                        EXPECT_EQ(Picture.Height(), C.Height * Ppi / 96);
                    else
                        EXPECT_GT(Picture.Height(), 10 * Ppi / 96);
                    // The size in the list was taken before encoding, so this also shows that the
                    // PNG kept it.
                    EXPECT_EQ(Picture.Width(), Listed[Name].Width);
                    EXPECT_EQ(Picture.Height(), Listed[Name].Height);
                }
    for (const int Ppi : {96, 144})
        for (const std::string Mode : {"classic", "emulated"}) {
            const std::string Suffix = "-" + Mode + "-" + std::to_string(Ppi) + ".png";
            const canvas::TBitmap32 Open = Read("combobox-open" + Suffix);
            const canvas::TBitmap32 Closed = Read("combobox-normal" + Suffix);
            // The picture holds combo and list together, so the list must add more than one
            // further combo height.
            EXPECT_GT(Open.Height(), 2 * Closed.Height()) << "the open combo shows its list below it";
            const canvas::TBitmap32 Form = Read("form-open" + Suffix);
            // The picture grows when the list reaches past the form, so an exact 400 by 300, or
            // 600 by 450 at 144, shows that the list lies within it.
            EXPECT_EQ(Form.Width(), 400 * Ppi / 96) << "the form with the open list inside it";
            EXPECT_EQ(Form.Height(), 300 * Ppi / 96);
        }
    // The loops above go from expected names to the list; this one goes from the list to the disk
    // and so also covers the custom, open and form pictures.
    for (const TGalleryPicture& P : *Written)
        EXPECT_TRUE(fs::exists(Folder() / P.FileName)) << P.FileName;
}

TEST_F(GalleryTest, StatesDrawnDifferentlyHaveDifferentPixels) {
    // The names stop before the resolution, which the loop adds, so each pair is compared at 96
    // and at 144. Most pairs differ in the state alone, some in the mode alone.
    const std::pair<const char*, const char*> Pairs[] = {
        {"scrollbar-normal-classic", "scrollbar-pressed-classic"},
        {"scrollbar-normal-classic", "scrollbar-disabled-classic"},
        {"scrollbar-normal-classic", "scrollbar-normal-emulated"},
        {"scrollbar-normal-classic", "scrollbar-normal-custom"},
        {"scrollbar-normal-emulated", "scrollbar-hot-emulated"},
        {"listbox-normal-classic", "listbox-focused-classic"},
        {"listbox-normal-classic", "listbox-checked-classic"},
        {"listbox-checked-classic", "listbox-grayed-classic"},
        {"listbox-normal-classic", "listbox-columns-classic"},
        {"listbox-normal-classic", "listbox-selection-classic"},
        {"listbox-normal-classic", "listbox-disabled-classic"},
        {"listbox-normal-classic", "listbox-normal-emulated"},
        {"edit-normal-classic", "edit-focused-classic"},
        {"edit-normal-classic", "edit-password-classic"},
        {"edit-normal-classic", "edit-disabled-classic"},
        {"buttonedit-normal-classic", "buttonedit-pressed-classic"},
        {"buttonedit-normal-classic", "buttonedit-disabled-classic"},
        {"combobox-normal-classic", "combobox-focused-classic"},
        {"combobox-normal-classic", "combobox-disabled-classic"},
    };
    for (const int Ppi : {96, 144})
        for (const auto& [A, B] : Pairs) {
            const std::string Suffix = "-" + std::to_string(Ppi) + ".png";
            // SamePixels also says no to pictures of different sizes, so the sizes need not match
            // here.
            EXPECT_FALSE(SamePixels(Read(A + Suffix), Read(B + Suffix))) << A << " and " << B << " at " << Ppi;
        }
}

TEST_F(GalleryTest, ProgramRefusesAMissingOrUnusableFolder) {
    const std::string Program = GALLERY_PROGRAM;
    const fs::path File = Folder() / "gallery-not-a-folder";
    // An ordinary file, used below both as the folder itself and as the parent of one; neither can
    // be made into a folder.
    std::ofstream(File) << "x";
    struct Case {
        std::string Arguments;
        int Exit;
    };
    // The single quotes keep a path with spaces one argument. The first two cases fail on the
    // argument count with 2, the others inside WriteGallery with 1.
    for (const Case& C : {Case{"", 2}, Case{"one two", 2}, Case{"'" + File.string() + "'", 1},
                          Case{"'" + (File / "below").string() + "'", 1}}) {
        const int Status = std::system((Program + " " + C.Arguments + " >/dev/null 2>&1").c_str());
        // The exit code has a meaning only if the program ended by itself, so a crash stops the
        // test before the code is read.
        ASSERT_TRUE(WIFEXITED(Status)) << C.Arguments;
        EXPECT_EQ(WEXITSTATUS(Status), C.Exit) << C.Arguments;
    }
    fs::remove(File);
}

} // namespace
} // namespace xpcontrols::gallery
