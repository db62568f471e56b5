// catmull_rom
#include <bit>

#include "core/lib/catmull_rom.hpp"
#include "core/native/buffer_readers.hpp"
#include "core/native/operation.hpp"
#include "core/wire/refusal_texts.hpp"

namespace core {
namespace {

constexpr std::int64_t max_curve_points = 1'000'000;

void store_f64_le(std::uint8_t* out, double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

Checked<Bytes> catmull_rom(const OperationCall& call) {
    CORE_TRY(samples, wire::ranged_arg(call.args, 0, 1, 1'024));
    CORE_TRY(points, point_arg(call.buffers));
    const std::int64_t count = catmull_rom_point_count(static_cast<std::int64_t>(points.size()), samples);
    if (count > max_curve_points) return Refusal{std::string(texts::curve_too_large)};

    std::vector<Point> curve(static_cast<std::size_t>(count));
    sample_catmull_rom(points, samples, curve);
    Bytes out(curve.size() * 16);
    for (std::size_t i = 0; i < curve.size(); ++i) {
        store_f64_le(out.data() + i * 16, curve[i].x);
        store_f64_le(out.data() + i * 16 + 8, curve[i].y);
    }
    return out;
}

constexpr Operation operations[] = {
    {"catmull_rom", 1, 1, catmull_rom},
};

}  // namespace

std::span<const Operation> curve_operations() { return operations; }

}  // namespace core
