/*
 * Carries out the page's file calls: showing dialogs, reading, writing, encoding and compressing.
 * file_commands builds the table, binding one shared services object to a plain function for each
 * entry; that function checks its arguments, does the work and answers through the call's Reply.
 * Large data passes through the transfer stash: a command takes the bytes held under a token and
 * puts results back under a new one. The reading and writing helpers all receive the same
 * image_files object, to which choose adds the path picked in the save dialog.
 */
#include "files/file_commands.hpp"

#include <chrono>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "commands/command_catalog.hpp"
#include "common/parallel_deflate.hpp"
#include "files/file_dialog_requests.hpp"
#include "common/base64.hpp"
#include "files/flat_export.hpp"
#include "files/project_write.hpp"
#include "files/image_format.hpp"
#include "files/image_io.hpp"
#include "files/image_paths.hpp"
#include "files/image_records.hpp"

namespace files {
namespace {

using Services = std::shared_ptr<const FileCommandServices>;

// The result refers into the call's own arguments, so it must not outlive call. A missing key or a
// value that is not a string throws instead of giving an empty text.
const std::string& text_arg(const shell::CommandCall& call, const char* key) {
    return call.args.at(key).get_ref<const std::string&>();
}

// Answers a successful read as the record with Base64, or with a token for
// the bytes themselves.
void answer_read(Checked<ImageRead> read, bool as_transfer, const FileCommandServices& services, shell::Reply& reply) {
    if (const Refusal* refusal = refusal_of(read)) return reply.reject(refusal->message);
    ImageRead& image = std::get<ImageRead>(read);
    if (as_transfer) {
        // The size is read before the move, because the record still needs it once the stash has
        // the bytes.
        const std::size_t size = image.bytes.size();
        const std::string token = services.transfers->put(std::move(image.bytes));
        return reply.resolve_json_text(make_image_file_record_with_transfer(image.path, token, size));
    }
    // The span only views image.bytes, so the record has to be built before they are cleared.
    const std::span<const std::uint8_t> bytes(image.bytes);
    std::string record = make_image_file_record(image.path, &bytes);
    image.bytes = {};  // before the text travels on
    reply.resolve_json_text(std::move(record));
}

void pick(const Services& services, const shell::CommandCall& call, shell::Reply reply, bool as_transfer) {
    // An unset function and a null result are treated alike. The lookup is repeated on each call,
    // so a call made once the shell is running can succeed after an earlier one was rejected.
    shell::Dialogs* dialogs = services->dialogs ? services->dialogs() : nullptr;
    if (!dialogs) return reply.reject(NO_DIALOGS_TEXT);
    const auto chosen = dialogs->open_file(open_dialog_request(call.args.at("projects").get<bool>(), call.window_label));
    // Closing the dialog without a choice is not an error; the page gets null and can tell it from
    // a failed read.
    if (!chosen) return reply.resolve(nullptr);
    answer_read(read_image_at(*chosen, *services->image_files), as_transfer, *services, reply);
}

void read(const Services& services, const shell::CommandCall& call, shell::Reply reply, bool as_transfer) {
    answer_read(read_image_at(text_arg(call, "path"), *services->image_files), as_transfer, *services, reply);
}

// Arguments are checked before the dialog appears, and the chosen path is checked again afterwards
// because the user can change the name there. No image data is written here: a successful call
// only inserts the path into image_files and answers a record without bytes.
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
    // With format "png", a chosen "cat.webp" is rejected before it reaches image_files. A name
    // without a known format is rejected too, since an empty optional never equals a string.
    if (image_format_of(path) != format) return reply.reject("Choose a ." + format + " filename.");
    services->image_files->insert(path);
    reply.resolve_json_text(make_image_file_record(path));
}

// The shared ending of the write, export and project commands: a refusal becomes an error with its
// message, and success becomes null.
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
    // The path is checked before the stash is touched, so a refused path leaves the transfer
    // untaken.
    if (auto refusal = check_absolute_path(path)) return reply.reject(refusal->message);
    auto bytes = services->transfers->take(text_arg(call, "transfer"));
    if (!bytes) return reply.reject(LOST_TRANSFER_TEXT);
    answer_write(write_image_bytes(path, *bytes, *services->image_files, services->temp_names), reply);
}

