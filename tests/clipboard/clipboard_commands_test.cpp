// The clipboard commands: reading the clipboard's PNG or TIFF image into a
// transfer, decoding a paste event's image, and offering a copy as PNG.
#include <deque>
#include <map>
#include <span>
#include <functional>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clipboard/clipboard_image_command.hpp"
#include "clipboard/clipboard_offer_command.hpp"
#include "clipboard/png_image.hpp"
#include "codecs/png_encoder.hpp"
#include "png_fixtures.hpp"
#include "recording_reply.hpp"
#include "tiff_fixtures.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::Answer;

std::string text_of(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// Tasks handed to a thread, run when the test says so.
struct QueuedTasks {
    std::deque<std::function<void()>> tasks;
    std::function<void(std::function<void()>)> runner() {
        // The returned function points at this object, which must stay in place for as long as a
        // command may hand over tasks.
        return [this](std::function<void()> task) { tasks.push_back(std::move(task)); };
    }
    void run_all() {
        while (!tasks.empty()) {
            // The task leaves the queue before it runs, so it may add further tasks; the loop runs
            // those as well.
            auto task = std::move(tasks.front());
            tasks.pop_front();
            task();
        }
    }
};

// A clipboard whose owner offers some MIME types; requests are answered at once.
struct FakeClipboard {
    std::map<std::string, std::string> offered;
    std::vector<std::string> asked;
    clipboard::ClipboardDataReader reader() {
        return [this](const std::string& type, std::function<void(std::optional<std::string>)> done) {
            // Types that are not offered are recorded too, so the tests can check both which types
            // were requested and in what order.
            asked.push_back(type);
            const auto found = offered.find(type);
            // A type that is not offered gives no value, while one offered with empty content
            // gives an empty string. The TIFF fallback is tested with both.
            done(found == offered.end() ? std::nullopt : std::optional<std::string>(found->second));
        };
    }
};

// Chosen to expose a detour through premultiplied alpha: 200 at alpha 128 becomes 100 and comes
// back as 199, and the colour 7, 9, 3 at alpha 0 would be lost altogether.
const Bytes kPixels = {200, 101, 51, 128, 7, 9, 3, 0};  // 2 x 1, straight

std::string png_of_pixels() {
    return text_of(png_fixtures::write_png({2, 1, png_fixtures::Colour::Rgba, 8, false, {}, {}, {200, 101, 51, 128, 7, 9, 3, 0}}));
}

std::string tiff_of_pixels() {
    return tiff_fixtures::write_tiff({2, 1, 8, 3, tiff_fixtures::Alpha::Straight, 1, 1, {200, 101, 51, 128, 7, 9, 3, 0}});
}

// Runs the read command against the fake clipboard; the answer once every
// queued decoding has run.
struct ReadRun {
    FakeClipboard clipboard;
    QueuedTasks workers;
    std::shared_ptr<files::TransferStash> stash = std::make_shared<files::TransferStash>();
    testing_support::AnswerLog log;
    bool answered_before_decoding = false;

    Answer run() {
        const auto entry = clipboard::read_system_clipboard_image_command({clipboard.reader(), workers.runner(), stash});
        shell::CommandCall call{"read_system_clipboard_image", nlohmann::json::object(), "main"};
        entry.body(call, log.reply("read_system_clipboard_image"));
        // True only if the answer exists while a task still waits, which would mean that the
        // command answered without the decoded result.
        answered_before_decoding = log.answer().has_value() && !workers.tasks.empty();
        workers.run_all();
        // By now the command must have answered, with or without an image, because the answer is
        // read without a check.
        return *log.answer();
    }
};

// The pixels an image answer names, taken from the stash.
Bytes taken_pixels(const Answer& answer, files::TransferStash& stash) {
    const auto value = testing_support::json_of(answer);
    auto bytes = stash.take(value.at("transfer").get<std::string>());
    // An unknown token gives empty bytes, which then fail the comparison with kPixels. A null
    // answer fails earlier, when at() throws.
    return bytes ? *bytes : Bytes{};
}

TEST(ReadSystemClipboardImage, TakesThePngOffThePageThreadAndAnswersATransfer) {
    ReadRun read;
    read.clipboard.offered = {{"image/png", png_of_pixels()}, {"image/tiff", "not wanted"}};
    const Answer answer = read.run();
    // Both types are on offer, so this list shows that a usable PNG keeps the TIFF from being
    // requested at all.
    EXPECT_EQ(read.clipboard.asked, std::vector<std::string>{"image/png"});
    EXPECT_FALSE(read.answered_before_decoding);
    ASSERT_EQ(answer.kind, Answer::Kind::Json);
    // The keys in their documented order, the token in place of Base64 pixels.
    EXPECT_TRUE(std::regex_match(answer.text, std::regex(R"(\{"width":2,"height":1,"transfer":"[0-9a-f]{32}"\})")))
        << answer.text;
    EXPECT_EQ(taken_pixels(answer, *read.stash), kPixels);
}

TEST(ReadSystemClipboardImage, AsksForTiffWhenThereIsNoPng) {
    // Two ways to have no PNG: the type is missing, or it is offered with no bytes.
    for (const std::optional<std::string>& png : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
        ReadRun read;
        read.clipboard.offered = {{"image/tiff", tiff_of_pixels()}};
        if (png) read.clipboard.offered["image/png"] = *png;
        const Answer answer = read.run();
        EXPECT_EQ(read.clipboard.asked, (std::vector<std::string>{"image/png", "image/tiff"}));
        EXPECT_EQ(taken_pixels(answer, *read.stash), kPixels);
    }
}

TEST(ReadSystemClipboardImage, AnswersNullWithoutAUsableImage) {
    // The cut PNG keeps its 8-byte signature and 25-byte header chunk and ends 7 bytes into what
    // follows. 8001 x 8000 is 64,008,000 pixels, just over the limit of 64,000,000, and 100000 x
    // 100000 is a count that does not fit in 32 bits.
    const std::vector<std::pair<const char*, std::map<std::string, std::string>>> cases = {
        {"nothing offered", {}},
        {"text only", {{"text/plain", "hello"}}},
        {"a broken png", {{"image/png", png_of_pixels().substr(0, 40)}}},
        {"a broken tiff", {{"image/tiff", "II*\0 not really"}}},
        {"a png past the pixel limit", {{"image/png", text_of(png_fixtures::declared_rgba_png(8001, 8000, 4096))}}},
        {"a tiff past the pixel limit", {{"image/tiff", tiff_fixtures::declared_grey_tiff(100000, 100000, 4)}}},
    };
    for (const auto& [name, offered] : cases) {
        SCOPED_TRACE(name);
        ReadRun read;
        read.clipboard.offered = offered;
        const Answer answer = read.run();
        EXPECT_EQ(answer.kind, Answer::Kind::Json);
        // An unusable image is an ordinary answer of null and not a rejection, the same as for a
        // clipboard without any image.
        EXPECT_EQ(answer.text, "null");
    }
}

TEST(ClipboardImageReply, KeepsThePixelLimitAndTheByteCount) {
    files::TransferStash stash;
    // The byte count is given apart from the dimensions, so that a case can make the two disagree.
    const auto reply_for = [&](std::uint32_t width, std::uint32_t height, std::size_t bytes) {
        return clipboard::clipboard_image_reply(clipboard::RgbaImage{width, height, Bytes(bytes)}, stash);
    };
    EXPECT_TRUE(reply_for(0, 1, 0).is_null());
    // 2 x 1 pixels need exactly 8 bytes: 7 are too few, and 12, a whole pixel too many, are
    // refused as well.
    EXPECT_TRUE(reply_for(2, 1, 7).is_null());
    EXPECT_TRUE(reply_for(2, 1, 12).is_null());
    EXPECT_TRUE(reply_for(64'000'001, 1, 4).is_null());
    // No image at all, as after a failed decoding, also gives null.
    EXPECT_TRUE(clipboard::clipboard_image_reply(std::nullopt, stash).is_null());
    // 8000 x 8000 is exactly 64,000,000 pixels, so the limit itself is still accepted. The stash
    // must then hold all 256,000,000 bytes.
    const auto at_limit = reply_for(8000, 8000, std::size_t{8000} * 8000 * 4);
    EXPECT_EQ(at_limit.at("width"), 8000);
    EXPECT_EQ(stash.take(at_limit.at("transfer").get<std::string>())->size(), std::size_t{8000} * 8000 * 4);
}

TEST(DecodeClipboardImage, DecodesPngOrTiffBytesFromATransfer) {
    const auto stash = std::make_shared<files::TransferStash>();
    const auto entry = clipboard::decode_clipboard_image_command(stash);
    EXPECT_EQ(entry.runs, commands::Runs::Asynchronous);
    const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
        {"png", png_of_pixels()}, {"tiff", tiff_of_pixels()}, {"neither", "GIF89a"}, {"no such transfer", std::nullopt}};
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        // The made-up token has the same form as a real one, 32 hexadecimal digits, so null here
        // comes from the missing transfer and not from a malformed token.
        const std::string token = file ? stash->put(Bytes(file->begin(), file->end())) : std::string(32, 'f');
        testing_support::AnswerLog log;
        shell::CommandCall call{"decode_clipboard_image", {{"transfer", token}}, "main"};
        entry.body(call, log.reply("decode_clipboard_image"));
        // No task queue is involved: the decoding happens inside body, and the answer must be
        // there when it returns.
        const auto answer = log.answer();
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->kind, Answer::Kind::Json);
        // The names are C strings, so they are wrapped to compare their text and not their
        // addresses.
        if (std::string(name) == "png" || std::string(name) == "tiff") {
            // The answer names a transfer of its own with the decoded pixels, separate from the
            // one that brought the file.
            EXPECT_EQ(taken_pixels(*answer, *stash), kPixels);
        } else {
            EXPECT_EQ(answer->text, "null");
        }
    }
}

