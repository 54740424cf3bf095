#include "speech/foundation/tests/hub/HubTestSupport.h"

#include <cstdio>
#include <sys/wait.h>

namespace brannowick {
namespace {

namespace fs = std::filesystem;

struct RunResult {
  int status;
  std::string output;
};

// Runs brannowick-tool with arguments (already shell-quoted), standard error joined.
RunResult runTool(const std::string& arguments) {
  const std::string command = std::string("'") + BRANNOWICK_TOOL_PATH + "' " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {-1, ""};
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

using ToolTest = testing::HubTest;

TEST_F(ToolTest, CatalogueCommands) {
  const auto list = runTool("list");
  EXPECT_EQ(list.status, 0);
  EXPECT_NE(list.output.find("parakeetEou160\tTessermond/parakeet-realtime-eou-120m-coreml/160ms\t"
                             "Tessermond/parakeet-realtime-eou-120m-coreml\t160ms\tparakeet-eou-streaming/160ms\tmain\n"),
            std::string::npos);
  EXPECT_EQ(runTool("files parakeetV3 int4").output,
            "Decoder.mlmodelc\nEncoderInt4.mlmodelc\nJointDecisionv3.mlmodelc\nPreprocessor.mlmodelc\n");
  EXPECT_EQ(runTool("files Tessermond/silero-vad-coreml").output, "silero-vad-unified-256ms-v6.2.1.mlmodelc\n");
  const auto unknown = runTool("files nothing");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.output.find("unknown repository 'nothing'"), std::string::npos);
  EXPECT_EQ(runTool("frobnicate").status, 2);
}

TEST_F(ToolTest, UrlFetchAndDownloadAgainstTheHub) {
  hub().addFile("Tessermond/silero-vad-coreml", "silero-vad-unified-256ms-v6.2.1.mlmodelc/coremldata.bin", {"model"});
  hub().addFile("Tessermond/silero-vad-coreml", "config.json", {"{}"});
  EXPECT_EQ(runTool("url vad 'a dir/x.bin'").output,
            hub().url() + "/Tessermond/silero-vad-coreml/resolve/main/a%20dir/x.bin\n");

  const auto download = runTool("download vad --dir '" + temp.string() + "'");
  EXPECT_EQ(download.status, 0) << download.output;
  EXPECT_EQ(testing::readFile(temp / "silero-vad" / "silero-vad-unified-256ms-v6.2.1.mlmodelc" / "coremldata.bin"), "model");

  const fs::path target = temp / "single" / "config.json";
  const auto fetch = runTool("fetch vad config.json --to '" + target.string() + "'");
  EXPECT_EQ(fetch.status, 0) << fetch.output;
  EXPECT_NE(fetch.output.find("downloaded: " + target.string()), std::string::npos);
  EXPECT_EQ(runTool("fetch vad config.json --to '" + target.string() + "'").output, "already present: " + target.string() + "\n");
  EXPECT_EQ(runTool("fetch vad ../x --to '" + target.string() + "'").status, 2);
  const auto missing = runTool("fetch vad none.bin --to '" + (temp / "none.bin").string() + "'");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("Failed to download none.bin"), std::string::npos);

  // A revision may not walk to another repository's files.
  hub().addFile("other/repo", "config.json", {"not yours"});
  const fs::path escaped = temp / "escaped.json";
  for (const std::string command : {"fetch vad config.json --to '" + escaped.string() + "'", std::string("url vad config.json")}) {
    const auto refused = runTool(command + " --revision ../../../other/repo/resolve/main");
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_NE(refused.output.find("Invalid revision \"../../../other/repo/resolve/main\""), std::string::npos) << refused.output;
  }
  EXPECT_FALSE(fs::exists(escaped));
}

}  // namespace
}  // namespace brannowick
