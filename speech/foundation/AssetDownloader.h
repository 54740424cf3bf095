#pragma once
// Single resources outside the model-repository download (voice packs,
// grapheme-to-phoneme assets, lexicon caches): one plain GET per call, no
// resume, retry or artifact check.
//
// Stateless; calls for different destinations may run at once.

#include "speech/foundation/AppLogger.h"
#include "speech/foundation/HubSession.h"

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <variant>

namespace brannowick::AssetDownloader {

class Error : public std::runtime_error {
 public:
  Error(std::string description, long statusCode);
  const std::string& description() const noexcept { return description_; }
  long statusCode() const noexcept { return statusCode_; }  // -1 without an HTTP response

 private:
  std::string description_;
  long statusCode_;
};

using Writer = std::function<void(const std::string& bytes, const std::filesystem::path& destination)>;
using Mover = std::function<void(const std::filesystem::path& temporary, const std::filesystem::path& destination)>;

struct DataMode { Writer writer; };
struct FileMode { Mover mover; };
using TransferMode = std::variant<DataMode, FileMode>;

struct Descriptor {
  std::string description;  // human-readable name for messages
  std::string remoteURL;
  std::filesystem::path destinationURL;
  bool skipIfExists = false;
  TransferMode transferMode;
};

// Writes to a temporary file beside the destination, then renames it.
void writeAtomically(const std::string& bytes, const std::filesystem::path& destination);
// Removes an existing destination, then moves the temporary file there.
void replaceByMove(const std::filesystem::path& temporary, const std::filesystem::path& destination);

std::filesystem::path download(const Descriptor& descriptor, const HubSession& session,
                               const AppLogger& logger, std::stop_token stop = {});
std::string fetchData(const std::string& url, const std::string& description, const HubSession& session,
                      const AppLogger& logger, std::stop_token stop = {});

}  // namespace brannowick::AssetDownloader
