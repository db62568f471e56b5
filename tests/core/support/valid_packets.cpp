/*
 * Supplies small well-formed requests and a check for the wording of the core's refusals. The
 * packets share one 3 × 2 image, one mask and one triangle, so their sizes must stay in step with
 * the width and height arguments. A refusal text is tried against the fixed sentences first, then
 * against the two patterns.
 */
#include "support/valid_packets.hpp"

#include <algorithm>
#include <regex>

#include "common/utf8.hpp"
#include "support/packets.hpp"

namespace test_support {

std::vector<NamedPacket> valid_packets() {
    // Six RGBA pixels: matching and differing colours, one fully transparent and one half
    // transparent, which gives the fill packets both borders and joined areas.
    const core::Bytes pixels_3x2 = {10, 20, 30, 255, 10, 20, 30, 255, 0,   0,  0,  0,
                                    10, 20, 30, 255, 90, 80, 70, 128, 255, 255, 255, 255};
    const core::Bytes mask_3x2 = {1, 0, 1, 1, 1, 0};
    // Three points of two doubles, so 48 bytes.
    const core::Bytes triangle = point_bytes({{0.5, 0.5}, {3.5, 1}, {1, 2.5}});
    return {
        {"paper_size", packet("paper_size", {})},
        {"paper_texture", packet("paper_texture", {})},
        {"blank_rgba", packet("blank_rgba", {3, 2}, {pixels_3x2})},
        {"encode_webp", packet("encode_webp", {3, 2}, {pixels_3x2})},
        {"alpha_bytes", packet("alpha_bytes", {3, 2}, {mask_3x2})},
        {"mask_texture", packet("mask_texture", {4, 3, -1, 1, 3, 2}, {mask_3x2})},
        {"crop_mask", packet("crop_mask", {3, 1, 0, 2, 2}, {mask_3x2})},
        {"intersect_masks", packet("intersect_masks", {1, 0, 2, 2, 0, 0, 3, 2, 1, 0, 2, 2}, {mask_3x2, {}})},
        {"polygon_mask", packet("polygon_mask", {0, 0, 4, 3}, {triangle})},
        {"catmull_rom", packet("catmull_rom", {4}, {triangle})},
        {"bucket_fill", packet("bucket_fill", {3, 2, 0, 1, 200, 100, 50, 255, 12.5, 0, 1, 0, 0, 3, 2},
                               {pixels_3x2, mask_3x2})},
        {"connected_bits", packet("connected_bits", {33, 2, 1, 0}, {{0xff, 0x0f, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}})},
        {"bucket_fill_global", packet("bucket_fill", {3, 2, 1, 0, 1, 2, 3, 4, 0, 1, 0, 0, 0, 0, 0}, {pixels_3x2, {}})},
    };
}

bool is_core_refusal(const std::string& text) {
    // Compared whole, so a sentence with anything added or reworded in the core must be changed
    // here too.
    static const std::vector<std::string> sentences = {
        "Invalid packet size", "Invalid packet header", "Missing operation", "Missing arguments",
        "Arguments must be finite numbers", "Missing buffer lengths", "Too many arguments or buffers",
        "Invalid buffer length", "Truncated buffer", "Unexpected packet data", "Unknown native core operation",
        "Wrong argument or buffer count", "Image exceeds native core limit (64 megapixels)",
        "Mask length does not match dimensions", "Invalid point buffer", "Invalid point coordinate",
        "Pixel length does not match dimensions", "Invalid fill tolerance", "Crop outside source mask",
        "Intersection outside selection bounds", "Curve output too large",
        "Invalid WebP image dimensions or pixel buffer"};
    if (std::find(sentences.begin(), sentences.end(), text) != sentences.end()) return true;
    // The three alternatives cover 0 to 9, 10 to 29, and 30 and 31; 32 does not match.
    static const std::regex argument("Argument ([0-9]|[12][0-9]|3[01]) out of range");
    if (std::regex_match(text, argument)) return true;
    // Lines count from 1, but column 0 is accepted.
    static const std::regex positioned(".+ at line [1-9][0-9]* column [0-9]+", std::regex::extended);
    // The encoding is checked only here, because the texts accepted above are plain ASCII, while
    // this pattern lets arbitrary text stand before the position.
    return common::is_valid_utf8(text) && std::regex_match(text, positioned);
}

}  // namespace test_support
