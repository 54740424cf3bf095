// Model file download from a loopback hub: throughput of a 512 MiB file
// (target >= 200 MB/s), resident memory growth while it streams (target under
// 16 MiB), and a resumed download that fetches only the missing bytes.
#include "speech/foundation/AppLogger.h"
#include "speech/foundation/DownloadConfig.h"
#include "speech/foundation/ModelHubFileDownload.h"
#include "speech/foundation/ModelRegistry.h"
#include "speech/foundation/platform/MemorySystemLog.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace brannowick;

constexpr std::int64_t kFileSize = 512LL * 1024 * 1024;
constexpr std::size_t kBlock = 1 << 16;

// Serves one large file generated on the fly (no body in memory), with ranges.
class BigFileHub {
 public:
  BigFileHub() : pattern_(kBlock, '\0') {
    for (std::size_t i = 0; i < kBlock; ++i) pattern_[i] = static_cast<char>('a' + i % 23);
    server_.Get(R"(.*)", [this](const httplib::Request& req, httplib::Response& res) {
      const_cast<httplib::Request&>(req).ranges.clear();  // ranges are answered below
      std::int64_t from = 0;
      const std::string range = req.get_header_value("Range");
      if (range.rfind("bytes=", 0) == 0 && req.get_header_value("If-Range") == "\"big\"") from = std::stoll(range.substr(6));
      res.set_header("ETag", "\"big\"");
      res.status = from > 0 ? 206 : 200;
      if (from > 0)
        res.set_header("Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(kFileSize - 1) + "/" +
                                            std::to_string(kFileSize));
      res.set_content_provider(static_cast<size_t>(kFileSize - from), "application/octet-stream",
                               [this, from](size_t offset, size_t length, httplib::DataSink& sink) {
                                 const std::int64_t at = from + static_cast<std::int64_t>(offset);
                                 const std::size_t start = static_cast<std::size_t>(at % kBlock);
                                 const std::size_t n = std::min(length, kBlock - start);
                                 sink.write(pattern_.data() + start, n);
                                 served_ += static_cast<std::int64_t>(n);
                                 return true;
                               });
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~BigFileHub() {
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::int64_t takeServed() { return served_.exchange(0); }

 private:
  std::string pattern_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<std::int64_t> served_{0};
};

std::int64_t residentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  return 0;
}

struct Fixture {
  Fixture() {
    AppLogger::setSystemLog(std::make_shared<MemorySystemLog>());
    AppLogger::setMirrorsToConsole(false);
    ModelRegistry::setBaseURL(hub.url());
    folder = fs::temp_directory_path() / ("brannowick-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
  }
  ~Fixture() { fs::remove_all(folder); }
  BigFileHub hub;
  fs::path folder;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

DownloadConfig benchConfig() {
  DownloadConfig config;
  config.timeout = 30;
  return config;
}

void BM_Download512MiB(benchmark::State& state) {
  auto& f = fixture();
  const fs::path destination = f.folder / "big.bin";
  std::int64_t peakGrowth = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(destination);
    f.hub.takeServed();
    const std::int64_t before = residentBytes();
    std::int64_t peak = before;
    int chunks = 0;
    ModelHub::FileDownloadOptions options;
    options.progress = [&](std::int64_t, std::int64_t) {
      if (++chunks % 256 == 0) peak = std::max(peak, residentBytes());
    };
    state.ResumeTiming();
    ModelHub::downloadFile("big.bin", kFileSize, "T/r", "main", destination, benchConfig(), options);
    state.PauseTiming();
    peakGrowth = std::max(peakGrowth, std::max(peak, residentBytes()) - before);
    if (static_cast<std::int64_t>(fs::file_size(destination)) != kFileSize) state.SkipWithError("wrong size");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
  state.counters["rss_growth_MiB"] = static_cast<double>(peakGrowth) / (1024.0 * 1024.0);
}
BENCHMARK(BM_Download512MiB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ResumeSecondHalf(benchmark::State& state) {
  auto& f = fixture();
  const fs::path destination = f.folder / "resumed.bin";
  const fs::path partial = f.folder / "resumed.bin.partial";
  std::int64_t fetched = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(destination);
    ModelHub::downloadFile("big.bin", kFileSize, "T/r", "main", partial, benchConfig());  // a full copy
    fs::resize_file(partial, static_cast<std::uintmax_t>(kFileSize / 2));
    std::ofstream(f.folder / "resumed.bin.partial.etag") << "\"big\"";
    f.hub.takeServed();
    state.ResumeTiming();
    ModelHub::downloadFile("big.bin", kFileSize, "T/r", "main", destination, benchConfig());
    state.PauseTiming();
    fetched = f.hub.takeServed();
    if (fetched != kFileSize / 2) state.SkipWithError("resume fetched more than the missing half");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kFileSize / 2);
  state.counters["fetched_MiB"] = static_cast<double>(fetched) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ResumeSecondHalf)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
