// A seeded, bounded mutation loop over valid packets: whatever the bytes,
// the core answers with result bytes or one of its own refusals.
#include <gtest/gtest.h>

#include <random>

#include "core/native/handle_packet.hpp"
#include "support/packets.hpp"
#include "support/valid_packets.hpp"

namespace {

using core::Bytes;

// Mutations that keep most of the packet's structure, so the later checks
// and the kernels are reached, not only the first size test.
void mutate(Bytes& body, std::mt19937_64& random) {
    std::uniform_int_distribution<int> pick(0, 6);
    const auto position = [&] { return std::uniform_int_distribution<std::size_t>(0, body.size() - 1)(random); };
    const auto byte = [&] { return static_cast<std::uint8_t>(random()); };
    const std::uint8_t interesting[] = {'0', '1', '9', '-', '.', 'e', '[', ']', '{', '}', '"', ',', ' ', 0, 0xff};
    switch (pick(random)) {
        case 0:
            body[position()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
            break;
        case 1:
            body[position()] = byte();
            break;
        case 2:
            body[position()] = interesting[random() % sizeof interesting];
            break;
        case 3:
            body.insert(body.begin() + static_cast<std::ptrdiff_t>(position()), interesting[random() % sizeof interesting]);
            break;
        case 4:
            if (body.size() > 1) body.erase(body.begin() + static_cast<std::ptrdiff_t>(position()));
            break;
        case 5:
            body.resize(position() + 1);
            break;
        default:
            body.insert(body.end(), random() % 64, byte());
            break;
    }
}

TEST(MutationLoop, EveryAnswerIsBytesOrACoreRefusal) {
    std::mt19937_64 random(20240611);
    const auto seeds = test_support::valid_packets();
    for (const auto& seed : seeds) {
        const auto answer = core::handle_packet(seed.body);
        ASSERT_TRUE(answer.ok()) << seed.name << ": " << answer.error();
    }
    int refused = 0;
    int answered = 0;
    constexpr int rounds = 20'000;
    for (int round = 0; round < rounds; ++round) {
        Bytes body = seeds[round % seeds.size()].body;
        const int mutations = 1 + static_cast<int>(random() % 4);
        for (int m = 0; m < mutations; ++m) mutate(body, random);
        const auto answer = core::handle_packet(body);
        if (answer.ok()) {
            ++answered;
        } else {
            ++refused;
            ASSERT_TRUE(test_support::is_core_refusal(answer.error()))
                << "round " << round << " answered an unknown text: " << answer.error();
        }
    }
    // Both outcomes must occur, or the mutations are not reaching the kernels.
    EXPECT_GT(answered, rounds / 50);
    EXPECT_GT(refused, rounds / 50);
}

}  // namespace
