/*
 * Fills in the requests for the shell's dialogs without showing any. The open request varies only
 * with the projects flag; the save request is picked by format and can end in a refusal instead.
 */
#include "files/file_dialog_requests.hpp"

#include "files/image_format.hpp"

namespace files {

shell::OpenDialogRequest open_dialog_request(bool projects, const std::string& window_label) {
    shell::OpenDialogRequest request;
    request.window_label = window_label;
    request.title = "Open image";
    if (projects) {
        request.filters = {{"Projects and images", {"oxap", "png", "jpg", "jpeg", "webp", "exr"}}};
    } else {
        request.filters = {{"Images", {"png", "jpg", "jpeg", "webp", "exr"}}};
    }
    return request;
}

Checked<shell::SaveDialogRequest> save_dialog_request(std::string_view format, std::string_view suggested_name,
                                                      const std::string& window_label) {
    shell::SaveDialogRequest request;
    request.window_label = window_label;
    if (format == "png") {
        request.title = "Export PNG";
        request.filters = {{"PNG image", {"png"}}};
    } else if (format == "jpg") {
        request.title = "Export JPEG";
        // Both extensions are offered, but the format itself must be "jpg"; "jpeg" falls through
        // to the refusal below.
        request.filters = {{"JPEG image", {"jpg", "jpeg"}}};
    } else if (format == "webp") {
        request.title = "Export WebP";
        request.filters = {{"WebP image", {"webp"}}};
    } else if (format == "oxap") {
        request.title = "Save As";
        request.filters = {{"Oxa Paint project", {"oxap"}}};
    } else {
        return Refusal{NOT_WRITABLE_FORMAT_TEXT};
    }
    // An unusable name does not refuse the request: value_or leaves the field empty. A suggestion
    // of "art/cat.png" becomes "cat.png".
    request.suggested_name = std::string(file_name_of(suggested_name).value_or(""));
    return request;
}

}  // namespace files
