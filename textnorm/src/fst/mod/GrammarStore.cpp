#include "textnorm/src/fst/mod/GrammarStore.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string_view>

namespace txnorm {
namespace {

struct InflateEnd {
  void operator()(z_stream* stream) const {
    inflateEnd(stream);
    delete stream;
  }
};
using InflateStream = std::unique_ptr<z_stream, InflateEnd>;

// Inflates exactly one gzip member into `out`; false with `error` set otherwise.
bool gunzip(const unsigned char* data, std::size_t size, std::size_t max_out, std::string& out,
            std::string& error) {
  auto* raw = new z_stream{};
  // 16 + MAX_WBITS: gzip wrapper only, with the CRC-32 and length trailer checked.
  if (inflateInit2(raw, 16 + MAX_WBITS) != Z_OK) {
    delete raw;
    error = "cannot start the decoder";
    return false;
  }
  InflateStream stream(raw);
  std::array<unsigned char, 32768> chunk{};
  std::size_t consumed = 0;
  while (true) {
    if (stream->avail_in == 0 && consumed < size) {
      const std::size_t feed = std::min<std::size_t>(size - consumed, 1u << 30);
      stream->next_in = const_cast<unsigned char*>(data + consumed);
      stream->avail_in = static_cast<uInt>(feed);
      consumed += feed;
    }
    stream->next_out = chunk.data();
    stream->avail_out = static_cast<uInt>(chunk.size());
    const int rc = inflate(stream.get(), Z_NO_FLUSH);
    const std::size_t produced = chunk.size() - stream->avail_out;
    if (out.size() + produced > max_out) {
      error = "inflated data exceeds " + std::to_string(max_out) + " bytes";
      return false;
    }
    out.append(reinterpret_cast<const char*>(chunk.data()), produced);
    if (rc == Z_STREAM_END) return true;
    if (rc == Z_OK) continue;
    if (rc == Z_BUF_ERROR && stream->avail_in == 0 && consumed == size) {
      error = "data ends before the end of the gzip member";
      return false;
    }
    if (rc != Z_BUF_ERROR) {
      error = stream->msg ? stream->msg : "decoder error " + std::to_string(rc);
      return false;
    }
  }
}

struct Slot {
  std::once_flag once;
  std::atomic<bool> filled{false};
  std::shared_ptr<const Grammar> grammar;  // written once under `once`
  std::string error;                       // written once under `once`
};

std::array<Slot, kGrammarCount>& slots() {
  static std::array<Slot, kGrammarCount> all;
  return all;
}

}  // namespace

GrammarParse fst_load_grammar(const unsigned char* start, std::size_t length, std::size_t max_inflated) {
  std::string inflated;
  std::string error;
  if (!gunzip(start, length, max_inflated, inflated, error)) {
    return GrammarParse{nullptr, "bundled grammar is valid gzip: " + error};
  }
  GrammarParse parsed = parse_grammar_binary(inflated);
  if (!parsed.grammar) parsed.error = "bundled grammar is valid OpenFST binary: " + parsed.error;
  return parsed;
}

const Grammar* grammar_for(GrammarId id) {
  Slot& slot = slots()[static_cast<std::size_t>(id)];
  std::call_once(slot.once, [&] {
    EmbeddedGrammar member = embedded_grammar(id);
    if (member.data && member.size > 0) {
      GrammarParse parsed = fst_load_grammar(member.data, member.size);
      slot.grammar = std::move(parsed.grammar);
      slot.error = std::move(parsed.error);
    }
    slot.filled.store(true, std::memory_order_release);
  });
  return slot.grammar.get();
}

std::string grammar_load_error(GrammarId id) {
  Slot& slot = slots()[static_cast<std::size_t>(id)];
  if (!slot.filled.load(std::memory_order_acquire)) return {};
  return slot.error;
}

bool grammar_slot_filled(GrammarId id) {
  return slots()[static_cast<std::size_t>(id)].filled.load(std::memory_order_acquire);
}

std::string_view grammar_file_name(GrammarId id) {
  static constexpr std::string_view kNames[kGrammarCount] = {
      "de_classify.fst", "de_verbalize.fst", "en_classify.fst",  "en_verbalize.fst",
      "en_postprocess.fst", "es_classify.fst", "es_verbalize.fst", "fr_classify.fst",
      "fr_verbalize.fst", "hi_classify.fst",  "hi_verbalize.fst", "hi_postprocess.fst",
      "ja_classify.fst",  "ja_verbalize.fst", "zh_classify.fst",  "zh_verbalize.fst"};
  return kNames[static_cast<std::size_t>(id)];
}

}  // namespace txnorm
