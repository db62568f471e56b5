// libFuzzer over the strict Base64 decoder and decode_checked_image: any
// text must give bytes or a refusal, never a crash, and accepted bytes must
// encode back to the very text (the canonical form is the only one).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/base64.hpp"
#include "files/image_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static constexpr std::string_view formats[] = {"png", "jpg", "webp", "oxap", "exr"};
    const std::string_view format = formats[data[0] % 5];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    std::vector<std::uint8_t> bytes;
    if (!common::decode_base64(text, bytes)) {
        if (common::encode_base64(bytes) != text) std::abort();
    } else if (!bytes.empty()) {
        std::abort();
    }
    const auto checked = files::decode_checked_image(format, text);
    if (!files::refusal_of(checked) && std::get<std::vector<std::uint8_t>>(checked) != bytes) std::abort();
    return 0;
}
