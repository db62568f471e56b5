// The exact sentences with which the core refuses a packet. The page shows
// them to the user, so they are part of the core's contract.
#pragma once

#include <string_view>

namespace core::texts {

// These are views of string literals, valid for the whole run. Refusal owns a std::string, so a
// sentence is copied when it is returned.
inline constexpr std::string_view invalid_packet_size = "Invalid packet size";
inline constexpr std::string_view invalid_packet_header = "Invalid packet header";
inline constexpr std::string_view missing_operation = "Missing operation";
inline constexpr std::string_view missing_arguments = "Missing arguments";
inline constexpr std::string_view arguments_not_numbers = "Arguments must be finite numbers";
inline constexpr std::string_view missing_buffer_lengths = "Missing buffer lengths";
inline constexpr std::string_view too_many_arguments = "Too many arguments or buffers";
// split_buffers answers this for a length that is no plain non-negative integer, before it
// compares sizes.
inline constexpr std::string_view invalid_buffer_length = "Invalid buffer length";
// Covers a length beyond 64 bits as well as one larger than the bytes left: lengths 4 and 4 over 6
// bytes fail at the second, which finds only 2.
inline constexpr std::string_view truncated_buffer = "Truncated buffer";
// Bytes remain after the last buffer, as with lengths 2 and 3 over 6 bytes; with no lengths, a
// single byte is enough.
inline constexpr std::string_view unexpected_packet_data = "Unexpected packet data";
inline constexpr std::string_view unknown_operation = "Unknown native core operation";
inline constexpr std::string_view wrong_counts = "Wrong argument or buffer count";
// The limit is written out in the sentence, so the two have to change together.
inline constexpr std::string_view image_too_large = "Image exceeds native core limit (64 megapixels)";
inline constexpr std::string_view mask_length_mismatch = "Mask length does not match dimensions";
inline constexpr std::string_view invalid_point_buffer = "Invalid point buffer";
inline constexpr std::string_view invalid_point_coordinate = "Invalid point coordinate";
inline constexpr std::string_view pixel_length_mismatch = "Pixel length does not match dimensions";
inline constexpr std::string_view invalid_fill_tolerance = "Invalid fill tolerance";
inline constexpr std::string_view crop_outside_source = "Crop outside source mask";
inline constexpr std::string_view intersection_outside = "Intersection outside selection bounds";
inline constexpr std::string_view curve_too_large = "Curve output too large";
inline constexpr std::string_view invalid_webp_image = "Invalid WebP image dimensions or pixel buffer";

}  // namespace core::texts
