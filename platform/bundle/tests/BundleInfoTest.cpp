#include "platform/bundle/BundleInfo.h"

#include <gtest/gtest.h>

using zorel::platform::BundleInfo;

TEST(BundleInfo, MainHasIdentifierAndShortVersion) {
    const auto& main = BundleInfo::main();
    ASSERT_TRUE(main.identifier().has_value());
    EXPECT_EQ(*main.identifier(), "com.tolqa.zorel2");
    auto version = main.infoValue("CFBundleShortVersionString");
    ASSERT_TRUE(version.has_value());
    EXPECT_FALSE(version->empty());
}

TEST(BundleInfo, AbsentKeyIsDistinctFromEmptyValue) {
    const std::optional<std::string> noIdentifier;
    BundleInfo info(noIdentifier, {{"SentryDSN", ""}});
    EXPECT_FALSE(info.identifier().has_value());
    ASSERT_TRUE(info.infoValue("SentryDSN").has_value());
    EXPECT_EQ(*info.infoValue("SentryDSN"), "");
    EXPECT_FALSE(info.infoValue("PostHogAPIKey").has_value());
}
