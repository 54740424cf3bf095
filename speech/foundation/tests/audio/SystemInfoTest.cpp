#include "speech/foundation/SystemInfo.h"
#include "speech/foundation/platform/MemorySystemLog.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <thread>
#include <vector>

using namespace brannowick;

TEST(SystemInfo, SummaryFallsBackForMissingChipFacts) {
    HostFacts f;
    f.osName = "Linux";
    f.osVersion = "6.1.0";
    f.architecture = "aarch64";
    f.activeProcessorCount = 6;
    f.processorCount = 8;
    f.physicalMemoryBytes = uint64_t(16) << 30;
    f.cpuBrand = "Brand X";
    f.hardwareModel = "Board Y";
    EXPECT_EQ(SystemInfo::summary(f), "Linux 6.1.0, arch=aarch64, chip=Brand X, cores=6/8, mem=16 GB, rosetta=false");
    f.cpuBrand.reset();
    EXPECT_NE(SystemInfo::summary(f).find("chip=Board Y,"), std::string::npos);
    f.hardwareModel.reset();
    EXPECT_NE(SystemInfo::summary(f).find("chip=UnknownChip,"), std::string::npos);
}

TEST(SystemInfo, RealHostIsNamed) {
    const auto s = SystemInfo::summary();
    EXPECT_EQ(s.rfind("Linux ", 0), 0u) << s;
    struct utsname u {};
    ASSERT_EQ(uname(&u), 0);
    EXPECT_NE(s.find(std::string("arch=") + u.machine + ","), std::string::npos) << s;
    EXPECT_NE(s.find(", rosetta=false"), std::string::npos);
    auto rss = SystemInfo::currentResidentMemoryBytes();
    auto peak = SystemInfo::peakResidentMemoryBytes();
    ASSERT_TRUE(rss && peak);
    EXPECT_GT(*rss, 0u);
    EXPECT_GE(*peak, *rss / 2);
}

TEST(SystemInfo, MemoryFormatting) {
    EXPECT_EQ(SystemInfo::formatMemory(uint64_t(16) << 30), "16 GB");
    EXPECT_EQ(SystemInfo::formatMemory((uint64_t(31) << 29)), "15.5 GB");
    EXPECT_EQ(SystemInfo::formatMemory(512ull << 20), "512 MB");
    EXPECT_EQ(SystemInfo::formatMemory(100), "100 bytes");
}

TEST(SystemInfoReporter, ConcurrentFirstLoadsLogOnce) {
    auto log = std::make_shared<MemorySystemLog>();
    auto previous = AppLogger::systemLog();
    AppLogger::setSystemLog(log);
    SystemInfoReporter reporter;
    AppLogger logger("test.subsystem", "DownloadUtils");
    std::vector<std::thread> threads;
    std::atomic<int> winners{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] { winners += reporter.logOnce(logger, "summary") ? 1 : 0; });
    for (auto& t : threads) t.join();
    AppLogger::setSystemLog(previous);
    EXPECT_EQ(winners.load(), 1);
    EXPECT_TRUE(reporter.didLog());
    int lines = 0;
    for (const auto& e : log->entries()) lines += e.message == "Host environment: summary";
    EXPECT_EQ(lines, 1);
}
