#include "speech/foundation/MLModelConfigurationUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace brannowick;

TEST(MLModelConfigurationUtils, ModelsDirectoryFollowsTheDataFolder) {
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(MLModelConfigurationUtils::defaultModelsDirectory(), std::filesystem::path("/data/home/Brannowick/Models"));
    const auto nested = MLModelConfigurationUtils::defaultModelsDirectory(Repo::parakeetEou160);
    EXPECT_EQ(nested, std::filesystem::path("/data/home/Brannowick/Models") / repoFolderName(Repo::parakeetEou160));
    EXPECT_NE(repoFolderName(Repo::parakeetEou160).find('/'), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("/data/home/Brannowick"));  // composed, not created
    if (saved) ::setenv("XDG_DATA_HOME", saved->c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");

    const auto config = MLModelConfigurationUtils::defaultConfiguration(ml::ComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(config.computeUnits, ml::ComputeUnits::cpuAndNeuralEngine);
    EXPECT_TRUE(config.allowLowPrecisionAccumulationOnGPU);
}
