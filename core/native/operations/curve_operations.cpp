// catmull_rom
#include "core/lib/catmull_rom.hpp"
#include "core/lib/output_buffer.hpp"
#include "core/native/buffer_readers.hpp"
#include "core/native/operation.hpp"
#include "core/wire/refusal_texts.hpp"

namespace core {
namespace {

constexpr std::int64_t max_curve_points = 1'000'000;

// The count is tested before the output is allocated, which caps the result at 16,000,000 bytes:
// 1,000,000 points of two 8-byte doubles.
Checked<Bytes> catmull_rom(const OperationCall& call) {
    CORE_TRY(samples, wire::ranged_arg(call.args, 0, 1, 1'024));
    CORE_TRY(points, point_arg(call.buffers));
    // Counted in 64 bits, since the inputs alone go up to 100,000 points and 1,024 samples.
    const std::int64_t count = catmull_rom_point_count(static_cast<std::int64_t>(points.size()), samples);
    if (count > max_curve_points) return Refusal{std::string(texts::curve_too_large)};

    Bytes out = zeroed_output(static_cast<std::size_t>(count) * 16);
    sample_catmull_rom(points, samples, out);
    return out;
}

// Name, argument count, buffer count, body. The counts are what make argument 0 and buffer 0 valid
// to read above.
constexpr Operation operations[] = {
    {"catmull_rom", 1, 1, catmull_rom},
};

}  // namespace

std::span<const Operation> curve_operations() { return operations; }

}  // namespace core
