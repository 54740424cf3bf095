// The text of a settings file: one JSON object of key to value (see
// JsonFileUserDefaults.h for the format).
//
// Decoding treats the file as outside input. A file that is not JSON, whose
// top level is not an object, or that nests deeper than kMaxDepth is
// unreadable as a whole (DefaultsFileError). A single entry whose value the
// format does not allow (a number beyond the range of a double, text that is
// not UTF-8, a malformed {"$data": ...}) is dropped on its own and the other
// entries are kept; the reason given for a dropped entry never quotes its
// value, which may be private.
//
// Thread-safety: pure functions.
#pragma once

#include "platform/defaults/DefaultsValue.h"

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zorel::platform {

class DefaultsFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct DecodedDefaults {
  std::map<std::string, DefaultsValue, std::less<>> values;
  struct Dropped {
    std::string key;     // printable: control bytes and invalid UTF-8 escaped
    std::string reason;  // never holds the value
  };
  std::vector<Dropped> dropped;
};

// Real settings nest a few levels; the limit keeps a hostile file from
// exhausting the stack of the recursive decoders.
inline constexpr int kMaxDefaultsDepth = 64;

// Throws DefaultsFileError when the file is unreadable as a whole.
DecodedDefaults decodeDefaultsFile(std::string_view text);

// The file text for the given values (pretty-printed, ending in a newline).
std::string encodeDefaultsFile(const std::map<std::string, DefaultsValue, std::less<>>& values);

}  // namespace zorel::platform
