// Formats by name, path validation and the checks on written bytes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/base64.hpp"
#include "files/image_checks.hpp"
#include "files/image_format.hpp"
#include "files/image_paths.hpp"

namespace fs = std::filesystem;

namespace {

// Flattens either outcome to one string, so a table row needs a single EXPECT_EQ. The "refused: "
// prefix keeps a refusal from passing for an accepted path that has the same text.
std::string message_of(const files::Checked<std::string>& checked) {
    if (const auto* refusal = files::refusal_of(checked)) return "refused: " + refusal->message;
    return std::get<std::string>(checked);
}

TEST(ImageFormat, ByTheNamesExtensionInAnyCase) {
    // A null format marks a path that must be refused. A trailing "/" or "/." is ignored, so
    // "/x/a.png/" is still png. "/x/.png" is refused because a name that starts with its sole dot
    // has no extension.
    const std::pair<const char*, const char*> cases[] = {
        {"/x/A.PNG", "png"},     {"/x/photo.JPeG", "jpg"}, {"/x/p.jpg", "jpg"},   {"/x/a.b.png", "png"},
        {"/x/w.WebP", "webp"},   {"/x/h.exr", "exr"},      {"/x/d.oxap", "oxap"}, {"/x/a.png/", "png"},
        {"/x/a.png/.", "png"},   {"/x/.png", nullptr},     {"/x/README", nullptr}, {"/x/x.", nullptr},
        {"/x/notes.txt", nullptr}, {"/", nullptr},          {"/x/..", nullptr},    {"/x/a.p\xffg", nullptr},
        {"/x/a.\xC4\xB0NG", nullptr},  // only ASCII letters are folded
    };
    for (const auto& [path, format] : cases) {
        // The conditional builds a string from format when it is not null and otherwise takes the
        // refusal text, since constructing std::string from a null pointer is undefined.
        EXPECT_EQ(message_of(files::image_format_from_path(path)),
                  format ? std::string(format) : "refused: Choose an Oxa Paint project or a PNG, JPEG, WebP or EXR image.")
            << path;
    }
}

// Gives each path test a small real tree: a folder "real", a link "via" to it and a plain file
// "file.png". Validation asks the file system, so the links and errors have to exist on disk.
class Tree : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time apart. The remove_all below
        // clears what an earlier run with the same id may have left behind.
        root = fs::temp_directory_path() / ("oxapaint-rules-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "real");
        // The target is relative and resolves against the folder that holds the link, so "via"
        // leads to root/real whatever the working directory is.
        fs::create_directory_symlink("real", root / "via");
        std::ofstream(root / "file.png") << "x";
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST_F(Tree, ValidationInItsOrder) {
    // The expected results spell the canonical folder as r plus a suffix, which holds while the
    // path of the temporary folder contains no symbolic link itself.
    const std::string r = root.string();
    // The NUL row gives its length, 6 + 1 + 4 = 11, because a plain literal would end at the NUL
    // and test "/tmp/a" instead. Errors 2 and 20 are ENOENT and ENOTDIR, from a missing folder and
    // from a file used as one.
    const std::pair<std::string, std::string> cases[] = {
        {"", "refused: Choose an absolute image path."},
        {"images/a.png", "refused: Choose an absolute image path."},
        {std::string("/tmp/a\0.png", 11), "refused: Choose a path without NUL characters."},
        {"/", "refused: Choose a folder."},
        {"//./", "refused: Choose a folder."},
        {r + "/missing/a.png", "refused: No such file or directory (os error 2)"},
        {r + "/file.png/a.png", "refused: Not a directory (os error 20)"},
        {r + "/missing/..", "refused: No such file or directory (os error 2)"},  // the folder is checked first
        {r + "/real/..", "refused: Choose a filename."},
        {r + "/via/new.png", r + "/real/new.png"},  // the folder is canonical, the name need not exist
        {r + "//real/./x.png", r + "/real/x.png"},
        {r + "/via", r + "/via"},  // a link at the last component is kept
        {"/x.png", "/x.png"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(message_of(files::validate_image_path(path)), expected) << path;
}

// Encodes the bytes with the project's own encoder before the check, so a refusal in the table
// comes from the format rules and not from malformed Base64. Gives the refusal text, "ok" for the
// same bytes back, or "other bytes".
std::string checked(std::string_view format, const std::string& bytes) {
    const std::vector<std::uint8_t> raw(bytes.begin(), bytes.end());
    const auto decoded = files::decode_checked_image(format, common::encode_base64(raw));
    if (const auto* refusal = files::refusal_of(decoded)) return refusal->message;
    return std::get<std::vector<std::uint8_t>>(decoded) == raw ? "ok" : "other bytes";
}

// Builds a project file of total bytes: the eight signature characters, the header as a 32-bit
// number and '{' as filler. project(1, 14) is 8 + 4 + 2 bytes.
std::string project(std::uint32_t header, std::size_t total) {
    std::string bytes = "OXAP0001";
    // Writes the low byte first, so 1'048'576 (0x100000) becomes 00 00 10 00.
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((header >> (8 * i)) & 0xff);
    // The max keeps resize from shortening the text, and substr does any cutting. With a total of
    // 11 the header loses its last byte, which gives the row with a truncated header.
    bytes.resize(std::max(total, bytes.size()), '{');
    return bytes.substr(0, total);
}

TEST(DecodeCheckedImage, SignaturesAndTheProjectHeader) {
    const std::string png("\x89PNG\r\n\x1a\n", 8);
    const std::string mismatch = files::WRONG_SIGNATURE_TEXT;
    const std::string incomplete = files::INCOMPLETE_PROJECT_TEXT;
    // In the project rows N is the header's number. It has to lie between 1 and 1'048'576, and at
    // least one byte must follow the 12 + N bytes: N = 1 fails at 13 bytes and passes at 14. The
    // WebP rows give lengths because their literals contain NULs. The exr row has a correct EXR
    // signature and is refused all the same, so the format alone decides there.
    const struct {
        const char* format;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"png", png, "ok"},
        {"png", png.substr(0, 7), mismatch},
        {"png", "\x88" + png.substr(1), mismatch},
        {"jpg", "\xff\xd8\xff", "ok"},
        {"jpg", "\xff\xd8", mismatch},
        {"jpg", "\xff\xd8\xfe", mismatch},
        {"webp", std::string("RIFF\0\0\0\0WEBP", 12), "ok"},
        {"webp", std::string("RIFF\0\0\0\0WEB", 11), mismatch},
        {"webp", std::string("RIFF\0\0\0\0WAVE", 12), mismatch},
        {"webp", std::string("RIFX\0\0\0\0WEBP", 12), mismatch},
        {"png", "\xff\xd8\xff\xe0", mismatch},  // JPEG bytes for a PNG name
        {"oxap", "OXAP000", mismatch},
        {"oxap", "OXAP0002" + project(1, 14).substr(8), mismatch},
        {"oxap", "OXAP0001", incomplete},
        {"oxap", project(1, 11), incomplete},
        {"oxap", project(0, 20), incomplete},
        {"oxap", project(1, 13), incomplete},  // exactly 12 + N bytes
        {"oxap", project(1, 14), "ok"},
        {"oxap", project(1'048'576, 12 + 1'048'577), "ok"},
        {"oxap", project(1'048'577, 12 + 1'048'578), incomplete},
        {"exr", "\x76\x2f\x31\x01", files::NOT_WRITABLE_FORMAT_TEXT},
        {"gif", "GIF89a", files::NOT_WRITABLE_FORMAT_TEXT},
    };
    // Prints the size instead of the bytes, which are binary and in two rows longer than a
    // megabyte.
    for (const auto& c : cases) EXPECT_EQ(checked(c.format, c.bytes), c.expected) << c.format << " " << c.bytes.size();
}

TEST(DecodeCheckedImage, OnlyCanonicalBase64) {
    // "iVBORw0KGgo=" is the PNG signature; each variant breaks one rule.
    for (const char* text : {"iVBORw0KGgo", "iVBORw0KGgp=", "iVBORw0K Ggo=", "iVBORw0KGgo=\n", "iVBORw0KGgo==",
                             "iVBORw0-Ggo=", "iVBO=w0KGgo="}) {
        // "iVBORw0KGgp=" is the subtle variant: 'o' is 40 (101000) and 'p' is 41 (101001), so they
        // differ just in the two low bits that the padding leaves unused. A lenient decoder would
        // give the same eight bytes for both.
        const auto decoded = files::decode_checked_image("png", text);
        // This must be an ASSERT, as the next line dereferences the pointer.
        ASSERT_TRUE(files::refusal_of(decoded)) << text;
        EXPECT_TRUE(files::refusal_of(decoded)->message.starts_with("Invalid Base64: ")) << text;
    }
    // The unchanged text passes, so the refusals above come from the changes made to it.
    EXPECT_FALSE(files::refusal_of(files::decode_checked_image("png", "iVBORw0KGgo=")));
}

TEST(DecodeCheckedImage, TheLengthIsCheckedBeforeDecoding) {
    // At the limit the text is decoded (and these zero bytes are no PNG);
    // one character more is refused without decoding.
    std::string text(files::MAX_ENCODED_IMAGE_CHARS, 'A');
    // 'A' stands for six zero bits. The signature refusal shows that the text got through both the
    // length check and the decoder.
    EXPECT_EQ(files::refusal_of(files::decode_checked_image("png", text))->message, files::WRONG_SIGNATURE_TEXT);
    text += 'A';
    // One character past whole groups of four is malformed Base64 too. Getting the size refusal
    // and not "Invalid Base64: " shows which check comes first.
    EXPECT_EQ(files::refusal_of(files::decode_checked_image("png", text))->message, files::TOO_LARGE_TO_WRITE_TEXT);
}

}  // namespace
