#include "speech/foundation/AppLogger.h"
#include "speech/foundation/PackageResources.h"
#include "speech/foundation/tests/hub/HubTestSupport.h"

#include <fcntl.h>
#include <unistd.h>

namespace brannowick {
namespace {

// Captures what is written to standard error while it lives.
class StderrCapture {
 public:
  StderrCapture() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    char name[] = "/tmp/brannowick-stderr-XXXXXX";
    file_ = ::mkstemp(name);
    ::unlink(name);
    ::dup2(file_, STDERR_FILENO);
  }
  ~StderrCapture() { restore(); }
  std::string text() {
    restore();
    std::string out;
    ::lseek(file_, 0, SEEK_SET);
    char buffer[4096];
    for (ssize_t n; (n = ::read(file_, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
    return out;
  }

 private:
  void restore() {
    if (saved_ >= 0) {
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
      saved_ = -1;
    }
  }
  int saved_ = -1;
  int file_ = -1;
};

class AppLoggerTest : public testing::HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    AppLogger::setMirrorsToConsole(true);
  }
  void TearDown() override {
    AppLogger::setMirrorsToConsole(false);
    AppLogger::setMinimumLevel(AppLogger::Level::debug);
    AppLogger::setDefaultSubsystem("com.tessermond");
    HubTest::TearDown();
  }
};

TEST_F(AppLoggerTest, LevelsMapToLogTypesAndWarningsAreMirrored) {
  const AppLogger logger("DownloadUtils");
  StderrCapture capture;
  logger.notice("quiet");
  logger.warning("loud %d");
  const std::string console = capture.text();
  const auto entries = log->entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].type, SystemLogType::defaultType);
  EXPECT_EQ(entries[1].type, SystemLogType::error);
  EXPECT_EQ(entries[1].message, "loud %d");
  EXPECT_EQ(entries[1].subsystem, "com.tessermond");
  EXPECT_EQ(console.find("quiet"), std::string::npos);
  EXPECT_NE(console.find("] [WARN] [Brannowick.DownloadUtils] loud %d\n"), std::string::npos) << console;
  EXPECT_EQ(console.front(), '[');
  EXPECT_EQ(console.find('\n'), console.size() - 1);  // one line
}

TEST_F(AppLoggerTest, MinimumLevelAndMirrorSwitch) {
  const AppLogger logger("X");
  AppLogger::setMinimumLevel(AppLogger::Level::error);
  StderrCapture capture;
  logger.warning("dropped");
  logger.error("kept");
  AppLogger::setMirrorsToConsole(false);
  logger.fault("not mirrored");
  const std::string console = capture.text();
  EXPECT_EQ(log->messages(), (std::vector<std::string>{"kept", "not mirrored"}));
  EXPECT_NE(console.find("[ERROR] [Brannowick.X] kept"), std::string::npos);
  EXPECT_EQ(console.find("dropped"), std::string::npos);
  EXPECT_EQ(console.find("not mirrored"), std::string::npos);
}

TEST_F(AppLoggerTest, SubsystemIsFixedWhenTheLoggerIsMade) {
  const AppLogger before("A");
  AppLogger::setDefaultSubsystem("com.example.other");
  const AppLogger after("B");
  const AppLogger tts("com.brannowick.tts", "PocketTtsModelStore");
  EXPECT_EQ(before.subsystem(), "com.tessermond");
  EXPECT_EQ(after.subsystem(), "com.example.other");
  StderrCapture capture;
  tts.fault("f");
  EXPECT_NE(capture.text().find("[FAULT] [Brannowick.PocketTtsModelStore] f"), std::string::npos);
}

TEST(AppLoggerLevel, RawValues) {
  EXPECT_EQ(AppLogger::levelFromRaw(3), AppLogger::Level::warning);
  EXPECT_FALSE(AppLogger::levelFromRaw(6));
  EXPECT_FALSE(AppLogger::levelFromRaw(-1));
  EXPECT_LT(AppLogger::Level::notice, AppLogger::Level::warning);
}

TEST(PackageResources, MissingBundleIsAnErrorNotAStop) {
  const auto candidates = PackageResources::candidateFolders();
  ASSERT_FALSE(candidates.empty());
  for (const auto& c : candidates) ASSERT_FALSE(std::filesystem::exists(c / PackageResources::kBundleName));
  EXPECT_THROW(PackageResources::bundle(), PackageResources::MissingBundleError);
  const auto bundle = candidates.back() / PackageResources::kBundleName;
  std::filesystem::create_directories(bundle);
  EXPECT_EQ(PackageResources::bundle(), bundle);
  std::filesystem::remove_all(bundle);
}

}  // namespace
}  // namespace brannowick
