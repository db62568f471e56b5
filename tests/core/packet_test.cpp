// Every check of the packet reader at its boundary, and which of two
// faults wins. One row per case: the packet and the answer it must get.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/native/handle_packet.hpp"
#include "support/packets.hpp"

namespace {

using core::Bytes;
using test_support::packet;
using test_support::point_bytes;
using test_support::raw_packet;

// The largest size_t value, which no real answer can reach, so it can mark a row whose answer size
// is not checked.
constexpr std::size_t any_size = static_cast<std::size_t>(-1);

// An aggregate, so a row lists its values in this order and may leave out the last one. Rows that
// expect a refusal do so, as there is no answer to measure.
struct PacketCase {
    // Becomes part of the gtest name once its other characters are turned into underscores, so two
    // names must still differ after that: "length 1" and "length-1" would collide.
    std::string name;
    // The whole packet: four bytes of header length, lowest byte first, then the JSON header, then
    // the buffers end to end.
    Bytes body;
    std::string refusal;              // "" when the packet must succeed
    std::size_t answer_size = any_size;  // checked on success when given
};

// Keeps gtest from dumping the packet bytes in test names and failures.
void PrintTo(const PacketCase& row, std::ostream* out) { *out << row.name; }

// Pastes the three values in as raw JSON, so a row can put a wrong kind of value in any place; a
// string must bring its own quotes. Fault columns in the table follow from this exact text. With
// paper_size and two empty arrays it is 42 characters long, so an x after one space stands in
// column 44. The args value starts at column 27, so the number in [1e400] fills columns 28 to 32,
// and the overflow is reported at 32.
std::string header(const std::string& op, const std::string& args, const std::string& lengths) {
    return R"({"op":)" + op + R"(,"args":)" + args + R"(,"lengths":)" + lengths + "}";
}

// Gives only the inner brackets; the caller adds the outer levels. Inside args, the object and the
// args array count as two more, so 125 makes 127 levels and passes the parser, while 126 makes
// 128. The refusal names the bracket that goes too deep: the 126 opening brackets start at column
// 28, so the last is at 153. Under the key x only the object is added, so 127 brackets from column
// 6 reach level 128 at column 132.
std::string nested_args(int levels_inside_args) {
    return std::string(levels_inside_args, '[') + std::string(levels_inside_args, ']');
}

// A buffer of no bytes is still a buffer: paper_size given zeros(0) is refused for its count, not
// its length. Points take 16 bytes each, two doubles, so 1,600,000 bytes are 100,000 points and 24
// bytes are no whole number of points. Bit masks pad each row to 32-bit words, so a row of 33
// pixels takes two words and two rows take 16 bytes; the 10 bytes in the refused row would be five
// per row without padding.
Bytes zeros(std::size_t n) { return Bytes(n, 0); }

// Gives the list without its brackets, and needs a count of at least 1, since the first element is
// written before the loop.
std::string ones(int count) {
    std::string list = "1";
    for (int i = 1; i < count; ++i) list += ",1";
    return list;
}

// A valid header padded with spaces to exactly `size` bytes.
std::string padded_header(const std::string& text, std::size_t size) { return text + std::string(size - text.size(), ' '); }

// Sets the length field apart from the real size, which raw_packet is not used for here. The total
// must be at least 4, or the loop writes past the end. For 65,537 the field is 1, 0, 1, 0, and the
// body holds that many bytes after it, so only the limit on header length can cause the refusal.
// If the limit were missing, the spaces would give a JSON fault text instead.
Bytes body_with_length_field(std::uint32_t length, std::size_t total) {
    Bytes body(total, ' ');
    // Lowest byte first, whatever the byte order of the machine.
    for (int i = 0; i < 4; ++i) body[i] = static_cast<std::uint8_t>(length >> (8 * i));
    return body;
}

// Builds the 15 bucket_fill arguments in packet order, so that a row names only what it tests.
// Refusals give positions in this list: x is 2, the colour is 4 to 7, the tolerance 8, the global
// flag 9, the mask flag 10, and the mask size 13 and 14. A mask flag of 1 with a mask width of 0
// is therefore refused at argument 13. The colour is fixed here, so the row with a component of
// 256 writes out its own list.
std::vector<double> fill_args(double w, double h, double x, double y, double tolerance = 0, double global = 0,
                              double has_mask = 0, double mask_w = 0, double mask_h = 0) {
    return {w, h, x, y, 1, 2, 3, 255, tolerance, global, has_mask, 0, 0, mask_w, mask_h};
}

// Rows with two faults fix the order of the checks, since the refusal names the one found first.
// JSON faults come before a missing operation, then the args array and its elements, then the
// presence of lengths, and only then the limits on how many there are. Buffers are cut before the
// operation name is looked up, so an unknown name with a truncated buffer is reported as
// truncated. Moving a check in the reader can fail a row here even when each check still works
// alone.
std::vector<PacketCase> cases() {
    // The quotes belong to the value, as header() adds none. An accepted paper_size answers one
    // double, hence the 8 in the rows that succeed.
    const std::string paper = R"("paper_size")";
    // Many limits have a row on each side. The image limit is 8,192 × 8,192, or 67,108,864 pixels;
    // one more column is refused, and so is 32,768 × 2,049. A curve of n points and s samples
    // gives (n - 1) × s + 1 points: 977 points at 1,024 samples give 999,425 and pass, while 978
    // give 1,000,449 and are refused. A crop source of 8 bytes at width 4 has two rows, so x 1
    // plus width 3 just reaches the edge, and x 2 passes it.
    std::vector<PacketCase> rows = {
        // Size and header length.
        {"three byte body", Bytes{0, 0, 0}, "Invalid packet size"},
        {"header length beyond body", Bytes{1, 0, 0, 0}, "Invalid packet header"},
        {"header length 65537 with enough bytes", body_with_length_field(65'537, 4 + 65'537), "Invalid packet header"},
        {"header of exactly 65536 bytes", raw_packet(padded_header(header(paper, "[]", "[]"), 65'536)), "", 8},
        {"empty header", Bytes{0, 0, 0, 0},
         "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line 1 column 1"},

        // JSON faults and the nesting budget.
        {"text after the object", raw_packet(header(paper, "[]", "[]") + " x"),
         "syntax error while parsing value - invalid literal; last read: '\"lengths\":[]} x'; expected end of input at "
         "line 1 column 44"},
        {"whitespace after the object", raw_packet(header(paper, "[]", "[]") + " \t\r\n"), "", 8},
        {"fault position counts lines", raw_packet("{\n\"op\": 1,\n  ?}"),
         "syntax error while parsing object key - invalid literal; last read: '1,<U+000A>  ?'; expected string literal "
         "at line 3 column 3"},
        {"JSON fault wins over a missing operation", raw_packet(R"({"args":[1,)"),
         "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line 1 column 12"},
        {"number overflow", raw_packet(header(paper, "[1e400]", "[]")),
         "number overflow parsing '1e400' at line 1 column 32"},
        {"127 levels reach the argument check", raw_packet(header(paper, "[" + nested_args(125) + "]", "[]")),
         "Arguments must be finite numbers"},
        {"128 levels are refused", raw_packet(header(paper, "[" + nested_args(126) + "]", "[]")),
         "nesting of arrays and objects exceeds 127 levels at line 1 column 153"},
        {"nesting under an ignored key counts", raw_packet(R"({"x":)" + nested_args(127) + "}"),
         "nesting of arrays and objects exceeds 127 levels at line 1 column 132"},
        {"brackets inside strings do not nest", raw_packet(R"({"x":")" + std::string(200, '[') + R"(",)" +
                                                             header(paper, "[]", "[]").substr(1)),
         "", 8},

        // Operation, arguments and lengths, in order.
        {"top level array", raw_packet("[1]"), "Missing operation"},
        {"op is not a string", raw_packet(header("1", "[]", "[]")), "Missing operation"},
        {"op inside another object", raw_packet(R"({"a":{"op":"paper_size"},"args":[],"lengths":[]})"),
         "Missing operation"},
        {"op checked before args", raw_packet(R"({"lengths":[]})"), "Missing operation"},
        {"repeated op counts with its last value", raw_packet(R"({"op":"nope","op":"paper_size","args":[],"lengths":[]})"),
         "", 8},
        {"repeated op whose last value is null", raw_packet(R"({"op":"paper_size","op":null,"args":[],"lengths":[]})"),
         "Missing operation"},
        {"args missing", raw_packet(R"({"op":"paper_size","lengths":[]})"), "Missing arguments"},
        {"args an object", raw_packet(header(paper, "{}", "[]")), "Missing arguments"},
        {"args repeated, last one not an array", raw_packet(R"({"op":"paper_size","args":[],"args":3,"lengths":[]})"),
         "Missing arguments"},
        {"args holding a string", raw_packet(header(paper, R"([1,"2"])", "[]")), "Arguments must be finite numbers"},
        {"args holding null", raw_packet(header(paper, "[null]", "[]")), "Arguments must be finite numbers"},
        {"argument elements before lengths", raw_packet(header(paper, "[true]", "7")),
         "Arguments must be finite numbers"},
        {"lengths missing", raw_packet(R"({"op":"paper_size","args":[]})"), "Missing buffer lengths"},
        {"33 arguments", packet("paper_size", std::vector<double>(33, 1.0)), "Too many arguments or buffers"},
        {"33 arguments without lengths", raw_packet(R"({"op":"paper_size","args":[)" + ones(33) + "]}"),
         "Missing buffer lengths"},
        {"5 lengths", raw_packet(header(paper, "[]", "[0,0,0,0,0]")), "Too many arguments or buffers"},
        {"length written 4.0", raw_packet(header(paper, "[]", "[4.0]"), {zeros(4)}), "Invalid buffer length"},
        {"length -1", raw_packet(header(paper, "[]", "[-1]")), "Invalid buffer length"},
        {"length -0", raw_packet(header(paper, "[]", "[-0]")), "Invalid buffer length"},
        {"length with exponent", raw_packet(header(paper, "[]", "[4e0]"), {zeros(4)}), "Invalid buffer length"},
        {"length a string", raw_packet(header(paper, "[]", R"(["4"])"), {zeros(4)}), "Invalid buffer length"},
        {"length beyond 64 bits", raw_packet(header(paper, "[]", "[99999999999999999999999]")), "Truncated buffer"},
        {"length 5 with 4 bytes left", raw_packet(header(paper, "[]", "[5]"), {zeros(4)}), "Truncated buffer"},
        {"lengths are cut in order", raw_packet(header(paper, "[]", R"([5,"x"])"), {zeros(4)}), "Truncated buffer"},
        {"one byte more than the lengths cover", raw_packet(header(paper, "[]", "[3]"), {zeros(4)}),
         "Unexpected packet data"},
        {"bytes after a header without buffers", raw_packet(header(paper, "[]", "[]"), {zeros(1)}),
         "Unexpected packet data"},
        {"unknown operation with a truncated buffer", raw_packet(header(R"("nope")", "[]", "[5]"), {zeros(4)}),
         "Truncated buffer"},
        {"operation names are case-sensitive", packet("Paper_size", {}), "Unknown native core operation"},
        {"operation name one letter short", packet("paper_siz", {}), "Unknown native core operation"},
        {"paper_size with one argument", packet("paper_size", {1}), "Wrong argument or buffer count"},
        {"paper_size with a buffer", packet("paper_size", {}, {zeros(0)}), "Wrong argument or buffer count"},

        // Argument kinds.
        {"dimension 32768", packet("blank_rgba", {32'768, 1}, {zeros(32'768 * 4)}), "", 1},
        {"dimension 32769", packet("blank_rgba", {32'769, 1}, {zeros(4)}), "Argument 0 out of range"},
        {"dimension 0", packet("blank_rgba", {1, 0}, {zeros(4)}), "Argument 1 out of range"},
        {"dimension 1.5", packet("blank_rgba", {1.5, 1}, {zeros(4)}), "Argument 0 out of range"},
        {"dimension 1e300", packet("blank_rgba", {1e300, 1}, {zeros(4)}), "Argument 0 out of range"},
        {"offset -1000000", packet("mask_texture", {1, 1, -1'000'000, 0, 1, 1}, {zeros(0)}), "", 4},
        {"offset 1000001", packet("mask_texture", {1, 1, 1'000'001, 0, 1, 1}, {zeros(0)}), "Argument 2 out of range"},
        {"colour component 256", packet("bucket_fill", {1, 1, 0, 0, 1, 2, 3, 256, 0, 0, 0, 0, 0, 0, 0}, {zeros(4), {}}),
         "Argument 7 out of range"},
        {"tolerance 255", packet("bucket_fill", fill_args(1, 1, 0, 0, 255), {zeros(4), {}}), "", 4},
        {"tolerance 255.5", packet("bucket_fill", fill_args(1, 1, 0, 0, 255.5), {zeros(4), {}}),
         "Invalid fill tolerance"},
        {"tolerance below 0", packet("bucket_fill", fill_args(1, 1, 0, 0, -0.25), {zeros(4), {}}),
         "Invalid fill tolerance"},
        {"tolerance checked before the global flag", packet("bucket_fill", fill_args(1, 1, 0, 0, 300, 2), {zeros(4), {}}),
         "Invalid fill tolerance"},
        {"seed x equal to the width", packet("bucket_fill", fill_args(2, 2, 2, 0), {zeros(16), {}}),
         "Argument 2 out of range"},
        {"mask width 0 with a mask rectangle", packet("bucket_fill", fill_args(1, 1, 0, 0, 0, 0, 1, 0, 1), {zeros(4), {}}),
         "Argument 13 out of range"},
        {"no mask rectangle but a stray mask byte", packet("bucket_fill", fill_args(1, 1, 0, 0), {zeros(4), zeros(1)}),
         "Mask length does not match dimensions"},
        {"fill pixels of the wrong length", packet("bucket_fill", fill_args(2, 1, 0, 0), {zeros(4), {}}),
         "Pixel length does not match dimensions"},
        {"blank pixels of the wrong length", packet("blank_rgba", {2, 2}, {zeros(15)}),
         "Pixel length does not match dimensions"},

        // The 64-megapixel limit and mask lengths.
        {"8193 x 8192 with no mask", packet("alpha_bytes", {8'193, 8'192}, {zeros(0)}),
         "Image exceeds native core limit (64 megapixels)"},
        {"8192 x 8192 output", packet("polygon_mask", {0, 0, 8'192, 8'192}, {point_bytes({{0, 0}})}), "",
         std::size_t{1} << 26},
        {"texture over the limit", packet("mask_texture", {32'768, 2'049, 0, 0, 1, 1}, {zeros(0)}),
         "Image exceeds native core limit (64 megapixels)"},
        {"mask one byte short", packet("alpha_bytes", {3, 2}, {zeros(5)}), "Mask length does not match dimensions"},
        {"bit mask of 33 x 2 in padded words", packet("connected_bits", {33, 2, 32, 1}, {zeros(16)}), "", 16},
        {"bit mask without its row padding", packet("connected_bits", {33, 2, 0, 0}, {zeros(10)}),
         "Mask length does not match dimensions"},
        {"bit mask over the limit", packet("connected_bits", {8'193, 8'192, 0, 0}, {zeros(0)}),
         "Image exceeds native core limit (64 megapixels)"},
        {"bit mask seed y equal to the height", packet("connected_bits", {2, 2, 0, 2}, {zeros(8)}),
         "Argument 3 out of range"},
        {"connected_bits with a second buffer", packet("connected_bits", {1, 1, 0, 0}, {zeros(4), {}}),
         "Wrong argument or buffer count"},

        // Point buffers.
        {"point buffer of 24 bytes", packet("polygon_mask", {0, 0, 1, 1}, {zeros(24)}), "Invalid point buffer"},
        {"empty point buffer", packet("catmull_rom", {4}, {zeros(0)}), "Invalid point buffer"},
        {"100001 points", packet("catmull_rom", {1}, {zeros(1'600'016)}), "Invalid point buffer"},
        {"100000 points", packet("catmull_rom", {1}, {zeros(1'600'000)}), "", 1'600'000},
        {"x of 1000000.5", packet("catmull_rom", {1}, {point_bytes({{0, 0}, {1'000'000.5, 0}})}),
         "Invalid point coordinate"},
        {"y not a number", packet("catmull_rom", {1}, {point_bytes({{0, std::nan("")}})}), "Invalid point coordinate"},
        {"coordinates of magnitude 1000000", packet("catmull_rom", {1}, {point_bytes({{-1e6, 1e6}})}), "", 16},
        {"978 points of 1024 samples", packet("catmull_rom", {1'024}, {zeros(978 * 16)}), "Curve output too large"},
        {"977 points of 1024 samples", packet("catmull_rom", {1'024}, {zeros(977 * 16)}), "",
         (976 * 1'024 + 1) * 16},
        {"1025 samples", packet("catmull_rom", {1'025}, {zeros(16)}), "Argument 0 out of range"},

        // Crop and intersection bounds.
        {"crop reaching the source's right edge", packet("crop_mask", {4, 1, 0, 3, 2}, {zeros(8)}), "", 6},
        {"crop past the source's right edge", packet("crop_mask", {4, 2, 0, 3, 2}, {zeros(8)}),
         "Crop outside source mask"},
        {"crop below the source's bytes", packet("crop_mask", {4, 0, 1, 4, 2}, {zeros(8)}), "Crop outside source mask"},
        {"crop x beyond the source width", packet("crop_mask", {4, 5, 0, 1, 1}, {zeros(8)}), "Argument 1 out of range"},
        {"intersection inside both", packet("intersect_masks", {1, 1, 2, 2, 0, 0, 3, 3, 1, 1, 2, 2}, {{}, {}}), "", 4},
        {"intersection one pixel out of B", packet("intersect_masks", {1, 1, 2, 2, 0, 0, 3, 3, 1, 1, 2, 1}, {{}, {}}),
         "Intersection outside selection bounds"},
        {"bounds checked before mask lengths",
         packet("intersect_masks", {1, 1, 2, 2, 0, 0, 3, 3, 2, 1, 2, 2}, {zeros(1), {}}),
         "Intersection outside selection bounds"},

        // The WebP encoder's own limits.
        {"webp pixels of the wrong length", packet("encode_webp", {2, 2}, {zeros(12)}),
         "Invalid WebP image dimensions or pixel buffer"},
        {"webp 16385 wide", packet("encode_webp", {16'385, 1}, {zeros(16'385 * 4)}),
         "Invalid WebP image dimensions or pixel buffer"},
        {"webp 16385 high", packet("encode_webp", {1, 16'385}, {zeros(16'385 * 4)}),
         "Invalid WebP image dimensions or pixel buffer"},
    };
    return rows;
}

// Holds no state; it only turns each row into a test of its own, so one failing row does not hide
// the others.
class PacketChecks : public ::testing::TestWithParam<PacketCase> {};

TEST_P(PacketChecks, AnswerAsSpecified) {
    const PacketCase& row = GetParam();
    const auto answer = core::handle_packet(row.body);
    // Covers both outcomes in one comparison, as an accepted packet must match the empty text. It
    // does not stop the test, which is why the next step asks for ok() again before it reads the
    // value.
    EXPECT_EQ(test_support::refusal(answer), row.refusal);
    if (answer.ok() && row.answer_size != any_size) {
        EXPECT_EQ(answer.value().size(), row.answer_size);
    }
}

// gtest accepts only letters, digits and underscores in these names, so "dimension 1.5" becomes
// dimension_1_5.
INSTANTIATE_TEST_SUITE_P(Table, PacketChecks, ::testing::ValuesIn(cases()), [](const auto& info) {
    std::string name;
    // The cast matters because isalnum is undefined for a negative char other than EOF.
    for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

// Fixes the byte order as well as the value. 256 is 2 to the 8th, so the biased exponent is 1023 +
// 8 = 1031, or 0x407, and the fraction is zero. The top two bytes are then 0x40 and 0x70, and they
// come last because the lowest byte is written first.
TEST(PacketAnswers, PaperSizeIsTheDouble256) {
    const auto answer = core::handle_packet(packet("paper_size", {}));
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer.value(), (Bytes{0, 0, 0, 0, 0, 0, 0x70, 0x40}));
}

TEST(PacketAnswers, JsonFaultTextsAreValidUtf8) {
    // A stray byte that is not UTF-8 shows up in the reader's message.
    const auto answer = core::handle_packet(raw_packet("{\"op\":\xff}"));
    // Stops here on success, since the checks below read the error text.
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().find('\xff'), std::string::npos);
    // These three bytes are U+FFFD in UTF-8, the replacement character that must stand in for the
    // stray byte.
    EXPECT_NE(answer.error().find("\xEF\xBF\xBD"), std::string::npos) << answer.error();
    // The text before the stray byte is six characters long, so the fault is in column 7.
    EXPECT_TRUE(answer.error().ends_with(" at line 1 column 7")) << answer.error();
}

}  // namespace
