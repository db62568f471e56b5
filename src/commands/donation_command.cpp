/*
 * Checks a donation address and opens it in the browser. The command body parses the text, passes
 * the serialised result to open_in_browser and leaves the reply to the callback, which resolves
 * with null or rejects with the error text.
 */
#include "commands/donation_command.hpp"

#include <algorithm>
#include <memory>

#include "commands/command_catalog.hpp"
#include "commands/url_opener.hpp"

namespace commands {

std::optional<HttpsUrl> donation_address(std::string_view text) {
    if (text.size() > 2048) return std::nullopt;
    const bool printable = std::all_of(text.begin(), text.end(), [](char c) {
        // Without the cast, a signed char above 0x7F would compare as negative. Such bytes pass
        // here, but parse_https_url refuses them.
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x21 && byte != 0x7F;
    });
    if (!printable) return std::nullopt;
    // The parser accepts only https addresses with a host and no user
    // information.
    return parse_https_url(text);
}

CommandEntry open_donation_url_command(ChildLauncher launch) {
    return catalog_entry("open_donation_url", [launch = std::move(launch)](const shell::CommandCall& call,
                                                                            shell::Reply reply) {
        // at() and get_ref() rely on the table having checked that url is present and a string.
        const auto address = donation_address(call.args.at("url").get_ref<const std::string&>());
        if (!address) {
            reply.reject("Invalid donation address");
            return;
        }
        // Shared ownership keeps the reply alive until the callback runs and lets copies of the
        // callback refer to the same one.
        auto pending = std::make_shared<shell::Reply>(std::move(reply));
        open_in_browser(launch, address->serialize(), call.name, [pending](std::optional<std::string> error) {
            if (error) {
                pending->reject(std::move(*error));
            } else {
                pending->resolve(nullptr);
            }
        });
    });
}

}  // namespace commands
