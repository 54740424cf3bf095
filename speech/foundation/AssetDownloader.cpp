#include "speech/foundation/AssetDownloader.h"

#include "speech/foundation/internal/AtomicFile.h"

namespace brannowick::AssetDownloader {
namespace fs = std::filesystem;

Error::Error(std::string description, long statusCode)
    : std::runtime_error("Unexpected response (status " + std::to_string(statusCode) + ") while downloading " +
                         description),
      description_(std::move(description)),
      statusCode_(statusCode) {}

void writeAtomically(const std::string& bytes, const fs::path& destination) {
  internal::writeFileAtomically(destination, bytes);
}

void replaceByMove(const fs::path& temporary, const fs::path& destination) {
  std::error_code ec;
  if (fs::symlink_status(destination, ec).type() != fs::file_type::not_found) fs::remove(destination);
  fs::rename(temporary, destination, ec);
  if (ec == std::errc::cross_device_link) {
    // The temporary folder may lie on another file system: copy, then remove.
    fs::copy_file(temporary, destination);
    fs::remove(temporary);
  } else if (ec) {
    throw fs::filesystem_error("Could not move the download into place", temporary, destination, ec);
  }
}

fs::path download(const Descriptor& descriptor, const HubSession& session, const AppLogger& logger,
                  std::stop_token stop) {
  std::error_code ec;
  if (descriptor.skipIfExists &&
      fs::symlink_status(descriptor.destinationURL, ec).type() != fs::file_type::not_found)
    return descriptor.destinationURL;
  if (descriptor.destinationURL.has_parent_path()) fs::create_directories(descriptor.destinationURL.parent_path());
  logger.info("Downloading " + descriptor.description + "\u2026");
  HttpRequest request;
  request.url = descriptor.remoteURL;
  if (const auto* mode = std::get_if<FileMode>(&descriptor.transferMode)) {
    FileResult result = session.download(request, stop);
    const long status = result.response.statusCode;
    if (status < 200 || status > 299) {
      fs::remove(result.temporaryFile, ec);  // the session's temporary file is ours to clean up
      throw Error(descriptor.description, status);
    }
    try {
      mode->mover(result.temporaryFile, descriptor.destinationURL);
    } catch (...) {
      fs::remove(result.temporaryFile, ec);
      throw;
    }
  } else {
    const auto& data = std::get<DataMode>(descriptor.transferMode);
    DataResult result = session.data(request, stop);
    const long status = result.response.statusCode;
    if (status < 200 || status > 299) throw Error(descriptor.description, status);
    data.writer(result.body, descriptor.destinationURL);
  }
  logger.info("Cached " + descriptor.description + " at " + descriptor.destinationURL.string());
  return descriptor.destinationURL;
}

std::string fetchData(const std::string& url, const std::string& description, const HubSession& session,
                      const AppLogger& logger, std::stop_token stop) {
  logger.debug("Fetching " + description + " from " + url);
  HttpRequest request;
  request.url = url;
  DataResult result = session.data(request, stop);
  const long status = result.response.statusCode;
  if (status < 200 || status > 299) throw Error(description, status);
  return std::move(result.body);
}

}  // namespace brannowick::AssetDownloader
