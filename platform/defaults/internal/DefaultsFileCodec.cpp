#include "platform/defaults/internal/DefaultsFileCodec.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdint>
#include <optional>

namespace zorel::platform {
namespace {

using nlohmann::json;

constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64Encode(const DefaultsData& data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < data.size(); i += 3) {
    std::uint32_t n = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out += kB64[(n >> 18) & 63];
    out += kB64[(n >> 12) & 63];
    out += kB64[(n >> 6) & 63];
    out += kB64[n & 63];
  }
  if (i < data.size()) {
    std::uint32_t n = data[i] << 16;
    if (i + 1 < data.size()) n |= data[i + 1] << 8;
    out += kB64[(n >> 18) & 63];
    out += kB64[(n >> 12) & 63];
    out += (i + 1 < data.size()) ? kB64[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<DefaultsData> base64Decode(const std::string& text) {
  if (text.size() % 4 != 0) return std::nullopt;
  auto val = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  DefaultsData out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int j = 0; j < 4; ++j) {
      char c = text[i + j];
      if (c == '=' && i + 4 == text.size() && j >= 2) {
        v[j] = 0;
        ++pad;
      } else {
        if (pad) return std::nullopt;
        v[j] = val(c);
        if (v[j] < 0) return std::nullopt;
      }
    }
    std::uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out.push_back(static_cast<std::uint8_t>(n >> 16));
    if (pad < 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
    if (pad < 1) out.push_back(static_cast<std::uint8_t>(n));
  }
  return out;
}

bool isReservedWrapperKey(const std::string& k) {
  return k == "$data" || k == "$date" || k == "$dict";
}

json encode(const DefaultsValue& value) {
  return std::visit(
      [](const auto& v) -> json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, DefaultsData>) {
          return json{{"$data", base64Encode(v)}};
        } else if constexpr (std::is_same_v<T, DefaultsDate>) {
          return json{{"$date", v.secondsSinceReferenceDate}};
        } else if constexpr (std::is_same_v<T, DefaultsArray>) {
          json arr = json::array();
          for (const auto& e : v) arr.push_back(encode(e));
          return arr;
        } else if constexpr (std::is_same_v<T, DefaultsDictionary>) {
          json obj = json::object();
          bool reserved = false;
          for (const auto& [k, e] : v) {
            obj[k] = encode(e);
            reserved = reserved || isReservedWrapperKey(k);
          }
          if (reserved) return json{{"$dict", std::move(obj)}};
          return obj;
        } else {
          return json(v);
        }
      },
      value.storage());
}

// Throws std::runtime_error on a value the format does not allow.
DefaultsValue decode(const json& j) {
  switch (j.type()) {
    case json::value_t::boolean: return DefaultsValue(j.get<bool>());
    case json::value_t::number_integer: return DefaultsValue(j.get<std::int64_t>());
    case json::value_t::number_unsigned: {
      auto u = j.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(INT64_MAX)) return DefaultsValue(static_cast<double>(u));
      return DefaultsValue(static_cast<std::int64_t>(u));
    }
    case json::value_t::number_float: return DefaultsValue(j.get<double>());
    case json::value_t::string: return DefaultsValue(j.get<std::string>());
    case json::value_t::array: {
      DefaultsArray arr;
      arr.reserve(j.size());
      for (const auto& e : j) arr.push_back(decode(e));
      return DefaultsValue(std::move(arr));
    }
    case json::value_t::object: {
      if (j.size() == 1) {
        auto it = j.begin();
        if (it.key() == "$data") {
          if (!it->is_string()) throw std::runtime_error("$data is not a string");
          auto bytes = base64Decode(it->get<std::string>());
          if (!bytes) throw std::runtime_error("$data is not base64");
          return DefaultsValue(std::move(*bytes));
        }
        if (it.key() == "$date") {
          if (!it->is_number()) throw std::runtime_error("$date is not a number");
          return DefaultsValue(DefaultsDate{it->get<double>()});
        }
        if (it.key() == "$dict") {
          if (!it->is_object()) throw std::runtime_error("$dict is not an object");
          DefaultsDictionary dict;
          for (auto e = it->begin(); e != it->end(); ++e) dict.emplace(e.key(), decode(e.value()));
          return DefaultsValue(std::move(dict));
        }
      }
      DefaultsDictionary dict;
      for (auto e = j.begin(); e != j.end(); ++e) dict.emplace(e.key(), decode(e.value()));
      return DefaultsValue(std::move(dict));
    }
    case json::value_t::null:
    case json::value_t::binary:
    case json::value_t::discarded:
      break;
  }
  throw std::runtime_error("unsupported JSON value");
}

