// Writes the fuzz target's seed corpus: small TIFFs of every colour model
// the reader handles, plus hand-laid headers.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tiff_fixtures.hpp"

// Takes the output folder as its one argument and returns 2 otherwise. A second run overwrites the
// seeds of the first, as the names count up from seed-0.tif in a fixed order.
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    using tiff_fixtures::Alpha;
    std::vector<tiff_fixtures::TiffSpec> specs;
    // The loops give 3 x 2 x 2 x 3 x 2 = 72 specs.
    for (std::uint16_t compression : {1, 5, 8}) {
        for (std::uint16_t bits : {8, 16}) {
            for (std::uint16_t colour : {1, 3}) {
                for (Alpha alpha : {Alpha::None, Alpha::Straight, Alpha::Premultiplied}) {
                    for (std::uint16_t orientation : {1, 4}) {
                        tiff_fixtures::TiffSpec spec{5, 3, bits, colour, alpha, orientation, compression, {}};
                        // Sixty values suffice for four samples a pixel; write_tiff ignores the
                        // surplus for narrower pixels. In 8-bit files only the low byte survives:
                        // i = 7 gives 259, stored as 3.
                        for (int i = 0; i < 5 * 3 * 4; ++i) spec.samples.push_back(static_cast<std::uint16_t>(i * 37));
                        specs.push_back(spec);
                    }
                }
            }
        }
    }
    int index = 0;
    const auto save = [&](const std::string& bytes) {
        std::ofstream(folder / ("seed-" + std::to_string(index++) + ".tif"), std::ios::binary) << bytes;
    };
    for (const auto& spec : specs) save(tiff_fixtures::write_tiff(spec));
    save(tiff_fixtures::declared_grey_tiff(4, 4, 16));
    // Declares 10^10 pixels over 16 bytes, whereas the 4 x 4 header above matches its data
    // exactly.
    save(tiff_fixtures::declared_grey_tiff(100000, 100000, 16));
    return 0;
}
