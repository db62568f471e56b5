/*
 * Carries one clipboard write from stashed pixels through PNG encoding to a task on the main
 * thread, which settles the reply. A step that fails rejects and ends the command there, so the
 * clipboard is touched only once a complete PNG exists. The handler and the queued task share the
 * services, which therefore outlive the call that queued it.
 */
#include "clipboard/clipboard_offer_command.hpp"

#include <exception>
#include <limits>

namespace clipboard {
namespace {

using Services = std::shared_ptr<const ClipboardWriteServices>;

// An empty result stands for bad dimensions as well as a failed encoding, so the caller needs one
// test for both.
std::vector<std::uint8_t> encoded_copy(const Services& services, const shell::CommandCall& call,
                                       const std::vector<std::uint8_t>& pixels) {
    const auto width = call.args.at("width").get<std::uint64_t>();
    const auto height = call.args.at("height").get<std::uint64_t>();
    constexpr std::uint64_t kSideMax = std::numeric_limits<std::uint32_t>::max();
    const std::uint64_t count = pixels.size() / 4;
    // The zero tests must precede the remainder and division. Dividing avoids a product of width
    // and height that could overflow: 24 bytes are 6 pixels, so width 3 needs height 6 / 3 = 2.
    // The side limit makes the casts below lossless.
    if (width == 0 || height == 0 || width > kSideMax || height > kSideMax || pixels.size() % 4 != 0 ||
        count % width != 0 || count / width != height) {
        return {};
    }
    try {
        return services->encode_png(pixels, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    } catch (const std::exception&) {
        return {};
    }
}

// Runs on the blocking-task pool; only taking the clipboard needs the main thread.
void write(const Services& services, const shell::CommandCall& call, shell::Reply reply) {
    auto pixels = services->transfers->take(call.args.at("transfer").get_ref<const std::string&>());
    if (!pixels) return reply.reject(WRITING_UNAVAILABLE_TEXT);
    std::vector<std::uint8_t> png = encoded_copy(services, call, *pixels);
    *pixels = {};
    if (png.empty()) return reply.reject(COULD_NOT_ENCODE_TEXT);
    // A task the main thread never runs drops the reply, which then rejects.
    auto pending = std::make_shared<shell::Reply>(std::move(reply));
    // std::function requires a copyable task; sharing the file lets the task be copied without
    // copying its bytes.
    auto file = std::make_shared<std::vector<std::uint8_t>>(std::move(png));
    services->on_main_thread([services, pending, file] {
        if (!services->offer("image/png", std::move(*file))) return pending->reject(WRITING_UNAVAILABLE_TEXT);
        pending->resolve(nullptr);
    });
}

}  // namespace

commands::CommandEntry write_system_clipboard_image_command(ClipboardWriteServices given) {
    const auto services = std::make_shared<const ClipboardWriteServices>(std::move(given));
    using commands::ArgType;
    return commands::CommandEntry{
        "write_system_clipboard_image",
        {{"transfer", ArgType::String}, {"width", ArgType::U64}, {"height", ArgType::U64}},
        commands::Runs::Asynchronous,
        [services](const shell::CommandCall& call, shell::Reply reply) { write(services, call, std::move(reply)); }};
}

}  // namespace clipboard
