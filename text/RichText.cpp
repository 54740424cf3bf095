#include "text/RichText.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <string_view>

namespace zorel {

namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPtr openCodePage(int codePage) {
  std::vector<std::string> names;
  switch (codePage) {
    case 932: names = {"windows-31j", "Shift_JIS"}; break;
    case 936: names = {"GBK"}; break;
    case 949: names = {"windows-949"}; break;
    case 950: names = {"Big5"}; break;
    case 10000: names = {"macintosh"}; break;
    case 65001: names = {"UTF-8"}; break;
    default:
      names = {"windows-" + std::to_string(codePage), "cp" + std::to_string(codePage), "ibm-" + std::to_string(codePage)};
  }
  names.push_back("windows-1252");
  for (const auto& name : names) {
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr c(ucnv_open(name.c_str(), &status));
    if (U_SUCCESS(status) && c) return c;
  }
  return nullptr;
}

// Control words that open a destination holding no body text.
bool isSkippedDestination(std::string_view word) {
  static constexpr std::array<std::string_view, 40> kWords = {
      "fonttbl",  "colortbl", "stylesheet", "info",    "pict",      "object",   "fldinst",          "header",
      "headerl",  "headerr",  "headerf",    "footer",  "footerl",   "footerr",  "footerf",          "footnote",
      "listtable", "listoverridetable", "rsidtbl", "generator", "xmlnstbl", "themedata", "colorschememapping",
      "latentstyles", "datastore", "filetbl", "revtbl", "expandedcolortbl", "author", "operator", "title",
      "subject",  "keywords", "comment", "doccomm", "nonshppict", "shpinst", "bkmkstart", "bkmkend", "private"};
  return std::find(kWords.begin(), kWords.end(), word) != kWords.end();
}

class RtfReader {
 public:
  RtfReader(const std::uint8_t* data, size_t size) : p_(data), n_(size) {}

  std::string read() {
    while (pos_ < n_) {
      const std::uint8_t c = p_[pos_];
      if (c == '{') {
        stack_.push_back(stack_.empty() ? Group{} : stack_.back());
        skipRemaining_ = 0;
        ++pos_;
      } else if (c == '}') {
        flushBytes();
        skipRemaining_ = 0;
        if (!stack_.empty()) stack_.pop_back();
        ++pos_;
        if (stack_.empty()) break;  // end of the document
      } else if (c == '\\') {
        control();
      } else if (c == '\r' || c == '\n') {
        ++pos_;
      } else {
        ++pos_;
        if (consumeSkip() || skipping()) continue;
        if (c < 0x80) {
          appendChar(c);
        } else {
          pendingBytes_.push_back(static_cast<char>(c));
        }
      }
    }
    flushBytes();
    std::string utf8;
    out_.toUTF8String(utf8);
    return utf8;
  }

 private:
  struct Group {
    int ucSkip = 1;
    bool skip = false;
  };

  bool skipping() const { return !stack_.empty() && stack_.back().skip; }

  // After \uN, the next ucSkip characters are the fallback for readers without
  // Unicode and are dropped.
  bool consumeSkip() {
    if (skipRemaining_ <= 0) return false;
    --skipRemaining_;
    return true;
  }

  void appendChar(UChar32 ch) {
    flushBytes();
    if (!skipping()) out_.append(ch);
  }

  void flushBytes() {
    if (pendingBytes_.empty()) return;
    if (!converter_ || converterPage_ != codePage_) {
      converter_ = openCodePage(codePage_);
      converterPage_ = codePage_;
    }
    if (converter_) {
      UErrorCode status = U_ZERO_ERROR;
      icu::UnicodeString decoded(pendingBytes_.data(), static_cast<int32_t>(pendingBytes_.size()), converter_.get(),
                                 status);
      if (U_SUCCESS(status)) out_.append(decoded);
    }
    pendingBytes_.clear();
  }

