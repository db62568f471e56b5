/*
 * Takes a request packet apart and runs the operation it names. Control passes through the length
 * prefix, the JSON header, the arguments, the buffer split, the table lookup and the count check,
 * and the first step that fails ends the packet with its refusal. The order therefore decides
 * which refusal a packet with several faults gets.
 */
#include "core/native/handle_packet.hpp"

#include <string>
#include <vector>

#include "core/native/operation.hpp"
#include "core/wire/arg_readers.hpp"
#include "core/wire/buffer_split.hpp"
#include "core/wire/packet_header.hpp"
#include "core/wire/refusal_texts.hpp"

namespace core {
namespace {

Refusal refuse(std::string_view text) { return Refusal{std::string(text)}; }

// Searches the families in the listed order, so the first entry wins if a name occurs twice. The
// pointer stays valid because the tables are static arrays.
const Operation* find_operation(std::string_view name) {
    for (const auto family : {fill_operations(), mask_operations(), curve_operations(), image_operations()}) {
        for (const Operation& operation : family) {
            if (operation.name == name) return &operation;
        }
    }
    return nullptr;
}

}  // namespace

Checked<Bytes> handle_packet(std::span<const std::uint8_t> body) {
    const std::size_t size = body.size();
    if (size < 4 || size > max_packet_bytes) return refuse(texts::invalid_packet_size);

    const std::uint32_t header_length = std::uint32_t{body[0]} | std::uint32_t{body[1]} << 8 |
                                        std::uint32_t{body[2]} << 16 | std::uint32_t{body[3]} << 24;
    // The size test above ensures at least 4 bytes, so size - 4 cannot wrap around. A 10-byte
    // packet can hold a header of at most 6 bytes.
    if (header_length > max_header_bytes || header_length > size - 4) return refuse(texts::invalid_packet_header);

    CORE_TRY(header, wire::parse_core_header(body.subspan(4, header_length)));
    if (!header.is_object || !header.op) return refuse(texts::missing_operation);
    if (!header.has_args_array) return refuse(texts::missing_arguments);
    std::vector<double> args;
    args.reserve(header.args.size());
    for (const auto& element : header.args) {
        CORE_TRY(number, wire::next_number_arg(element));
        args.push_back(number);
    }
    if (!header.has_lengths_array) return refuse(texts::missing_buffer_lengths);
    if (args.size() > max_args || header.lengths.size() > max_buffers) return refuse(texts::too_many_arguments);
    CORE_TRY(buffers, wire::split_buffers(header.lengths, body.subspan(4 + header_length)));

    const Operation* operation = find_operation(*header.op);
    if (!operation) return refuse(texts::unknown_operation);
    // The operations index their arguments and buffers directly, so both counts must match the
    // table entry before run is called.
    if (auto counts = wire::expect_counts(args.size(), buffers.size(), operation->arg_count, operation->buffer_count);
        !counts) {
        return std::move(counts).refusal();
    }
    // The call only borrows args, which lives until run returns; an operation must not keep the
    // span.
    return operation->run({args, buffers});
}

}  // namespace core
