#include "core/lib/polygon_mask.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace core {
namespace {

struct Edge {
    Point a, b;  // in the polygon's own direction
    std::int64_t index;
    std::int64_t first_row, end_row;  // rows whose sample line the edge crosses
};

struct Crossing {
    double x;
    std::int64_t edge;
    int direction;
};

double sample_line(std::int32_t y0, std::int64_t row) { return static_cast<double>(y0 + row) + 0.5; }

// The first row in [0, height] whose sample line is at or below `y`
// (that is, sample y >= y), found from an estimate and then settled with
// the exact comparison the crossing test uses.
std::int64_t first_row_at_or_after(double y, std::int32_t y0, std::int64_t height) {
    const double estimate = std::ceil(y - static_cast<double>(y0) - 0.5);
    std::int64_t row = static_cast<std::int64_t>(std::clamp(estimate, 0.0, static_cast<double>(height)));
    while (row > 0 && sample_line(y0, row - 1) >= y) --row;
    while (row < height && sample_line(y0, row) < y) ++row;
    return row;
}

void fill_span(std::uint8_t* row, double xa, double xb, std::int32_t x0, std::int32_t width) {
    const double first = std::max(std::ceil(xa - x0 - 0.5), 0.0);
    const double end = std::min(std::ceil(xb - x0 - 0.5), static_cast<double>(width));
    if (first < end) {
        const auto begin = static_cast<std::int64_t>(first);
        std::memset(row + begin, 1, static_cast<std::size_t>(static_cast<std::int64_t>(end) - begin));
    }
}

}  // namespace

// An edge crosses the sample line y exactly when min(a.y, b.y) <= y < max(a.y, b.y),
// so each edge is active over one run of rows. Edges enter a row from a
// table sorted by first row and leave when their run ends; the crossings of
// a row are ordered by x and then by edge number, as a stable sort of the
// crossings in edge order would give.
void rasterize_polygon(std::span<const Point> points, std::int32_t x0, std::int32_t y0, std::int32_t width,
                       std::int32_t height, std::span<std::uint8_t> mask) {
    const auto count = static_cast<std::int64_t>(points.size());
    std::vector<Edge> edges;
    edges.reserve(points.size());
    for (std::int64_t k = 0; k < count; ++k) {
        const Point a = points[k];
        const Point b = points[(k + 1) % count];
        if (a.y == b.y) continue;
        const std::int64_t first = first_row_at_or_after(std::min(a.y, b.y), y0, height);
        const std::int64_t end = first_row_at_or_after(std::max(a.y, b.y), y0, height);
        if (first < end) edges.push_back({a, b, k, first, end});
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.first_row < r.first_row; });

    std::vector<const Edge*> active;
    std::vector<Crossing> crossings;
    std::size_t next_edge = 0;
    for (std::int64_t r = 0; r < height; ++r) {
        std::erase_if(active, [r](const Edge* edge) { return edge->end_row <= r; });
        while (next_edge < edges.size() && edges[next_edge].first_row <= r) active.push_back(&edges[next_edge++]);
        if (active.empty()) {
            if (next_edge == edges.size()) break;
            r = edges[next_edge].first_row - 1;
            continue;
        }

        const double scan_y = sample_line(y0, r);
        crossings.clear();
        for (const Edge* edge : active) {
            const Point a = edge->a;
            const Point b = edge->b;
            const double x = a.x + (scan_y - a.y) * (b.x - a.x) / (b.y - a.y);
            crossings.push_back({x, edge->index, b.y > a.y ? 1 : -1});
        }
        std::sort(crossings.begin(), crossings.end(), [](const Crossing& l, const Crossing& r) {
            return l.x < r.x || (l.x == r.x && l.edge < r.edge);
        });

        std::uint8_t* row = mask.data() + r * std::int64_t{width};
        int winding = 0;
        for (std::size_t k = 0; k + 1 < crossings.size(); ++k) {
            winding += crossings[k].direction;
            if (winding != 0) fill_span(row, crossings[k].x, crossings[k + 1].x, x0, width);
        }
    }
}

}  // namespace core
