#include "transcription/HuggingFaceModelDownloader.h"

#include <system_error>

#include "speech/foundation/DomainError.h"
#include "speech/foundation/DownloadConfig.h"
#include "speech/foundation/DownloadError.h"
#include "speech/foundation/HFTreeLister.h"
#include "speech/foundation/ModelHub.h"
#include "speech/foundation/ModelHubFileDownload.h"
#include "transcription/ModelFiles.h"

namespace zorel {

namespace fs = std::filesystem;

HuggingFaceModelDownloader::HuggingFaceModelDownloader(std::string owner, std::string name, std::string revision,
                                                       std::vector<ModelItem> items)
    : repoId_(owner + "/" + name), revision_(std::move(revision)), items_(std::move(items)) {}

bool HuggingFaceModelDownloader::isContainedPath(const std::string& path) {
  if (path.empty() || path.front() == '/') return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view segment(path.data() + start, end - start);
    if (segment.empty() || segment == "." || segment == ".." || segment.find('\\') != std::string_view::npos)
      return false;
    start = end + 1;
  }
  return true;
}

void HuggingFaceModelDownloader::download(const fs::path& destination, const Progress& progress,
                                          std::stop_token stop) {
  for (const auto& item : items_)
    if (!isContainedPath(item.path))
      throw brannowick::DomainError("ModelDL", -7, "Model item path leaves the download folder: " + item.path);

  std::vector<brannowick::RemoteFile> files;
  for (const auto& item : items_) {
    if (!item.isFolder) {
      files.push_back({item.path, -1});
      continue;
    }
    auto listed = brannowick::HFTreeLister::listIncluding(
        repoId_, revision_, item.path, [](const std::string&, bool) { return true; }, brannowick::ModelHub::session(),
        stop);
    for (auto& f : listed)
      if (isContainedPath(f.path) && f.path.rfind(item.path + "/", 0) == 0) files.push_back(std::move(f));
  }

  std::int64_t totalBytes = 0;
  bool sizesKnown = true;
  for (const auto& f : files) {
    if (f.size < 0) sizesKnown = false;
    totalBytes += std::max<std::int64_t>(f.size, 0);
  }
  std::mutex progressMutex;  // the hub may report bytes from its own thread
  double lastReported = -1;
  auto report = [&](double fraction, const std::string& message) {
    if (!progress) return;
    {
      std::lock_guard lock(progressMutex);
      if (fraction < 1 && fraction - lastReported < 0.01) return;
      lastReported = fraction;
    }
    progress(fraction, message);
  };

  std::int64_t bytesDone = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto& file = files[i];
    const fs::path target = destination / fs::path(file.path);
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    const std::string message = "Downloading " + file.path;
    brannowick::ModelHub::FileDownloadOptions options;
    options.stop = stop;
    options.progress = [&](std::int64_t written, std::int64_t) {
      if (sizesKnown && totalBytes > 0)
        report(static_cast<double>(bytesDone + written) / static_cast<double>(totalBytes), message);
    };
    try {
      brannowick::ModelHub::downloadFile(file.path, file.size, repoId_, revision_, target,
                                         brannowick::DownloadConfig::defaults(), options);
    } catch (const brannowick::DownloadError& e) {
      if (e.kind() == brannowick::DownloadError::Kind::stalled)
        throw brannowick::DomainError("ModelDL", -3, "Model download timed out", std::current_exception());
      throw;
    } catch (const brannowick::UrlError& e) {
      if (e.urlCode() == brannowick::UrlError::Code::timedOut)
        throw brannowick::DomainError("ModelDL", -3, "Model download timed out", std::current_exception());
      throw;
    }
    bytesDone += std::max<std::int64_t>(file.size, 0);
    const double fraction = sizesKnown && totalBytes > 0 ? static_cast<double>(bytesDone) / static_cast<double>(totalBytes)
                                                         : static_cast<double>(i + 1) / static_cast<double>(files.size());
    report(fraction, message);
  }

  for (const auto& item : items_)
    if (!modelFolderHasFiles(destination / fs::path(item.path), item.isFolder))
      throw brannowick::DomainError("ModelDL", -6, "Model download completed without all required files");
}

}  // namespace zorel
