#include "clipboard/clipboard_image_command.hpp"

#include <exception>

#include "clipboard/png_image.hpp"
#include "clipboard/tiff_image.hpp"
#include "commands/command_catalog.hpp"

namespace clipboard {
namespace {

std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Decodes and answers; any failure on the way (memory, no entropy for the
// token) answers null too, since the command never fails.
void answer_decoded(std::span<const std::uint8_t> bytes, files::TransferStash& stash, shell::Reply& reply) {
    try {
        reply.resolve_json_text(clipboard_image_reply(decode_clipboard_image(bytes), stash).dump());
    } catch (const std::exception&) {
        reply.resolve(nullptr);
    }
}

// X programs offer PNG; TIFF is asked for only when there is no PNG.
constexpr const char* kPreferredTypes[] = {"image/png", "image/tiff"};

void read_from(std::size_t type_index, std::shared_ptr<const ClipboardReadServices> services,
               std::shared_ptr<shell::Reply> reply) {
    if (type_index == std::size(kPreferredTypes)) {
        reply->resolve(nullptr);
        return;
    }
    services->read(kPreferredTypes[type_index], [type_index, services, reply](std::optional<std::string> bytes) {
        if (!bytes || bytes->empty()) return read_from(type_index + 1, services, reply);
        // The clipboard answers on the main thread; the decoding leaves it.
        services->run_task([services, reply, bytes = std::move(*bytes)] {
            answer_decoded(bytes_of(bytes), *services->transfers, *reply);
        });
    });
}

}  // namespace

std::optional<RgbaImage> decode_clipboard_image(std::span<const std::uint8_t> bytes) {
    return looks_like_png(bytes) ? decode_png(bytes) : decode_tiff(bytes);
}

nlohmann::ordered_json clipboard_image_reply(std::optional<RgbaImage> image, files::TransferStash& stash) {
    if (!image) return nullptr;
    const std::uint64_t pixels = std::uint64_t{image->width} * image->height;
    if (pixels < 1 || pixels > kMaxClipboardPixels || image->rgba.size() != pixels * 4) return nullptr;
    const std::uint32_t width = image->width;
    const std::uint32_t height = image->height;
    const std::string token = stash.put(std::move(image->rgba));
    return {{"width", width}, {"height", height}, {"transfer", token}};
}

commands::CommandEntry read_system_clipboard_image_command(ClipboardReadServices given) {
    auto services = std::make_shared<const ClipboardReadServices>(std::move(given));
    return commands::catalog_entry(
        "read_system_clipboard_image", [services](const shell::CommandCall&, shell::Reply reply) {
            // The reply waits for the clipboard's owner; the main loop goes on
            // meanwhile and the answer comes from the callbacks.
            read_from(0, services, std::make_shared<shell::Reply>(std::move(reply)));
        });
}

commands::CommandEntry decode_clipboard_image_command(std::shared_ptr<files::TransferStash> transfers) {
    return commands::CommandEntry{
        "decode_clipboard_image", {{"transfer", commands::ArgType::String}}, commands::Runs::Asynchronous,
        [transfers](const shell::CommandCall& call, shell::Reply reply) {
            auto bytes = transfers->take(call.args.at("transfer").get_ref<const std::string&>());
            if (!bytes) return reply.resolve(nullptr);
            answer_decoded(*bytes, *transfers, reply);
        }};
}

}  // namespace clipboard
