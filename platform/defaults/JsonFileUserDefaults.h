// User defaults kept as one JSON file per suite under $XDG_CONFIG_HOME/zorel/
// (~/.config/zorel/ when the variable is unset): the standard suite "zorel" is
// "zorel.json", any other suite "<suite name>.json".
//
// Every change is written at once, atomically (a temporary file in the same
// folder, flushed, then renamed over the old one), so a crash or a failed
// write leaves the previous file whole. Before writing, keys another process
// changed in the file since this store last saw it are taken in, so two
// running copies do not undo each other's changes (the last writer of a key
// wins). A file that cannot be parsed (or nests values deeper than 64
// levels) is moved aside to "<file>.corrupt" (never deleted) and the suite
// starts empty; a single entry whose value cannot be read is left out, logged
// with its key but never its value, and the other entries are kept.
//
// File format: one JSON object of key to value. Bool, integer, double, string
// and array map to their JSON forms; data is {"$data": "<base64>"}, a date is
// {"$date": <seconds since 2001-01-01 UTC>}, and a dictionary whose keys could
// be mistaken for these is wrapped as {"$dict": {...}}.
//
// Thread-safe.
#pragma once

#include "platform/defaults/UserDefaults.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

namespace zorel::platform {

class JsonFileUserDefaults final : public UserDefaults {
 public:
  static constexpr std::string_view kStandardSuite = "zorel";

  // The folder of the suites: $XDG_CONFIG_HOME/zorel, else $HOME/.config/zorel.
  static std::filesystem::path defaultFolder();
  // The standard suite in the default folder, created on first use and kept
  // for the process.
  static JsonFileUserDefaults& standard();

  // Opens (reads) the suite's file in the given folder; the folder is created
  // on the first write.
  JsonFileUserDefaults(std::filesystem::path folder, std::string suiteName);
  // A suite in the default folder.
  explicit JsonFileUserDefaults(std::string suiteName);

  std::optional<DefaultsValue> object(std::string_view key) const override;
  std::vector<std::string> keys() const override;
  bool synchronize() override;
  std::optional<std::string> lastPersistenceError() const override;

  const std::filesystem::path& filePath() const { return path_; }

 protected:
  void doSet(std::string_view key, DefaultsValue value) override;
  void doRemove(std::string_view key) override;

 private:
  bool loadLocked();
  void saveLocked();
  // Takes in what another process wrote since this store last read or wrote
  // the file, so that a save does not undo that process's changes.
  void mergeExternalChangesLocked();

  // Identifies the file's content as last seen (inode, size, modification time).
  struct FileStamp {
    unsigned long long inode = 0, size = 0;
    long long mtimeNs = 0;
    bool exists = false;
    bool operator==(const FileStamp&) const = default;
  };
  FileStamp currentStamp() const;

  std::filesystem::path path_;
  mutable std::mutex mutex_;  // guards values_, persistenceError_
  std::map<std::string, DefaultsValue, std::less<>> values_;
  std::optional<std::string> persistenceError_;
  FileStamp lastStamp_;  // guarded by mutex_
};

}  // namespace zorel::platform
