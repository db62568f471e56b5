// The JSON-RPC dispatcher and the tools, message in and reply out, with a
// fake page standing in for the editor.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "mcp/dispatcher.hpp"
#include "mcp/json_text.hpp"
#include "support/page_simulator.hpp"
#include "support/test_names.hpp"

using nlohmann::json;
using testing_support::PageCall;

namespace {

// What the fake editor answers, by command.
std::optional<json> editor(const PageCall& call) {
    // Each answer is the envelope a page sends: ok, then value or error, with optional messages
    // and summary. This one has a plain number as its value, which cannot hold further members, so
    // the reply wraps it as {"result":3,"state":{"layer_count":1}}.
    if (call.command == "fill") return json{{"ok", true}, {"value", 3}, {"summary", {{"layer_count", 1}}}};
    // Nothing to report at all: an empty value, no messages and no summary. The tool reply becomes
    // {"ok":true} rather than an empty object.
    if (call.command == "get_state") return json{{"ok", true}, {"value", json::object()}, {"messages", json::array()}};
    // The summary is present but null. Its presence is what counts, so the reply still has a state
    // member, {"state":null}.
    if (call.command == "draw_line") return json{{"ok", true}, {"value", nullptr}, {"summary", nullptr}};
    if (call.command == "draw_stroke") {
        // The value brings its own state member and there is no summary, so "mine" survives. The
        // messages array also holds a number, which is passed on as it is.
        return json{{"ok", true}, {"value", {{"done", 1}, {"state", "mine"}}}, {"messages", {"Note", 2}}};
    }
    // In a failure the text messages are joined behind the error and the number is left out,
    // giving "Bad (a; b)".
    if (call.command == "select") return json{{"ok", false}, {"error", "Bad"}, {"messages", {"a", 3, "b"}}};
    // Only a real boolean true counts as success. The text "yes" is a failure, and without an
    // error text the reply falls back to "Command failed".
    if (call.command == "layer") return json{{"ok", "yes"}, {"value", 1}};
    if (call.command == "open_image") return json{{"ok", true}, {"value", json::object()}, {"summary", {{"layer_count", 2}}}};
    // Both save_image and view_image ask the page for this command. The base64 text decodes to the
    // four bytes 0x89 P N G. Messages and summary are included so that the tests can see
    // save_image pass them on and view_image leave them out.
    if (call.command == "export") {
        return json{{"ok", true},
                    {"value",
                     {{"mime_type", "image/png"},
                      {"base64", "iVBORw=="},
                      {"width", 300},
                      {"height", 200},
                      {"source", {{"x", 0}, {"y", 0}, {"width", 1024}, {"height", 704}}}}},
                    {"messages", {"m"}},
                    {"summary", {{"layer_count", 1}}}};
    }
    return json{{"ok", true}, {"value", {{"echo", call.command}}}};
}

// Counts up within the process; together with the process id it gives each test its own folder.
int test_folders = 0;

// Sends request text through the same steps for the tests built on it: exchange fills in the
// folder, parses the message, hands it to handle_message and turns the reply back into compact
// text. The bridge is already connected to a fake page that answers through editor and records its
// calls, so a test can check both the reply and what reached the page. Each test gets a new
// bridge, which restarts the ids, and an empty folder.
class Dispatcher : public ::testing::Test {
protected:
    void SetUp() override {
        ready = testing_support::make_ready_bridge(editor);
        folder = std::filesystem::temp_directory_path() /
                 ("oxapaint-dispatch-" + std::to_string(::getpid()) + "-" +
                  std::to_string(++test_folders));
        // Process ids are reused, so a folder left by an interrupted run could otherwise bring old
        // files into this test.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The reply as compact text, "" for none. "$DIR" in the request stands
    // for this test's folder.
    std::string exchange(std::string request) {
        // Replaces each occurrence in turn and ends because the folder's path does not contain
        // "$DIR" itself. The path goes into the JSON text unescaped, so it must not hold quotes or
        // backslashes.
        for (std::size_t at; (at = request.find("$DIR")) != std::string::npos;) request.replace(at, 4, folder.string());
        const auto parsed = mcp::parse_message(request);
        EXPECT_TRUE(parsed.ok()) << request;
        // The result is empty when the message gets no reply, which is different from a reply
        // whose result is empty.
        const auto reply = mcp::handle_message(*ready.bridge, parsed.value());
        return reply ? mcp::compact(*reply) : "";
    }

    testing_support::ReadyBridge ready;
    std::filesystem::path folder;
};

// The label becomes part of the test's name and so must be unique within its table. A null reply
// marks a row whose text is only partly fixed; the Replies test checks fragments for it.
struct Exchange {
    const char* label;
    const char* request;
    const char* reply;  // "" for no reply
};

// Replies are compared as exact text, with keys in sorted order. A valid message without an id is
// a notification and gets no reply, but an id of null counts as an id and is answered. Something
// that is not a request gets -32600 with its own id, or null if it has none. A batch collects only
// the replies that exist and gives nothing when there are none. For tools/call the name is checked
// first, then whether the tool exists, then the arguments, so the call to "paint" with arguments 5
// reports the unknown tool.
const Exchange PROTOCOL[] = {
    {"ping without id", R"j({"jsonrpc":"2.0","method":"ping"})j", ""},
    {"ping with id", R"j({"jsonrpc":"2.0","id":7,"method":"ping"})j", R"j({"id":7,"jsonrpc":"2.0","result":{}})j"},
    {"ping with null id", R"j({"id":null,"method":"ping"})j", R"j({"id":null,"jsonrpc":"2.0","result":{}})j"},
    {"string id copied", R"j({"id":"a-1","method":"ping"})j", R"j({"id":"a-1","jsonrpc":"2.0","result":{}})j"},
    {"empty batch", "[]", ""},
    {"batch", R"j([{"id":1,"method":"ping"},{"method":"notifications/initialized"},5])j",
     R"j([{"id":1,"jsonrpc":"2.0","result":{}},{"error":{"code":-32600,"message":"Invalid request"},"id":null,"jsonrpc":"2.0"}])j"},
    {"batch of notifications", R"j([{"method":"ping"},{"method":"x"}])j", ""},
    {"empty object", "{}", R"j({"error":{"code":-32600,"message":"Invalid request"},"id":null,"jsonrpc":"2.0"})j"},
    {"bare string", R"j("ping")j", R"j({"error":{"code":-32600,"message":"Invalid request"},"id":null,"jsonrpc":"2.0"})j"},
    {"only an id", R"j({"id":3})j", R"j({"error":{"code":-32600,"message":"Invalid request"},"id":3,"jsonrpc":"2.0"})j"},
    {"method not text", R"j({"id":3,"method":4})j",
     R"j({"error":{"code":-32600,"message":"Invalid request"},"id":3,"jsonrpc":"2.0"})j"},
    {"a response", R"j({"id":3,"result":{}})j", ""},
    {"an error response", R"j({"id":3,"error":{"code":1}})j", ""},
    {"unknown method", R"j({"id":1,"method":"tools/lists"})j",
     R"j({"error":{"code":-32601,"message":"Method not found: tools/lists"},"id":1,"jsonrpc":"2.0"})j"},
    {"prompts", R"j({"id":1,"method":"prompts/list"})j", R"j({"id":1,"jsonrpc":"2.0","result":{"prompts":[]}})j"},
    {"resources", R"j({"id":1,"method":"resources/list"})j", R"j({"id":1,"jsonrpc":"2.0","result":{"resources":[]}})j"},
    {"tools/call without an id is not run", R"j({"method":"tools/call","params":{"name":"fill"}})j", ""},
    {"call without a name", R"j({"id":1,"method":"tools/call","params":{"arguments":{}}})j",
     R"j({"error":{"code":-32602,"message":"tools/call needs a name"},"id":1,"jsonrpc":"2.0"})j"},
    {"call with null params", R"j({"id":1,"method":"tools/call","params":null})j",
     R"j({"error":{"code":-32602,"message":"tools/call needs a name"},"id":1,"jsonrpc":"2.0"})j"},
    {"unknown tool before bad arguments", R"j({"id":1,"method":"tools/call","params":{"name":"paint","arguments":5}})j",
     R"j({"error":{"code":-32602,"message":"Unknown tool: paint"},"id":1,"jsonrpc":"2.0"})j"},
    {"tool names are case-sensitive", R"j({"id":1,"method":"tools/call","params":{"name":"Fill"}})j",
     R"j({"error":{"code":-32602,"message":"Unknown tool: Fill"},"id":1,"jsonrpc":"2.0"})j"},
    {"arguments not an object", R"j({"id":1,"method":"tools/call","params":{"name":"fill","arguments":5}})j",
     R"j({"error":{"code":-32602,"message":"arguments must be an object"},"id":1,"jsonrpc":"2.0"})j"},
};

// From here on the request itself is valid, so a failure is not a JSON-RPC error but a normal
// result with isError set and the reason as text. A successful forwarded call carries its JSON as
// a string inside the content, hence the doubled escaping. Null or absent arguments are accepted.
// The save_image rows show the order of the checks: a path that is not text is "required", an
// empty one is not absolute, and only then does the file name's extension matter.
const Exchange TOOLS[] = {
    {"forwarded number with summary", R"j({"id":1,"method":"tools/call","params":{"name":"fill","arguments":null}})j",
     R"j({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"{\"result\":3,\"state\":{\"layer_count\":1}}","type":"text"}]}})j"},
    {"empty value gives ok", R"j({"id":1,"method":"tools/call","params":{"name":"get_state"}})j",
     R"j({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"{\"ok\":true}","type":"text"}]}})j"},
    {"null summary is still state", R"j({"id":1,"method":"tools/call","params":{"name":"draw_line"}})j",
     R"j({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"{\"state\":null}","type":"text"}]}})j"},
    {"messages replace a value member", R"j({"id":1,"method":"tools/call","params":{"name":"draw_stroke"}})j",
     R"j({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"{\"done\":1,\"messages\":[\"Note\",2],\"state\":\"mine\"}","type":"text"}]}})j"},
    {"page failure with messages", R"j({"id":1,"method":"tools/call","params":{"name":"select","arguments":{"mode":"all"}}})j",
     R"j({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"Bad (a; b)","type":"text"}],"isError":true}})j"},
    {"ok that is not a boolean", R"j({"id":1,"method":"tools/call","params":{"name":"layer"}})j",
     R"j({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"Command failed","type":"text"}],"isError":true}})j"},
    {"agent_control needs a boolean", R"j({"id":1,"method":"tools/call","params":{"name":"agent_control","arguments":{"enabled":"yes"}}})j",
     R"j({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"enabled must be boolean","type":"text"}],"isError":true}})j"},
    {"open_image needs a source", R"j({"id":1,"method":"tools/call","params":{"name":"open_image","arguments":{"as":"layer"}}})j",
     R"j({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"Give path (absolute) or base64","type":"text"}],"isError":true}})j"},
    {"open_image relative path", R"j({"id":1,"method":"tools/call","params":{"name":"open_image","arguments":{"path":"a.png"}}})j",
     R"j({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"path must be an absolute path (got a.png)","type":"text"}],"isError":true}})j"},
    {"open_image missing file", R"j({"id":1,"method":"tools/call","params":{"name":"open_image","arguments":{"path":"$DIR/none.png"}}})j",
     nullptr},
    {"save_image without path", R"j({"id":1,"method":"tools/call","params":{"name":"save_image","arguments":{"path":5}}})j",
     R"j({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"path is required","type":"text"}],"isError":true}})j"},
    {"save_image empty path", R"j({"id":1,"method":"tools/call","params":{"name":"save_image","arguments":{"path":""}}})j",
     R"j({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"path must be an absolute path (got )","type":"text"}],"isError":true}})j"},
    {"save_image unknown extension", R"j({"id":1,"method":"tools/call","params":{"name":"save_image","arguments":{"path":"$DIR/a.gif"}}})j",
     R"j({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"Use a .png, .jpg or .webp file name, or give format","type":"text"}],"isError":true}})j"},
    {"save_image hidden name has no extension", R"j({"id":1,"method":"tools/call","params":{"name":"save_image","arguments":{"path":"$DIR/.png"}}})j",
     R"j({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"Use a .png, .jpg or .webp file name, or give format","type":"text"}],"isError":true}})j"},
    {"view_image", R"j({"id":1,"method":"tools/call","params":{"name":"view_image","arguments":{"format":"jpeg","max_size":300}}})j",
     R"j({"id":1,"jsonrpc":"2.0","result":{"content":[{"data":"iVBORw==","mimeType":"image/png","type":"image"},{"text":"Showing document area x=0 y=0 1024×704 at 300×200","type":"text"}]}})j"},
};

