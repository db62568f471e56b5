// The native file commands: pick_image_file, read_image_file,
// choose_image_file and write_image_file, answering Base64 in JSON, and
// their fast forms pick_image_file_bytes, read_image_file_bytes and
// write_image_file_bytes, whose bytes travel raw over the "oxa-file"
// scheme under a transfer token. Under tokens too, the page's flat output
// and project layers are made here, on every core:
//   export_image_file_bytes {path, transfer, width, height, quality}
//       the raw read-back encoded in the path's format and written there
//   export_jpeg_file_bytes {path, bands, band_rows, width, height, quality}
//       the same for a JPEG path from the image's 4:2:0 planes in bands of
//       band_rows rows, under the reserved tokens in bands, each band
//       encoded as soon as its bytes are in
//   encode_image_bytes {transfer, width, height, quality, format, background}
//       the same encoded, answered as {mime_type, transfer}
//   deflate_bytes {transfer, keep}
//       one zlib stream of the bytes, answered as {bytes (its length),
//       transfer}; with keep the stream can be taken twice
//   write_project_bytes {path, header, layers}
//       a project from its lead (Base64) and the streams under the tokens
//       in layers, deflated with keep, so the page takes them too
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "app/image_files.hpp"
#include "commands/command_table.hpp"
#include "common/atomic_file.hpp"
#include "files/transfer_stash.hpp"
#include "shell/shell.hpp"

namespace files {

inline constexpr const char* NO_DIALOGS_TEXT = "File dialogs are not available yet.";
inline constexpr const char* LOST_TRANSFER_TEXT = "The image data did not arrive. Try again.";

struct FileCommandServices {
    std::shared_ptr<app::ImageFiles> image_files;
    std::shared_ptr<TransferStash> transfers;
    // The shell's dialogs; nothing before the shell is running.
    std::function<shell::Dialogs*()> dialogs;
    common::TempNameSource temp_names = common::random_temp_name;
};

std::vector<commands::CommandEntry> file_commands(FileCommandServices services);

}  // namespace files
