// The core client in the real web view: the page's origin is trusted, every
// byte value survives the transport, a refused packet arrives as an Error
// with the core's text, and the wrappers give the operations' results.
#include <gtest/gtest.h>


#include "native_core/core_endpoint.hpp"
#include "support/read_file.hpp"
#include "window_harness.hpp"

namespace {

TEST(CoreInWebView, ClientAndEndpointWorkTogether) {
    shelltest::Harness harness(test_support::read_file(OXAPAINT_CORE_CHECKS_JS));
    harness.files["/core/client.js"] = test_support::read_file(OXAPAINT_CORE_CLIENT_BUNDLE);
    ASSERT_FALSE(harness.files["/core/client.js"].empty());
    harness.config.schemes.push_back(native_core::core_scheme(shell::page_origin(harness.config.page_scheme)));
    ASSERT_EQ(harness.run(std::chrono::seconds(60)), 0);
    ASSERT_EQ(harness.reports.size(), 1u);
    const nlohmann::json& r = harness.reports[0];
    SCOPED_TRACE(r.dump(2));

    EXPECT_EQ(r["paperSize"], 256);
    EXPECT_EQ(r["everyByteSurvives"], true);
    EXPECT_EQ(r["refusal"]["isError"], true);
    EXPECT_EQ(r["refusal"]["message"], "The native core failed (400): Wrong argument or buffer count");
    EXPECT_EQ(r["blank"], nlohmann::json::parse("[2, 1, 0]"));
    EXPECT_EQ(r["curveThroughThree"], nlohmann::json::parse(R"([{"x":0,"y":0},{"x":10,"y":0},{"x":10,"y":10}])"));
    EXPECT_EQ(r["curveOfTwoPoints"], 17);
    EXPECT_EQ(r["square"], nlohmann::json::parse("[1,1,1,1,0, 1,1,1,1,0, 1,1,1,1,0, 1,1,1,1,0]"));
    EXPECT_TRUE(r["disjointIntersection"].is_null());
    EXPECT_EQ(r["eraseTexture"], nlohmann::json::parse("[0,0,0,0, 0,0,0,255]"));
    EXPECT_EQ(r["fill"], nlohmann::json::parse("[128,1,0,128, 200,0,0,255]"));
    EXPECT_EQ(r["clip"], nlohmann::json::parse(R"({"same":true,"cut":{"x":0,"y":0,"w":2,"h":1,"mask":[8,9]}})"));
    EXPECT_EQ(r["paperTexture"], nlohmann::json::parse(R"({"length":262144,"firstAlpha":255,"lastAlpha":255})"));
    EXPECT_EQ(r["webpHeader"].get<std::string>().substr(0, 4), "RIFF");
    EXPECT_EQ(r["webpHeader"].get<std::string>().substr(8, 8), "WEBPVP8L");
    EXPECT_EQ(r["maskTexture"], 255);
    EXPECT_EQ(r["maskTextureLikeCore"], nlohmann::json::parse("[true, true, true, true, true, true, true, true]"));
    EXPECT_EQ(r["asyncEveryByteSurvives"], true);
    EXPECT_EQ(r["asyncRefusal"]["isError"], true);
    EXPECT_EQ(r["asyncRefusal"]["message"], "The native core failed (400): Wrong argument or buffer count");
    EXPECT_EQ(r["connectedBits"], nlohmann::json::parse("[0,0,0,0, 1,0,0,0, 0,0,0,0, 1,0,0,0]"));
    // Which transport the client uses here; both give the same bytes.
    std::cout << "binary responses on synchronous requests: " << r["binaryResponsesAllowed"] << "\n";
}

}  // namespace
