// The "oxa-file" scheme: raw file bytes between the page and the file
// commands, for the page's own origin only.
//   POST /put                    the body is held; answers its token as text
//   POST /reserve/<size>         answers the token of size bytes to come in parts
//   POST /part/<token>/<offset>  the body is part of a reserved entry, at offset
//   POST /take/<token>           answers the bytes held under token, once
//   POST /drop/<token>           lets the bytes under token go (a command
//                                waiting for them gives up)
// Parts of one entry may be sent at the same time: the web view carries
// several requests up at once far faster than one large one.
// Every decision about paths stays with the commands; this only carries bytes.
#pragma once

#include <memory>
#include <string>

#include "files/transfer_stash.hpp"
#include "shell/scheme.hpp"

namespace files {

inline constexpr const char* FILE_TRANSFER_SCHEME = "oxa-file";

shell::SchemeResponse handle_transfer_request(shell::SchemeRequest& request, TransferStash& stash,
                                              std::string_view trusted_origin);

shell::SchemeRegistration file_transfer_scheme(std::shared_ptr<TransferStash> stash, std::string trusted_origin);

}  // namespace files