// Joins the fixture to a table row, so each row runs as its own test with a new bridge and folder
// and cannot disturb the next.
class ProtocolTable : public Dispatcher, public ::testing::WithParamInterface<Exchange> {};

TEST_P(ProtocolTable, Replies) {
    const auto& row = GetParam();
    // Has to come before the comparison at the end, because a std::string must not be compared
    // with a null pointer.
    if (row.reply == nullptr) {
        // Only the start is fixed: the rest is the system's text.
        const auto reply = exchange(row.request);
        EXPECT_NE(reply.find(R"j("text":"Cannot read )j"), std::string::npos) << reply;
        EXPECT_NE(reply.find("none.png: No such file or directory (os error 2)"), std::string::npos) << reply;
        EXPECT_NE(reply.find(R"j("isError":true)j"), std::string::npos) << reply;
        return;
    }
    EXPECT_EQ(exchange(row.request), row.reply) << row.label;
}

// GoogleTest allows only letters, digits and underscores in these names, while the labels contain
// spaces and slashes, so they go through test_name first.
std::string exchange_name(const ::testing::TestParamInfo<Exchange>& info) { return testing_support::test_name(info.param.label); }

// The two tables get different prefixes, so a label may appear in both without a clash.
INSTANTIATE_TEST_SUITE_P(Messages, ProtocolTable, ::testing::ValuesIn(PROTOCOL), exchange_name);
INSTANTIATE_TEST_SUITE_P(ToolCalls, ProtocolTable, ::testing::ValuesIn(TOOLS), exchange_name);

TEST_F(Dispatcher, InitializeNegotiatesTheVersion) {
    // A version the server knows is returned as asked, even an older one. Anything else gets
    // 2025-11-25: a future date, a known date with a trailing space, a number, or params that are
    // null.
    const std::pair<const char*, const char*> cases[] = {
        {R"j({"protocolVersion":"2025-03-26"})j", "2025-03-26"},
        {R"j({"protocolVersion":"2024-11-05"})j", "2024-11-05"},
        {R"j({"protocolVersion":"2099-01-01"})j", "2025-11-25"},
        {R"j({"protocolVersion":"2025-03-26 "})j", "2025-11-25"},
        {R"j({"protocolVersion":20250326})j", "2025-11-25"},
        {R"j(null)j", "2025-11-25"},
    };
    for (const auto& [params, version] : cases) {
        // The params are pasted in as raw JSON, so the last case sends a real null and not the
        // text "null".
        const auto reply = json::parse(exchange(std::string(R"j({"id":1,"method":"initialize","params":)j") + params + "}"));
        EXPECT_EQ(reply["result"]["protocolVersion"], version) << params;
    }
    // Here params is missing altogether, which is handled like the null above.
    const auto reply = json::parse(exchange(R"j({"id":1,"method":"initialize"})j"));
    EXPECT_EQ(reply["result"]["protocolVersion"], "2025-11-25");
    EXPECT_EQ(reply["result"]["capabilities"], json::parse(R"j({"tools":{"listChanged":false}})j"));
    EXPECT_EQ(reply["result"]["serverInfo"], json::parse(R"j({"name":"oxapaint","title":"Oxa Paint","version":"1.0.12"})j"));
    EXPECT_EQ(reply["result"]["instructions"].get<std::string>().size(), 549u);
}

TEST_F(Dispatcher, ForwardedToolsReachThePageUnchanged) {
    // The dispatcher does not check or tidy a forwarded tool's arguments: the fraction, the
    // unknown member and the null inside it must all arrive.
    exchange(R"j({"id":1,"method":"tools/call","params":{"name":"select","arguments":{"mode":"rect","x":1.5,"extra":[null]}}})j");
    exchange(R"j({"id":2,"method":"tools/call","params":{"name":"history","arguments":null}})j");
    const auto calls = ready.page->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].command, "select");
    EXPECT_EQ(calls[0].arguments, json::parse(R"j({"mode":"rect","x":1.5,"extra":[null]})j"));
    EXPECT_EQ(calls[1].command, "history");
    // The page still receives an object when the client sent null, so it never has to handle
    // missing arguments.
    EXPECT_EQ(calls[1].arguments, json::object());
}

