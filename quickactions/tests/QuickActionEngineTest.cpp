#include "quickactions/QuickActionEngine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "diagnostics/RecordingErrorReportSink.h"
#include "platform/applaunch/FakeAppLauncher.h"
#include "platform/workspace/DesktopWorkspace.h"
#include "platform/workspace/RecordingWorkspace.h"
#include "quickactions/QuickActionStore.h"
#include "quickactions/QuickActionTriggerMatcher.h"
#include "runtime/Sleep.h"
#include "runtime/TestRuntime.h"

namespace zorel {
namespace {

using namespace std::chrono_literals;

TEST(QuickActionEngineWords, ExtractingTheWordsAfterThePhrase) {
  struct Case {
    const char* text;
    const char* phrase;
    bool userDefined;
    const char* want;
  };
  const Case cases[] = {
      {"Search Google for cats", "search google", false, "cats"},
      {"Search Google for cats", "search google", true, "for cats"},
      {"Search Google : what is AI?", "search google", false, "what is AI?"},
      {"Search Google: what is AI?", "search google", false, "what is AI?"},
      {"Google ... cats", "google", false, "cats"},
      {"Google -- for cats", "google", false, "for cats"},
      {"Google, cats", "google", false, "cats"},
      {"  Google\t", "google", false, ""},
      {"FOR the record", "google", false, "FOR the record"},  // no match: the whole trimmed text
      {"google FOR «cats»", "google", false, "cats»"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(QuickActionEngine::extractWords(c.text, c.phrase, c.userDefined), c.want) << c.text;
}

class QuickActionEngineTest : public ::testing::Test {
 protected:
  QuickActionEngineTest()
      : engine_(QuickActionEngine::Services{
            [this] { return actions_; }, &workspace_, &launcher_,
            [this](std::string text, double deadline) { return write(std::move(text), deadline); },
            [this](std::string text) -> runtime::Task<void> {
              events_.push_back("type:" + text);
              co_return;
            },
            [this](const std::string& line) { lines_.push_back(line); }}) {}

  runtime::Task<void> write(std::string text, double deadline) {
    events_.push_back("write:" + text);
    EXPECT_EQ(deadline, 0.25);
    if (writeMode_ == "fail") throw std::runtime_error("clipboard owner went away");
    if (writeMode_ == "hang") co_await runtime::sleepFor(10s);
  }

  void execute(QuickActionAction action, std::string words) {
    auto job = [&]() -> runtime::Task<void> { co_await engine_.execute(action, words); };
    auto h = runtime::spawnOnMain(job);
    rt_.runUntilIdle();
    rt_.advance(1s);
    rt_.advance(10s);  // end any write left hanging past its deadline
    rt_.runUntilIdle();
    h.get();
  }

  runtime::TestRuntime rt_{true};
  std::vector<QuickAction> actions_;
  platform::RecordingWorkspace workspace_;
  platform::FakeAppLauncher launcher_;
  std::vector<std::string> events_, lines_;
  std::string writeMode_ = "ok";
  QuickActionEngine engine_;
};

TEST_F(QuickActionEngineTest, SearchesAndChatsOpenTheirPages) {
  execute(QuickActionAction::webSearch(SearchEngine::google), "");
  execute(QuickActionAction::aiChat(AIService::perplexity), "why is the sky blue");
  EXPECT_EQ(workspace_.urls(), (std::vector<std::string>{"https://www.google.com/search?q=",
                                                         "https://www.perplexity.ai/?q=why%20is%20the%20sky%20blue"}));
  workspace_.setSucceeds(false);
  execute(QuickActionAction::webSearch(SearchEngine::bing), "x");
  execute(QuickActionAction::aiChat(AIService::claude), "x");
  EXPECT_EQ(lines_, (std::vector<std::string>{"❌ Failed to open web search: no application could be started for it",
                                              "❌ Failed to open claude: no application could be started for it"}));
}

TEST_F(QuickActionEngineTest, ApplicationsAreFoundByIdentityBeforeTheyOpen) {
  execute(QuickActionAction::openApp("com.tinyspeck.slackmacgap", "Slack"), "ignored");
  EXPECT_EQ(lines_, std::vector<std::string>{"❌ Could not find app with bundle ID: com.tinyspeck.slackmacgap"});
  EXPECT_TRUE(launcher_.launched().empty());

  launcher_.install("com.tinyspeck.slackmacgap", {"slack.desktop", "Slack"});
  execute(QuickActionAction::openApp("com.tinyspeck.slackmacgap", "Slack"), "ignored");
  EXPECT_EQ(lines_.back(), "✅ Opened Slack");
  launcher_.failLaunchesWith("Exec failed");
  execute(QuickActionAction::openApp("com.tinyspeck.slackmacgap", "Slack"), "ignored");
  EXPECT_EQ(lines_.back(), "❌ Failed to open Slack: Exec failed");
  EXPECT_EQ(launcher_.launched().size(), 1u);
}

TEST_F(QuickActionEngineTest, ClipboardLinksWriteTheWordsFirstAndOpenWhateverTheWriteDid) {
  for (const char* mode : {"ok", "fail", "hang"}) {
    SCOPED_TRACE(mode);
    writeMode_ = mode;
    events_.clear();
    const auto before = workspace_.urls().size();
    execute(QuickActionAction::openURL("notes.example/today"), "  buy milk \n");
    EXPECT_EQ(events_, std::vector<std::string>{"write:buy milk"});
    ASSERT_EQ(workspace_.urls().size(), before + 1);
    EXPECT_EQ(workspace_.urls().back(), "https://notes.example/today");
  }
}

TEST_F(QuickActionEngineTest, LinksWithoutAPlanDoNothingAndFailedOpensAreReported) {
  execute(QuickActionAction::openURL("not a link"), "x");
  EXPECT_TRUE(events_.empty());
  EXPECT_TRUE(workspace_.urls().empty());

  execute(QuickActionAction::openURL("https://tracker.example/new?t={text}"), "a b");
  EXPECT_EQ(workspace_.urls().back(), "https://tracker.example/new?t=a%20b");
  EXPECT_TRUE(events_.empty());  // the words are in the link: nothing written

  auto sink = std::make_shared<RecordingErrorReportSink>();
  ScopedErrorReportSink scope(sink);
  workspace_.setSucceeds(false);
  execute(QuickActionAction::openURL("https://tracker.example/secret-token"), "");
  ASSERT_EQ(sink->captures().size(), 1u);
  EXPECT_EQ(sink->captures()[0].text,
            "[QuickActionExecutor] Failed to open quick action link: no application could be started for it");
}

TEST_F(QuickActionEngineTest, FixedTextIsTypedWhateverWasSaid) {
  execute(QuickActionAction::typeText("Best regards,\nSam"), "whatever I said");
  EXPECT_EQ(events_, std::vector<std::string>{"type:Best regards,\nSam"});
}

TEST_F(QuickActionEngineTest, SettingsPanesOpenThroughTheDesktop) {
  execute(QuickActionAction::openSystemSettings(SystemSettingsPane::wifi), "");
  EXPECT_EQ(workspace_.panes(), std::vector<platform::SettingsPane>{platform::SettingsPane::wifi});
  EXPECT_EQ(lines_.back(), "✅ Opened Wi-Fi settings");
  workspace_.setSucceeds(false);
  execute(QuickActionAction::openSystemSettings(SystemSettingsPane::privacy), "");
  EXPECT_EQ(lines_.back(),
            "❌ Failed to open Privacy & Security settings: the desktop has no settings application for it");
}

TEST_F(QuickActionEngineTest, MatchReadsTheCurrentList) {
  actions_ = QuickActionStore::defaultActions("file:///tmp");
  auto find = [&](std::string text) {
    auto job = [&]() -> runtime::Task<std::optional<QuickAction>> { co_return co_await engine_.match(text); };
    return rt_.run(job);
  };
  EXPECT_EQ(find("search google cats")->name, "Search Google");
  EXPECT_FALSE(find("duck cats"));  // built disabled
  actions_.clear();
  EXPECT_FALSE(find("search google cats"));
}

// A dictation through lead-in stripping, the engine and the real desktop
// workspace, with a stand-in xdg-open that records its arguments.
TEST(QuickActionEngineEndToEnd, SearchReachesXdgOpenAsOneArgument) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("zorel-qa-e2e-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path out = dir / "args";
  std::ofstream(dir / "xdg-open") << "#!/bin/sh\n{ echo \"$#\"; printf '%s\\n' \"$@\"; } > " << out.string()
                                   << ".part && mv " << out.string() << ".part " << out.string() << "\n";
  fs::permissions(dir / "xdg-open", fs::perms::owner_all);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);

  runtime::TestRuntime rt{true};
  platform::DesktopWorkspace workspace;
  platform::FakeAppLauncher launcher;
  QuickActionEngine engine({[] { return QuickActionStore::defaultActions("file:///tmp"); }, &workspace, &launcher,
                            nullptr, nullptr, [](const std::string&) {}});
  const std::string text = QuickActionTriggerMatcher::stripLeadIn("um so search google for cats & dogs");
  auto job = [&]() -> runtime::Task<void> {
    auto action = co_await engine.match(text);
    EXPECT_TRUE(action);
    if (!action) co_return;
    co_await engine.execute(action->action,
                            QuickActionEngine::extractWords(text, action->trigger.prefix, action->isUserDefined));
  };
  rt.run(job);
  rt.runUntilIdle();
  ::setenv("PATH", oldPath.c_str(), 1);

  for (int i = 0; i < 1000 && !fs::exists(out); ++i) std::this_thread::sleep_for(20ms);
  std::stringstream got;
  got << std::ifstream(out).rdbuf();
  fs::remove_all(dir);
  EXPECT_EQ(got.str(), "1\nhttps://www.google.com/search?q=cats%20%26%20dogs\n");
}

}  // namespace
}  // namespace zorel