// The read-back under the call's "transfer" with its "width" and
// "height"; a refusal when the bytes are gone or the sides are not 32-bit.
Checked<ReadBack> read_back_of(const Services& services, const shell::CommandCall& call) {
    // The sides are read as 64-bit numbers so that 4294967296 is refused here; cast straight to 32
    // bits it would become 0. This test also comes before take, so a refused size does not use up
    // the transfer.
    const auto width = call.args.at("width").get<std::uint64_t>();
    const auto height = call.args.at("height").get<std::uint64_t>();
    if (width > std::numeric_limits<std::uint32_t>::max() || height > std::numeric_limits<std::uint32_t>::max()) {
        return Refusal{PIXELS_DO_NOT_MATCH_TEXT};
    }
    auto pixels = services->transfers->take(text_arg(call, "transfer"));
    if (!pixels) return Refusal{LOST_TRANSFER_TEXT};
    return ReadBack{std::move(*pixels), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

int jpeg_quality_of(const shell::CommandCall& call) {
    // Casting first could turn a huge value into a valid one: 4294967376 would typically become
    // 80, whereas here it becomes 101.
    const auto quality = call.args.at("quality").get<std::uint64_t>();
    // Out of range stays out of range, for the encoder's own refusal.
    return quality > 100 ? 101 : static_cast<int>(quality);
}

void export_flat(const Services& services, const shell::CommandCall& call, shell::Reply reply) {
    const std::string& path = text_arg(call, "path");
    // The checks run from cheap to costly: the path first, then the sides and the transfer, and
    // only then the encoding, which starts with pixels that are known to have arrived.
    if (auto refusal = check_absolute_path(path)) return reply.reject(refusal->message);
    auto read_back = read_back_of(services, call);
    if (const Refusal* refusal = refusal_of(read_back)) return reply.reject(refusal->message);
    answer_write(export_read_back(path, std::get<ReadBack>(std::move(read_back)), jpeg_quality_of(call),
                                  *services->image_files, services->temp_names),
                 reply);
}

// The tokens of a list argument; nothing when it is not a list of texts.
std::optional<std::vector<std::string>> tokens_of(const nlohmann::json& list) {
    if (!list.is_array()) return std::nullopt;
    std::vector<std::string> tokens;
    for (const nlohmann::json& token : list) {
        // One entry that is not a text fails the whole list. Skipping it would shift the later
        // tokens, and a band number would then point at the wrong band. An empty list gives an
        // empty vector, not nothing.
        if (!token.is_string()) return std::nullopt;
        tokens.push_back(token.get<std::string>());
    }
    return tokens;
}

// How long a band of JPEG planes may take to arrive after the one before.
constexpr std::chrono::seconds BAND_WAIT{30};

// The planes arrive in bands under tokens reserved before this command,
// each encoded as soon as it is complete. Bands not taken are dropped,
// whatever ends the export, so that the page's sends into them stop.
void export_jpeg(const Services& services, const shell::CommandCall& call, shell::Reply reply) {
    const auto bands = tokens_of(call.args.at("bands"));
    if (!bands) return reply.reject("The bands must be a list of transfer tokens.");
    TransferStash& transfers = *services->transfers;
    // Counts the bands already received, which is also the index of the first one still
    // outstanding. With five bands and taken at 2, drop_the_rest abandons bands 2, 3 and 4.
    std::size_t taken = 0;
    const auto drop_the_rest = [&] {
        for (std::size_t band = taken; band < bands->size(); ++band) transfers.abandon((*bands)[band]);
    };
    const std::string& path = text_arg(call, "path");
    if (auto refusal = check_absolute_path(path)) {
        drop_the_rest();
        return reply.reject(refusal->message);
    }
    const auto width = call.args.at("width").get<std::uint64_t>();
    const auto height = call.args.at("height").get<std::uint64_t>();
    const auto band_rows = call.args.at("band_rows").get<std::uint64_t>();
    constexpr std::uint64_t side_limit = std::numeric_limits<std::uint32_t>::max();
    // The band count is the height divided by band_rows, rounded up: 100 rows in bands of 32 need
    // (100 + 31) / 32 = 4 bands, the last holding 4 rows. The order of the tests matters: the
    // limits come first so that the sum cannot overflow, and the test for 0 comes before the
    // division.
    if (width > side_limit || height > side_limit || band_rows > side_limit || band_rows == 0 ||
        bands->size() != (height + band_rows - 1) / band_rows) {
        drop_the_rest();
        return reply.reject(PIXELS_DO_NOT_MATCH_TEXT);
    }
    // The exporter calls this with a band number, and each call sets its own deadline, so a long
    // export has no overall limit. A band that fails to arrive leaves taken unchanged and is
    // abandoned with those after it. Setting taken to band + 1 relies on bands being asked for in
    // ascending order. The captures are references, so the function must not be used after
    // export_jpeg returns.
    const PlaneBandSource take_band = [&](std::uint32_t band) -> Checked<std::vector<std::uint8_t>> {
        auto bytes = transfers.take_when_complete((*bands)[band], std::chrono::steady_clock::now() + BAND_WAIT);
        if (!bytes) return Refusal{LOST_TRANSFER_TEXT};
        taken = band + 1;
        return std::move(*bytes);
    };
    const auto written =
        export_jpeg_plane_bands(path, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                static_cast<std::uint32_t>(band_rows), jpeg_quality_of(call), take_band,
                                *services->image_files, services->temp_names);
    // This runs after success and refusal alike. When every band was taken the loop has nothing to
    // do; otherwise the remaining tokens are abandoned before the page gets its answer.
    drop_the_rest();
    answer_write(written, reply);
}

void encode_flat(const Services& services, const shell::CommandCall& call, shell::Reply reply) {
    // A made-up name such as "image.png" lets the filename rule judge a bare format. An unknown
    // format goes on as an empty text, and reading *format further down relies on encode_read_back
    // having refused it.
    const auto format = image_format_of("image." + text_arg(call, "format"));
    const std::string& background = text_arg(call, "background");
    // Checked before read_back_of, so a wrong background does not use up the transfer.
    if (background != "none" && background != "white") return reply.reject("The background must be none or white.");
    auto read_back = read_back_of(services, call);
    if (const Refusal* refusal = refusal_of(read_back)) return reply.reject(refusal->message);
    auto file = encode_read_back(format.value_or(""), std::get<ReadBack>(std::move(read_back)),
                                 {.jpeg_quality = jpeg_quality_of(call), .over_white = background == "white"});
    if (const Refusal* refusal = refusal_of(file)) return reply.reject(refusal->message);
    static constexpr std::pair<const char*, const char*> MIME_TYPES[] = {
        {"png", "image/png"}, {"jpg", "image/jpeg"}, {"webp", "image/webp"}};
    std::string mime_type;
    for (const auto& [name, type] : MIME_TYPES) {
        if (*format == name) mime_type = type;
    }
    const std::string token = services->transfers->put(std::get<std::vector<std::uint8_t>>(std::move(file)));
    reply.resolve(nlohmann::json{{"mime_type", mime_type}, {"transfer", token}});
}

// One zlib stream of the bytes, made on every core; with "keep" it can be
// taken twice, by the page and by write_project_bytes.
void deflate(const Services& services, const shell::CommandCall& call, shell::Reply reply) {
    auto bytes = services->transfers->take(text_arg(call, "transfer"));
    if (!bytes) return reply.reject(LOST_TRANSFER_TEXT);
    std::vector<std::uint8_t> stream;
    // Only running out of memory is turned into an answer here; another exception would leave the
    // function.
    try {
        stream = common::zlib_compress_parallel(*bytes);
    } catch (const std::bad_alloc&) {
        return reply.reject("There is not enough memory to compress the layer.");
    }
    *bytes = {};
    // Read before the stream is moved into the stash by the reply below.
    const std::size_t length = stream.size();
    const unsigned takes = call.args.at("keep").get<bool>() ? 2 : 1;
    reply.resolve(nlohmann::json{{"bytes", length}, {"transfer", services->transfers->put(std::move(stream), takes)}});
}

// A project from the page's lead (Base64 in "header") and the layer
// streams under the tokens in "layers", deflated with keep, so that the
// page takes them too. The streams are taken first, whatever comes next,
// so none is left behind.
void write_project(const Services& services, const shell::CommandCall& call, shell::Reply reply) {
    const nlohmann::json& layers = call.args.at("layers");
    if (!layers.is_array()) return reply.reject("The layers must be a list of transfer tokens.");
    std::vector<std::vector<std::uint8_t>> streams;
    bool lost = false;
    // The loop carries on after a missing stream, so with the second of three lost the third is
    // still taken out of the stash. Only then is the whole project refused. A token that is not a
    // text counts as lost.
    for (const nlohmann::json& token : layers) {
        auto stream = token.is_string() ? services->transfers->take(token.get_ref<const std::string&>()) : std::nullopt;
        if (!stream) lost = true;
        else streams.push_back(std::move(*stream));
    }
    if (lost) return reply.reject(LOST_TRANSFER_TEXT);
    const std::string& path = text_arg(call, "path");
    if (auto refusal = check_absolute_path(path)) return reply.reject(refusal->message);
    const std::string& header = text_arg(call, "header");
    // The limit is applied to the encoded text, so an oversized header is refused before memory is
    // spent on decoding it.
    if (header.size() > MAX_ENCODED_IMAGE_CHARS) return reply.reject(PROJECT_TOO_LARGE_TEXT);
    std::vector<std::uint8_t> lead;
    if (auto fault = common::decode_base64(header, lead)) return reply.reject(*fault);
    answer_write(write_project_parts(path, lead, streams, *services->image_files, services->temp_names), reply);
}

using Body = void (*)(const Services&, const shell::CommandCall&, shell::Reply);

// The closure holds its own shared_ptr, which keeps the services alive for as long as the command
// entry exists, well after file_commands has returned.
commands::CommandBody body_of(const Services& services, Body body) {
    return [services, body](const shell::CommandCall& call, shell::Reply reply) { body(services, call, std::move(reply)); };
}

}  // namespace

std::vector<commands::CommandEntry> file_commands(FileCommandServices given) {
    const auto services = std::make_shared<const FileCommandServices>(std::move(given));
    using commands::ArgType;
    using commands::Runs;
    // pick and read take one argument more than Body allows, so these lambdas fix it to false for
    // Base64 or true for a token. They must stay without captures, or they would no longer convert
    // to the function pointer that body_of expects.
    const auto pick_base64 = [](const Services& s, const shell::CommandCall& c, shell::Reply r) { pick(s, c, std::move(r), false); };
    const auto pick_bytes = [](const Services& s, const shell::CommandCall& c, shell::Reply r) { pick(s, c, std::move(r), true); };
    const auto read_base64 = [](const Services& s, const shell::CommandCall& c, shell::Reply r) { read(s, c, std::move(r), false); };
    const auto read_bytes = [](const Services& s, const shell::CommandCall& c, shell::Reply r) { read(s, c, std::move(r), true); };
    std::vector<commands::CommandEntry> entries;
    entries.push_back(commands::catalog_entry("pick_image_file", body_of(services, pick_base64)));
    entries.push_back(commands::catalog_entry("read_image_file", body_of(services, read_base64)));
    entries.push_back(commands::catalog_entry("choose_image_file", body_of(services, choose)));
    entries.push_back(commands::catalog_entry("write_image_file", body_of(services, write)));
    // Entries made with this state their arguments and run mode here, while the four above give
    // catalog_entry only a name and a body.
    const auto fast = [](const char* name, std::vector<commands::ArgSpec> args, commands::CommandBody body) {
        return commands::CommandEntry{name, std::move(args), Runs::Asynchronous, std::move(body)};
    };
    entries.push_back(fast("pick_image_file_bytes", {{"projects", ArgType::Bool}}, body_of(services, pick_bytes)));
    entries.push_back(fast("read_image_file_bytes", {{"path", ArgType::String}}, body_of(services, read_bytes)));
    entries.push_back(fast("write_image_file_bytes", {{"path", ArgType::String}, {"transfer", ArgType::String}},
                           body_of(services, write_transfer)));
    // These names are the ones read_back_of and jpeg_quality_of look up, so a change here must be
    // made there too. The export and encode entries each extend their own copy.
    const std::vector<commands::ArgSpec> read_back = {
        {"transfer", ArgType::String}, {"width", ArgType::U64}, {"height", ArgType::U64}, {"quality", ArgType::U64}};
    auto export_args = read_back;
    export_args.push_back({"path", ArgType::String});
    entries.push_back(fast("export_image_file_bytes", export_args, body_of(services, export_flat)));
    // bands is declared as Any, like layers further down, so the command bodies themselves must
    // check that it is a list of texts.
    entries.push_back(fast("export_jpeg_file_bytes",
                           {{"bands", ArgType::Any}, {"band_rows", ArgType::U64}, {"width", ArgType::U64},
                            {"height", ArgType::U64}, {"quality", ArgType::U64}, {"path", ArgType::String}},
                           body_of(services, export_jpeg)));
    auto encode_args = read_back;
    encode_args.push_back({"format", ArgType::String});
    encode_args.push_back({"background", ArgType::String});
    entries.push_back(fast("encode_image_bytes", encode_args, body_of(services, encode_flat)));
    entries.push_back(fast("deflate_bytes", {{"transfer", ArgType::String}, {"keep", ArgType::Bool}}, body_of(services, deflate)));
    entries.push_back(fast("write_project_bytes",
                           {{"path", ArgType::String}, {"header", ArgType::String}, {"layers", ArgType::Any}},
                           body_of(services, write_project)));
    return entries;
}

}  // namespace files