TEST_F(Dispatcher, ViewImageDefaultsAndDropsTheExtras) {
    const auto reply = json::parse(exchange(R"j({"id":1,"method":"tools/call","params":{"name":"view_image"}})j"));
    const auto calls = ready.page->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].command, "export");
    // The client gave no arguments, so all three members are defaults added on the way to the
    // page. Comparing the whole object also shows that nothing else is sent.
    EXPECT_EQ(calls[0].arguments, json::parse(R"j({"background":"checker","format":"png","max_size":1024})j"));
    const auto& content = reply["result"]["content"];
    // The image comes first and its caption second; the index used below depends on that.
    ASSERT_EQ(content.size(), 2u);
    // The fake export answers with a summary and messages, yet the caption only describes the area
    // and size shown.
    EXPECT_EQ(content[1]["text"].get<std::string>().find("state"), std::string::npos);
    EXPECT_FALSE(reply["result"].contains("isError"));
}

TEST_F(Dispatcher, SaveImageWritesTheExportedBytes) {
    // The format comes from the extension, whatever its case: "a.PNG" gives png, and both "b.jpg"
    // and "c.Jpeg" give jpeg. An explicit format wins over the extension, so "e.gif" is exported
    // as webp although .gif alone would be refused. A null format marks the row whose value is the
    // number 7.
    const struct {
        const char* arguments;
        const char* file;
        const char* format;
    } cases[] = {
        {R"j({"path":"$DIR/a.PNG"})j", "a.PNG", "png"},
        {R"j({"path":"$DIR/b.jpg","quality":0.5})j", "b.jpg", "jpeg"},
        {R"j({"path":"$DIR/c.Jpeg"})j", "c.Jpeg", "jpeg"},
        {R"j({"path":"$DIR/d.webp"})j", "d.webp", "webp"},
        {R"j({"path":"$DIR/e.gif","format":"webp"})j", "e.gif", "webp"},
        {R"j({"path":"$DIR/f.png","format":7})j", "f.png", nullptr},  // forwarded as given
    };
    for (const auto& row : cases) {
        const auto reply = json::parse(
            exchange(std::string(R"j({"id":1,"method":"tools/call","params":{"name":"save_image","arguments":)j") +
                     row.arguments + "}}"));
        ASSERT_FALSE(reply["result"].contains("isError")) << reply.dump();
        // One page serves all the rows and keeps its earlier calls, so the last one belongs to
        // this row.
        const auto call = ready.page->calls().back();
        EXPECT_EQ(call.command, "export");
        // The path is used on this side, where the file is written; the page is only asked for the
        // encoded image.
        EXPECT_FALSE(call.arguments.contains("path"));
        if (row.format) {
            EXPECT_EQ(call.arguments["format"], row.format) << row.file;
        } else {
            EXPECT_EQ(call.arguments["format"], 7);
        }
        const auto path = folder / row.file;
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being read as a function
        // declaration.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The fake page returns the same picture for each format, so the content shows that its
        // answer was decoded and written unchanged, not that a format was applied.
        EXPECT_EQ(bytes, "\x89PNG") << row.file;
        const auto text = json::parse(reply["result"]["content"][0]["text"].get<std::string>());
        // The image data and the source area are left out of the reply. The bytes member counts
        // the decoded data: eight base64 characters, two of them padding, give 4. The mime type is
        // the one the page reported, so it says png even in the jpeg and webp rows.
        EXPECT_EQ(text, json({{"bytes", 4},
                              {"height", 200},
                              {"messages", {"m"}},
                              {"mime_type", "image/png"},
                              {"saved", path.string()},
                              {"state", {{"layer_count", 1}}},
                              {"width", 300}}));
    }
}

