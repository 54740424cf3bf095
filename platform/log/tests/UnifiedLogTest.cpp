#include "platform/log/UnifiedLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/log/RecordingLogSink.h"
#include "platform/log/StderrLogSink.h"

namespace zorel::platform {
namespace {

TEST(UnifiedLog, LoggerWritesSubsystemCategoryLevelAndMessageToProcessSink) {
  auto sink = std::make_shared<RecordingLogSink>();
  ScopedProcessLogSink scope(sink);
  const Logger log("com.tolqa.zorel2", "DictationLatency");
  log.notice("trace id=1");
  log.error("bad");
  const auto records = sink->records("com.tolqa.zorel2", "DictationLatency");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].level, LogLevel::Default);
  EXPECT_EQ(records[0].message, "trace id=1");
  EXPECT_EQ(records[1].level, LogLevel::Error);
  EXPECT_TRUE(sink->records("com.tolqa.zorel2", "Other").empty());
}

TEST(UnifiedLog, DisabledLevelsAreNotWrittenAndIsEnabledSaysSo) {
  auto sink = std::make_shared<RecordingLogSink>(LogLevel::Default);
  ScopedProcessLogSink scope(sink);
  const Logger log("s", "c");
  EXPECT_FALSE(log.isEnabled(LogLevel::Info));
  EXPECT_TRUE(log.isEnabled(LogLevel::Error));
  log.debug("d");
  log.info("i");
  log.fault("f");
  ASSERT_EQ(sink->records().size(), 1u);
  EXPECT_EQ(sink->records()[0].message, "f");
}

TEST(UnifiedLog, ScopedSinkRestoresPreviousAndNullRestoresADefault) {
  auto outer = std::make_shared<RecordingLogSink>();
  ScopedProcessLogSink a(outer);
  {
    auto inner = std::make_shared<RecordingLogSink>();
    ScopedProcessLogSink b(inner);
    EXPECT_EQ(processLogSink(), inner);
  }
  EXPECT_EQ(processLogSink(), outer);
  auto previous = setProcessLogSink(nullptr);
  EXPECT_EQ(previous, outer);
  EXPECT_NE(processLogSink(), nullptr);
  setProcessLogSink(outer);
}

TEST(StderrLogSink, WritesOneTaggedLineAndKeepsPercentSignsLiteral) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  StderrLogSink sink(file);
  EXPECT_FALSE(sink.isEnabled(LogLevel::Debug));
  sink.write(LogRecord{"com.vorstane.app", "CoreMLConfig", LogLevel::Info, "100%s done %n"});
  sink.write(LogRecord{"com.vorstane.app", "CoreMLConfig", LogLevel::Debug, "dropped"});
  std::rewind(file);
  char buf[512] = {};
  const size_t n = std::fread(buf, 1, sizeof buf - 1, file);
  std::fclose(file);
  const std::string text(buf, n);
  EXPECT_NE(text.find("[com.vorstane.app:CoreMLConfig] INFO 100%s done %n\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("dropped"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

}  // namespace
}  // namespace zorel::platform