// ---------------------------------------------------------------- offering

struct WriteRun {
    std::shared_ptr<files::TransferStash> stash = std::make_shared<files::TransferStash>();
    QueuedTasks main_thread;
    std::vector<std::pair<std::string, Bytes>> offers;
    bool clipboard_taken = true;
    // A test may replace the encoder, but only before run, which passes it to the command.
    std::function<Bytes(std::span<const std::uint8_t>, std::uint32_t, std::uint32_t)> encode =
        [](std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height) {
            return codecs::encode_png(pixels, width, height);
        };
    testing_support::AnswerLog log;
    bool answered_before_main_thread = false;

    Answer run(const nlohmann::json& args) {
        const auto entry = clipboard::write_system_clipboard_image_command(
            {stash, encode,
             [this](const std::string& type, Bytes bytes) {
                 // The offer is recorded even when clipboard_taken makes it fail, so offers lists
                 // attempts and not successes.
                 offers.emplace_back(type, std::move(bytes));
                 return clipboard_taken;
             },
             main_thread.runner()});
        EXPECT_EQ(entry.runs, commands::Runs::Asynchronous);
        shell::CommandCall call{"write_system_clipboard_image", args, "main"};
        entry.body(call, log.reply("write_system_clipboard_image"));
        // True if the command answered while its offer still waited for the main thread, before it
        // could know whether the clipboard was taken.
        answered_before_main_thread = log.answer().has_value() && !main_thread.tasks.empty();
        main_thread.run_all();
        return *log.answer();
    }
    // The size is not checked against the pixels, so a test can declare a wrong one. Each call
    // stores the pixels under a token in this object's own stash.
    nlohmann::json args(std::uint64_t width, std::uint64_t height, const Bytes& pixels) {
        return {{"transfer", stash->put(pixels)}, {"width", width}, {"height", height}};
    }
};