TEST_F(Dispatcher, SaveImageIntoAMissingFolderFails) {
    // Missing parent folders are not created. The export itself succeeds here, and the failure
    // comes from writing the file.
    const auto reply = exchange(R"j({"id":1,"method":"tools/call","params":{"name":"save_image","arguments":{"path":"$DIR/no/x.png"}}})j");
    const std::string expected = "Cannot write " + (folder / "no/x.png").string() + ": No such file or directory (os error 2)";
    EXPECT_NE(reply.find(expected), std::string::npos) << reply;
}

TEST_F(Dispatcher, OpenImageHandsTheFileToThePageAndForgetsIt) {
    {
        // The temporary stream closes at the end of the statement, so the eight bytes are on disk
        // before open_image reads them.
        std::ofstream(folder / "in.png", std::ios::binary) << "PNGBYTES";
    }
    // The first page request of the run takes id 1; the blob takes the next.
    exchange(R"j({"id":1,"method":"tools/call","params":{"name":"get_state"}})j");
    // With both a path and base64 given, the file is read and the base64 member is passed along
    // untouched. The path is replaced by a blob_id, and the name is taken from the file because
    // the client gave none.
    exchange(R"j({"id":2,"method":"tools/call","params":{"name":"open_image","arguments":{"path":"$DIR/in.png","base64":"QQ==","as":"layer"}}})j");
    exchange(R"j({"id":3,"method":"tools/call","params":{"name":"open_image","arguments":{"path":"$DIR/in.png","name":"given.png"}}})j");
    const auto calls = ready.page->calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].id, 1u);
    // Blobs and page calls draw from one counter: get_state took 1, the first file's blob 2 and
    // its page call 3. The second file's blob is therefore 4, as its arguments show below.
    EXPECT_EQ(calls[1].id, 3u);
    EXPECT_EQ(calls[1].arguments, json::parse(R"j({"as":"layer","base64":"QQ==","blob_id":2,"name":"in.png"})j"));
    // A name given by the client is kept instead of the file's own.
    EXPECT_EQ(calls[2].arguments, json::parse(R"j({"blob_id":4,"name":"given.png"})j"));
    // Neither page call took its blob; both were dropped with their call.
    EXPECT_EQ(ready.bridge->stored_blobs(), 0u);
    // An id stops working once its open_image call has ended, even if the page never fetched the
    // bytes.
    EXPECT_TRUE(ready.bridge->take_blob(2).error().starts_with("No pending image 2"));
}