// Checks the syntax of the whole file and cuts it into its top-level
// entries (key text and value text, both still JSON). Numbers are only
// checked for their form, never their range, and strings only for their
// escapes: what the format cannot hold is found per entry afterwards.
class EntryScanner {
 public:
  explicit EntryScanner(std::string_view text) : text_(text) {}

  struct Entry {
    std::string_view key;    // with its quotes
    std::string_view value;
  };

  std::vector<Entry> scan() {
    std::vector<Entry> entries;
    skipBlanks();
    if (!take('{')) fail("the top level is not an object");
    skipBlanks();
    if (!take('}')) {
      while (true) {
        skipBlanks();
        const std::size_t keyStart = at_;
        string();
        const std::string_view key = text_.substr(keyStart, at_ - keyStart);
        skipBlanks();
        if (!take(':')) fail("expected ':'");
        skipBlanks();
        const std::size_t valueStart = at_;
        value(1);
        entries.push_back(Entry{key, text_.substr(valueStart, at_ - valueStart)});
        skipBlanks();
        if (take('}')) break;
        if (!take(',')) fail("expected ',' or '}'");
      }
    }
    skipBlanks();
    if (at_ != text_.size()) fail("text follows the top-level object");
    return entries;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw DefaultsFileError(what + " at byte " + std::to_string(at_));
  }
  bool take(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  void skipBlanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) ++at_;
  }
  bool isDigit() const { return at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9'; }
  void digits() {
    if (!isDigit()) fail("malformed number");
    while (isDigit()) ++at_;
  }
  void literal(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) fail("unexpected character");
    at_ += word.size();
  }
  void string() {
    if (!take('"')) fail("expected a string");
    while (true) {
      if (at_ >= text_.size()) fail("unterminated string");
      const auto c = static_cast<unsigned char>(text_[at_++]);
      if (c == '"') return;
      if (c < 0x20) fail("control character in a string");
      if (c != '\\') continue;
      if (at_ >= text_.size()) fail("unterminated string");
      const char e = text_[at_++];
      if (e == 'u') {
        for (int k = 0; k < 4; ++k, ++at_)
          if (at_ >= text_.size() || !std::isxdigit(static_cast<unsigned char>(text_[at_]))) fail("malformed escape");
      } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
        fail("malformed escape");
      }
    }
  }
  void number() {
    take('-');
    if (take('0')) {
      if (isDigit()) fail("malformed number");
    } else {
      digits();
    }
    if (take('.')) digits();
    if (take('e') || take('E')) {
      if (!take('+')) take('-');
      digits();
    }
  }
  void value(int depth) {
    if (at_ >= text_.size()) fail("unexpected end");
    const char c = text_[at_];
    if (c == '{' || c == '[') {
      if (depth >= kMaxDefaultsDepth) fail("values nest deeper than " + std::to_string(kMaxDefaultsDepth) + " levels");
      const char close = c == '{' ? '}' : ']';
      ++at_;
      skipBlanks();
      if (take(close)) return;
      while (true) {
        skipBlanks();
        if (c == '{') {
          string();
          skipBlanks();
          if (!take(':')) fail("expected ':'");
          skipBlanks();
        }
        value(depth + 1);
        skipBlanks();
        if (take(close)) return;
        if (!take(',')) fail("expected ',' or a closing bracket");
      }
    }
    if (c == '"') return string();
    if (c == 't') return literal("true");
    if (c == 'f') return literal("false");
    if (c == 'n') return literal("null");
    if (c == '-' || (c >= '0' && c <= '9')) return number();
    fail("unexpected character");
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// Control bytes and bytes that are not UTF-8 as \xNN, so a key is safe to log.
std::string printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f || c >= 0x80) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

DecodedDefaults decodeDefaultsFile(std::string_view text) {
  DecodedDefaults out;
  for (const auto& entry : EntryScanner(text).scan()) {
    std::string key;
    try {
      key = json::parse(entry.key).get<std::string>();
    } catch (const json::exception&) {
      out.dropped.push_back({printable(entry.key), "the key is not valid text"});
      continue;
    }
    try {
      out.values.insert_or_assign(key, decode(json::parse(entry.value)));
    } catch (const json::out_of_range&) {
      out.dropped.push_back({printable(key), "a number in its value is out of range"});
    } catch (const json::exception&) {
      out.dropped.push_back({printable(key), "its value holds text that is not valid UTF-8"});
    } catch (const std::runtime_error& e) {
      out.dropped.push_back({printable(key), e.what()});
    }
  }
  return out;
}

std::string encodeDefaultsFile(const std::map<std::string, DefaultsValue, std::less<>>& values) {
  json root = json::object();
  for (const auto& [k, v] : values) root[k] = encode(v);
  // A string that is not UTF-8 is stored with replacement characters rather
  // than failing the whole save.
  return root.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace zorel::platform