  static int hexValue(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  void control() {
    ++pos_;  // the backslash
    if (pos_ >= n_) return;
    const std::uint8_t c = p_[pos_];
    if (std::isalpha(c)) {
      const size_t start = pos_;
      while (pos_ < n_ && std::isalpha(p_[pos_])) ++pos_;
      const std::string_view word(reinterpret_cast<const char*>(p_ + start), pos_ - start);
      bool hasParam = false;
      long param = 0;
      bool negative = false;
      if (pos_ < n_ && p_[pos_] == '-' && pos_ + 1 < n_ && std::isdigit(p_[pos_ + 1])) {
        negative = true;
        ++pos_;
      }
      while (pos_ < n_ && std::isdigit(p_[pos_])) {
        hasParam = true;
        if (param < 1000000000L) param = param * 10 + (p_[pos_] - '0');
        ++pos_;
      }
      if (negative) param = -param;
      if (pos_ < n_ && p_[pos_] == ' ') ++pos_;  // the delimiter belongs to the word
      word_(word, hasParam, param);
      return;
    }
    ++pos_;
    if (c == '\'') {
      if (pos_ + 1 < n_ && hexValue(p_[pos_]) >= 0 && hexValue(p_[pos_ + 1]) >= 0) {
        const auto byte = static_cast<char>(hexValue(p_[pos_]) * 16 + hexValue(p_[pos_ + 1]));
        pos_ += 2;
        if (consumeSkip() || skipping()) return;
        pendingBytes_.push_back(byte);
      }
      return;
    }
    if (consumeSkip()) return;
    switch (c) {
      case '\\': case '{': case '}': appendChar(c); break;
      case '~': appendChar(0x00A0); break;
      case '_': appendChar(0x2011); break;
      case '*': if (!stack_.empty()) stack_.back().skip = true; break;
      case '\n': case '\r': appendChar('\n'); break;
      default: break;  // optional hyphen, index marks and unknown symbols
    }
  }

  void word_(std::string_view word, bool hasParam, long param) {
    if (word == "u" && hasParam) {
      if (consumeSkip()) return;
      long code = param < 0 ? param + 65536 : param;
      flushBytes();
      if (!skipping()) out_.append(static_cast<char16_t>(code & 0xFFFF));
      skipRemaining_ = stack_.empty() ? 1 : stack_.back().ucSkip;
      return;
    }
    if (consumeSkip()) return;
    if (word == "uc" && hasParam) {
      if (!stack_.empty()) stack_.back().ucSkip = static_cast<int>(std::max(0L, param));
    } else if (word == "ansicpg" && hasParam) {
      flushBytes();
      codePage_ = static_cast<int>(param);
    } else if (word == "mac") {
      flushBytes();
      codePage_ = 10000;
    } else if (word == "pc") {
      flushBytes();
      codePage_ = 437;
    } else if (word == "pca") {
      flushBytes();
      codePage_ = 850;
    } else if (word == "par" || word == "line" || word == "row" || word == "sect" || word == "page") {
      appendChar('\n');
    } else if (word == "tab" || word == "cell") {
      appendChar('\t');
    } else if (word == "emdash") {
      appendChar(0x2014);
    } else if (word == "endash") {
      appendChar(0x2013);
    } else if (word == "bullet") {
      appendChar(0x2022);
    } else if (word == "lquote") {
      appendChar(0x2018);
    } else if (word == "rquote") {
      appendChar(0x2019);
    } else if (word == "ldblquote") {
      appendChar(0x201C);
    } else if (word == "rdblquote") {
      appendChar(0x201D);
    } else if (word == "emspace") {
      appendChar(0x2003);
    } else if (word == "enspace") {
      appendChar(0x2002);
    } else if (isSkippedDestination(word)) {
      if (!stack_.empty()) stack_.back().skip = true;
    }
  }

  const std::uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
  std::vector<Group> stack_;
  int skipRemaining_ = 0;
  int codePage_ = 1252;
  int converterPage_ = 0;
  ConverterPtr converter_;
  std::string pendingBytes_;  // code-page bytes not yet decoded
  icu::UnicodeString out_;
};

constexpr std::string_view kRtfStart = "{\\rtf";

}  // namespace

std::optional<std::string> plainTextFromRichTextData(const std::vector<std::uint8_t>& data, bool isRTFD) {
  const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  size_t start = std::string_view::npos;
  if (isRTFD) {
    start = bytes.find(kRtfStart);
  } else {
    const size_t first = bytes.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && bytes.substr(first, kRtfStart.size()) == kRtfStart) start = first;
  }
  if (start == std::string_view::npos) return std::nullopt;
  RtfReader reader(data.data() + start, data.size() - start);
  return reader.read();
}

}  // namespace zorel