TEST_F(Dispatcher, OpenImageRefusesWhatIsNotARegularFile) {
    const auto fifo = folder / "pipe.png";
    // Fatal, because without the pipe the first case would only test a missing file. Opening a
    // pipe for reading normally blocks until a writer appears, and none does here, so a lost check
    // could show up as a hanging test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // /dev/zero never reaches an end, so reading it whole would not finish. A folder is refused
    // too, but with the system's own wording.
    const std::pair<std::string, std::string> cases[] = {
        {fifo.string(), "Choose a regular file, not a device or a pipe."},
        {"/dev/zero", "Choose a regular file, not a device or a pipe."},
        {folder.string(), "Is a directory (os error 21)"},
    };
    for (const auto& [path, text] : cases) {
        const auto reply = exchange(R"j({"id":1,"method":"tools/call","params":{"name":"open_image","arguments":{"path":")j" +
                                    path + R"j("}}})j");
        EXPECT_NE(reply.find("Cannot read " + path + ": " + text), std::string::npos) << reply;
    }
    // The refusal comes before the page is involved, so it sees no request.
    EXPECT_TRUE(ready.page->calls().empty());
}

TEST_F(Dispatcher, AgentControlWaitsForTheApplication) {
    // The fixture's bridge is already connected, so this test needs one of its own that was never
    // given a page. It also has to call handle_message itself, since exchange uses the fixture's
    // bridge.
    auto bridge = std::make_shared<automation::Bridge>(1, false);
    const auto reply = mcp::handle_message(
        *bridge, json::parse(R"j({"id":1,"method":"tools/call","params":{"name":"agent_control","arguments":{"enabled":true}}})j"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(mcp::compact(*reply),
              R"j({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"App is still starting","type":"text"}],"isError":true}})j");
}

TEST_F(Dispatcher, GuideReturnsTheManual) {
    // The guide takes no notice of arguments it does not know; the extra member neither fails the
    // call nor changes the text.
    const auto reply = json::parse(exchange(R"j({"id":1,"method":"tools/call","params":{"name":"guide","arguments":{"x":1}}})j"));
    const auto& content = reply["result"]["content"];
    ASSERT_EQ(content.size(), 1u);
    // The maintainers' comment that opens the file is not part of the manual.
    EXPECT_TRUE(content[0]["text"].get<std::string>().starts_with("# Oxa Paint agent help"));
    // The manual is answered without the page, unlike the forwarded tools.
    EXPECT_TRUE(ready.page->calls().empty());
}

TEST_F(Dispatcher, ToolsListIsTheCatalogueWithSortedKeys) {
    // The cursor is ignored: the complete list comes back in one reply.
    const auto text = exchange(R"j({"id":1,"method":"tools/list","params":{"cursor":"x"}})j");
    const auto reply = json::parse(text);
    const auto& tools = reply["result"]["tools"];
    // The same number as NAMES has entries in the catalogue test, so a new tool changes both.
    ASSERT_EQ(tools.size(), 28u);
    EXPECT_EQ(tools.back()["name"], "agent_control");
    // The last entry is stored in another key order; on the wire it is sorted.
    const auto last = text.rfind(R"j({"annotations":)j");
    EXPECT_NE(last, std::string::npos);
    EXPECT_LT(last, text.rfind(R"j("name":"agent_control")j"));
}

}  // namespace
