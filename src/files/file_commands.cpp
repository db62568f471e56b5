#include "files/file_commands.hpp"

#include "commands/command_catalog.hpp"
#include "files/file_dialog_requests.hpp"
#include "files/image_format.hpp"
#include "files/image_io.hpp"
#include "files/image_paths.hpp"
#include "files/image_records.hpp"

namespace files {
namespace {

using Services = std::shared_ptr<const FileCommandServices>;

const std::string& text_arg(const shell::CommandCall& call, const char* key) {
    return call.args.at(key).get_ref<const std::string&>();
}

// Answers a successful read as the record with Base64, or with a token for
// the bytes themselves.
void answer_read(Checked<ImageRead> read, bool as_transfer, const FileCommandServices& services, shell::Reply& reply) {
    if (const Refusal* refusal = refusal_of(read)) return reply.reject(refusal->message);
    ImageRead& image = std::get<ImageRead>(read);
    if (as_transfer) {
        const std::size_t size = image.bytes.size();
        const std::string token = services.transfers->put(std::move(image.bytes));
        return reply.resolve_json_text(make_image_file_record_with_transfer(image.path, token, size));
    }
    const std::span<const std::uint8_t> bytes(image.bytes);
    std::string record = make_image_file_record(image.path, &bytes);
    image.bytes = {};  // before the text travels on
    reply.resolve_json_text(std::move(record));
}

void pick(const Services& services, const shell::CommandCall& call, shell::Reply reply, bool as_transfer) {
    shell::Dialogs* dialogs = services->dialogs ? services->dialogs() : nullptr;
    if (!dialogs) return reply.reject(NO_DIALOGS_TEXT);
    const auto chosen = dialogs->open_file(open_dialog_request(call.args.at("projects").get<bool>(), call.window_label));
    if (!chosen) return reply.resolve(nullptr);
    answer_read(read_image_at(*chosen, *services->image_files), as_transfer, *services, reply);
}

void read(const Services& services, const shell::CommandCall& call, shell::Reply reply, bool as_transfer) {
    answer_read(read_image_at(text_arg(call, "path"), *services->image_files), as_transfer, *services, reply);
}

void choose(const Services& services, const shell::CommandCall& call, shell::Reply reply) {
    const std::string& suggested = text_arg(call, "suggestedName");
    const std::string& format = text_arg(call, "format");
    if (suggested.find('\0') != std::string::npos) return reply.reject(NUL_IN_PATH_TEXT);
    auto request = save_dialog_request(format, suggested, call.window_label);
    if (const Refusal* refusal = refusal_of(request)) return reply.reject(refusal->message);
    shell::Dialogs* dialogs = services->dialogs ? services->dialogs() : nullptr;
    if (!dialogs) return reply.reject(NO_DIALOGS_TEXT);
    const auto chosen = dialogs->save_file(std::get<shell::SaveDialogRequest>(request));
    if (!chosen) return reply.resolve(nullptr);
    auto validated = validate_image_path(*chosen);
    if (const Refusal* refusal = refusal_of(validated)) return reply.reject(refusal->message);
    const std::string& path = std::get<std::string>(validated);
    if (image_format_of(path) != format) return reply.reject("Choose a ." + format + " filename.");
    services->image_files->insert(path);
    reply.resolve_json_text(make_image_file_record(path));
}

void answer_write(const Checked<Written>& written, shell::Reply& reply) {
    if (const Refusal* refusal = refusal_of(written)) return reply.reject(refusal->message);
    reply.resolve(nullptr);
}

void write(const Services& services, const shell::CommandCall& call, shell::Reply reply) {
    answer_write(write_image_file(text_arg(call, "path"), text_arg(call, "data"), *services->image_files,
                                  services->temp_names),
                 reply);
}

void write_transfer(const Services& services, const shell::CommandCall& call, shell::Reply reply) {
    const std::string& path = text_arg(call, "path");
    if (auto refusal = check_absolute_path(path)) return reply.reject(refusal->message);
    auto bytes = services->transfers->take(text_arg(call, "transfer"));
    if (!bytes) return reply.reject(LOST_TRANSFER_TEXT);
    answer_write(write_image_bytes(path, *bytes, *services->image_files, services->temp_names), reply);
}

using Body = void (*)(const Services&, const shell::CommandCall&, shell::Reply);

commands::CommandBody body_of(const Services& services, Body body) {
    return [services, body](const shell::CommandCall& call, shell::Reply reply) { body(services, call, std::move(reply)); };
}

}  // namespace

std::vector<commands::CommandEntry> file_commands(FileCommandServices given) {
    const auto services = std::make_shared<const FileCommandServices>(std::move(given));
    using commands::ArgType;
    using commands::Runs;
    const auto pick_base64 = [](const Services& s, const shell::CommandCall& c, shell::Reply r) { pick(s, c, std::move(r), false); };
    const auto pick_bytes = [](const Services& s, const shell::CommandCall& c, shell::Reply r) { pick(s, c, std::move(r), true); };
    const auto read_base64 = [](const Services& s, const shell::CommandCall& c, shell::Reply r) { read(s, c, std::move(r), false); };
    const auto read_bytes = [](const Services& s, const shell::CommandCall& c, shell::Reply r) { read(s, c, std::move(r), true); };
    std::vector<commands::CommandEntry> entries;
    entries.push_back(commands::catalog_entry("pick_image_file", body_of(services, pick_base64)));
    entries.push_back(commands::catalog_entry("read_image_file", body_of(services, read_base64)));
    entries.push_back(commands::catalog_entry("choose_image_file", body_of(services, choose)));
    entries.push_back(commands::catalog_entry("write_image_file", body_of(services, write)));
    const auto fast = [](const char* name, std::vector<commands::ArgSpec> args, commands::CommandBody body) {
        return commands::CommandEntry{name, std::move(args), Runs::Asynchronous, std::move(body)};
    };
    entries.push_back(fast("pick_image_file_bytes", {{"projects", ArgType::Bool}}, body_of(services, pick_bytes)));
    entries.push_back(fast("read_image_file_bytes", {{"path", ArgType::String}}, body_of(services, read_bytes)));
    entries.push_back(fast("write_image_file_bytes", {{"path", ArgType::String}, {"transfer", ArgType::String}},
                           body_of(services, write_transfer)));
    return entries;
}

}  // namespace files