TEST(WriteSystemClipboardImage, OffersThePngOfTheStraightPixelsFromTheMainThread) {
    WriteRun write;
    const Answer answer = write.run(write.args(2, 1, kPixels));
    EXPECT_FALSE(write.answered_before_main_thread);
    EXPECT_EQ(answer.kind, Answer::Kind::Json);
    EXPECT_EQ(answer.text, "null");
    ASSERT_EQ(write.offers.size(), 1u);
    EXPECT_EQ(write.offers[0].first, "image/png");
    // The PNG is decoded before comparing, because the same pixels can be compressed into
    // different bytes.
    const auto offered = clipboard::decode_png(write.offers[0].second);
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->rgba, kPixels);
}

TEST(WriteSystemClipboardImage, RejectsWithTheClipboardTexts) {
    struct Case {
        const char* name;
        // Takes the WriteRun because a token is only good for the stash that issued it.
        std::function<nlohmann::json(WriteRun&)> args;
        std::function<void(WriteRun&)> setup;
        const char* text;
    };
    // A size of 3 x 1 needs 12 bytes where kPixels has 8. At 0 x 0 the empty buffer does match the
    // size, yet it is still rejected. Missing pixels and a refused clipboard share one text;
    // faults in the size or the encoding share the other.
    const std::vector<Case> cases = {
        {"pixels that never arrived",
         [](WriteRun&) { return nlohmann::json{{"transfer", std::string(32, '0')}, {"width", 2}, {"height", 1}}; },
         [](WriteRun&) {}, "Clipboard writing unavailable"},
        {"a byte count that is not the size", [](WriteRun& w) { return w.args(3, 1, kPixels); }, [](WriteRun&) {},
         "Could not encode clipboard image"},
        {"no pixels", [](WriteRun& w) { return w.args(0, 0, {}); }, [](WriteRun&) {}, "Could not encode clipboard image"},
        {"a failing encoder", [](WriteRun& w) { return w.args(2, 1, kPixels); },
         [](WriteRun& w) {
             w.encode = [](std::span<const std::uint8_t>, std::uint32_t, std::uint32_t) -> Bytes {
                 // The exception has to come out as a rejection and must not escape from the
                 // command's body.
                 throw std::bad_alloc();
             };
         },
         "Could not encode clipboard image"},
        {"a clipboard that cannot be taken", [](WriteRun& w) { return w.args(2, 1, kPixels); },
         [](WriteRun& w) { w.clipboard_taken = false; }, "Clipboard writing unavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRun write;
        // Setup goes first because run hands over the encoder as it stands at that moment.
        c.setup(write);
        const Answer answer = write.run(c.args(write));
        EXPECT_EQ(answer.kind, Answer::Kind::Rejected);
        EXPECT_EQ(answer.text, c.text);
    }
}

}  // namespace
