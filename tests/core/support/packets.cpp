/*
 * Builds request packets for the core byte by byte and turns points and images to and from plain
 * bytes. packet() composes the JSON header, with the length of each buffer, and hands it to
 * raw_packet(), which frames any header text unchecked, so malformed headers can be built as well.
 * The two point functions are inverses and fix the byte order by shifting, whatever the host's own
 * order.
 */
#include "support/packets.hpp"

#include <bit>
#include <charconv>
#include <cstring>
#include <stdexcept>

namespace test_support {

core::Bytes raw_packet(std::string_view header, const std::vector<core::Bytes>& buffers) {
    core::Bytes out;
    const auto length = static_cast<std::uint32_t>(header.size());
    // Lowest byte first: a header of 300 bytes starts the packet with 44, 1, 0, 0.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(length >> shift));
    out.insert(out.end(), header.begin(), header.end());
    for (const core::Bytes& buffer : buffers) out.insert(out.end(), buffer.begin(), buffer.end());
    return out;
}

core::Bytes packet(std::string_view op, const std::vector<double>& args, const std::vector<core::Bytes>& buffers) {
    std::string header = "{\"op\":\"" + std::string(op) + "\",\"args\":[";
    for (std::size_t i = 0; i < args.size(); ++i) {
        // The shortest round-trip form of a double needs at most 24 characters. The arguments must
        // be finite, since infinity and NaN have no JSON number form.
        char number[32];
        const auto end = std::to_chars(number, number + sizeof number, args[i]).ptr;
        header += (i ? "," : "") + std::string(number, end);
    }
    header += "],\"lengths\":[";
    for (std::size_t i = 0; i < buffers.size(); ++i) header += (i ? "," : "") + std::to_string(buffers[i].size());
    header += "]}";
    return raw_packet(header, buffers);
}

core::Bytes point_bytes(const std::vector<core::Point>& points) {
    core::Bytes out;
    for (const core::Point& point : points) {
        for (const double value : {point.x, point.y}) {
            const auto bits = std::bit_cast<std::uint64_t>(value);
            for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        }
    }
    return out;
}

std::vector<core::Point> points_from_bytes(core::ByteView bytes) {
    std::vector<core::Point> points;
    const auto load = [&](std::size_t offset) {
        std::uint64_t bits = 0;
        // Starts at the highest byte, so that each shift moves it towards the top of the word.
        for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[offset + i];
        return std::bit_cast<double>(bits);
    };
    // A tail shorter than one 16-byte point is ignored.
    for (std::size_t offset = 0; offset + 16 <= bytes.size(); offset += 16) {
        points.push_back({load(offset), load(offset + 8)});
    }
    return points;
}

std::string refusal(const core::Checked<core::Bytes>& answer) { return answer.ok() ? "" : answer.error(); }

core::Bytes image_from_rows(const std::vector<std::string>& rows, std::initializer_list<PaletteEntry> palette,
                            bool bottom_row_first) {
    core::Bytes out;
    const std::size_t height = rows.size();
    for (std::size_t k = 0; k < height; ++k) {
        // Only the order of the rows is reversed; pixels within a row stay left to right.
        const std::string& row = rows[bottom_row_first ? height - 1 - k : k];
        for (char name : row) {
            bool found = false;
            for (const PaletteEntry& entry : palette) {
                if (entry.name == name) {
                    out.insert(out.end(), {entry.r, entry.g, entry.b, entry.a});
                    found = true;
                }
            }
            if (!found) throw std::invalid_argument("pixel name not in palette");
        }
    }
    return out;
}

}  // namespace test_support
