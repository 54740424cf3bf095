// Compiled as C++17: the transducer facility's headers do not build as C++20.
#include "textnorm/src/fst/engine/Grammar.h"

#include <fst/fstlib.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace txnorm {

class Grammar {
 public:
  explicit Grammar(fst::StdVectorFst f) : fst_(std::move(f)) {}
  const fst::StdVectorFst& fst() const { return fst_; }

 private:
  fst::StdVectorFst fst_;
};

namespace {

constexpr std::int32_t kFstMagic = 0x7eb2fdd6;
constexpr std::int32_t kSymbolTableMagic = 2125658996;
constexpr std::int32_t kHasInputSymbols = 0x1;
constexpr std::int32_t kHasOutputSymbols = 0x2;

// Little-endian reader over a byte range that never reads past its end.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  std::size_t left() const { return bytes_.size() - pos_; }

  template <typename T>
  bool read(T& value) {
    if (left() < sizeof(T)) return false;
    std::memcpy(&value, bytes_.data() + pos_, sizeof(T));
    pos_ += sizeof(T);
    return true;
  }

  bool read_string(std::string& value) {
    std::int32_t size = 0;
    if (!read(size) || size < 0 || static_cast<std::size_t>(size) > left()) return false;
    value.assign(bytes_.data() + pos_, static_cast<std::size_t>(size));
    pos_ += static_cast<std::size_t>(size);
    return true;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// Symbol tables carry nothing the byte-label grammars use; they are checked
// and skipped.
bool skip_symbol_table(Reader& in, std::string& error) {
  std::int32_t magic = 0;
  std::string name;
  std::int64_t available_key = 0, size = 0;
  if (!in.read(magic) || magic != kSymbolTableMagic) {
    error = "symbol table has a bad magic number";
    return false;
  }
  if (!in.read_string(name) || !in.read(available_key) || !in.read(size) || size < 0) {
    error = "symbol table header is truncated";
    return false;
  }
  // Each entry takes at least a 4-byte length and an 8-byte key.
  if (static_cast<std::uint64_t>(size) > in.left() / 12) {
    error = "symbol table count exceeds the data";
    return false;
  }
  for (std::int64_t i = 0; i < size; ++i) {
    std::string symbol;
    std::int64_t key = 0;
    if (!in.read_string(symbol) || !in.read(key)) {
      error = "symbol table is truncated";
      return false;
    }
  }
  return true;
}

GrammarParse fail(std::string message) { return GrammarParse{nullptr, std::move(message)}; }

// The facility ends the process on its own errors unless told otherwise; here
// its errors must only flag the result (which fst_apply turns into nothing).
void make_facility_errors_non_fatal() {
  static const bool done = [] {
    FLAGS_fst_error_fatal = false;
    return true;
  }();
  (void)done;
}

}  // namespace

GrammarParse parse_grammar_binary(std::string_view bytes) {
  make_facility_errors_non_fatal();
  Reader in(bytes);
  std::int32_t magic = 0, version = 0, flags = 0;
  std::string type, arc_type;
  std::uint64_t properties = 0;
  std::int64_t start = 0, num_states = 0, num_arcs = 0;
  if (!in.read(magic)) return fail("file is too short for a header");
  if (magic != kFstMagic) return fail("bad magic number");
  if (!in.read_string(type)) return fail("header is truncated");
  if (type != "vector") return fail("transducer type is \"" + type + "\", not \"vector\"");
  if (!in.read_string(arc_type)) return fail("header is truncated");
  if (arc_type != "standard") return fail("arc type is \"" + arc_type + "\", not \"standard\"");
  if (!in.read(version) || !in.read(flags) || !in.read(properties) || !in.read(start) ||
      !in.read(num_states) || !in.read(num_arcs)) {
    return fail("header is truncated");
  }
  if (version < 2) return fail("unsupported file version " + std::to_string(version));
  if (flags < 0 || flags > 7) return fail("unsupported header flags " + std::to_string(flags));
  std::string error;
  if ((flags & kHasInputSymbols) && !skip_symbol_table(in, error)) return fail(error);
  if ((flags & kHasOutputSymbols) && !skip_symbol_table(in, error)) return fail(error);

  // Each state takes at least a 4-byte final weight and an 8-byte arc count.
  if (num_states < 0 || static_cast<std::uint64_t>(num_states) > in.left() / 12) {
    return fail("state count " + std::to_string(num_states) + " exceeds the data");
  }
  if (start < -1 || start >= num_states) return fail("start state " + std::to_string(start) + " is out of range");

  fst::StdVectorFst f;
  f.ReserveStates(static_cast<fst::StdArc::StateId>(num_states));
  for (std::int64_t s = 0; s < num_states; ++s) f.AddState();
  if (start >= 0) f.SetStart(static_cast<fst::StdArc::StateId>(start));

  for (std::int64_t s = 0; s < num_states; ++s) {
    float final_weight = 0;
    std::int64_t count = 0;
    if (!in.read(final_weight) || !in.read(count)) return fail("state " + std::to_string(s) + " is truncated");
    if (std::isnan(final_weight)) return fail("state " + std::to_string(s) + " has a NaN final weight");
    if (count < 0 || static_cast<std::uint64_t>(count) > in.left() / 16) {
      return fail("arc count of state " + std::to_string(s) + " exceeds the data");
    }
    const auto state = static_cast<fst::StdArc::StateId>(s);
    if (final_weight != std::numeric_limits<float>::infinity()) f.SetFinal(state, fst::TropicalWeight(final_weight));
    f.ReserveArcs(state, static_cast<std::size_t>(count));
    for (std::int64_t a = 0; a < count; ++a) {
      std::int32_t ilabel = 0, olabel = 0, next = 0;
      float weight = 0;
      in.read(ilabel);
      in.read(olabel);
      in.read(weight);
      in.read(next);
      if (ilabel < 0 || olabel < 0) return fail("negative label in state " + std::to_string(s));
      if (std::isnan(weight)) return fail("NaN arc weight in state " + std::to_string(s));
      if (next < 0 || next >= num_states) {
        return fail("arc of state " + std::to_string(s) + " leads to missing state " + std::to_string(next));
      }
      f.AddArc(state, fst::StdArc(ilabel, olabel, fst::TropicalWeight(weight), next));
    }
  }
  return GrammarParse{std::make_shared<const Grammar>(std::move(f)), {}};
}

std::optional<std::string> fst_apply(const Grammar& grammar, std::string_view text) {
  make_facility_errors_non_fatal();
  using StateId = fst::StdArc::StateId;
  fst::StdVectorFst input;
  input.ReserveStates(static_cast<StateId>(text.size() + 1));
  StateId state = input.AddState();
  input.SetStart(state);
  for (unsigned char byte : text) {
    StateId next = input.AddState();
    input.AddArc(state, fst::StdArc(byte, byte, fst::TropicalWeight::One(), next));
    state = next;
  }
  input.SetFinal(state, fst::TropicalWeight::One());

  // Composed against the shared grammar, which composition only reads.
  fst::StdVectorFst composed;
  fst::Compose(input, grammar.fst(), &composed);
  if (composed.Properties(fst::kError, false)) return std::nullopt;
  if (composed.NumStates() == 0 || composed.Start() == fst::kNoStateId) return std::nullopt;
  fst::RmEpsilon(&composed);
  if (composed.Properties(fst::kError, false) || composed.Start() == fst::kNoStateId) return std::nullopt;

  const StateId num_states = composed.NumStates();
  const StateId start = composed.Start();

  // Topological order: reverse post-order of an explicit-stack depth-first search.
  std::vector<unsigned char> visited(static_cast<std::size_t>(num_states), 0);
  std::vector<StateId> post_order;
  post_order.reserve(static_cast<std::size_t>(num_states));
  std::vector<std::pair<StateId, bool>> stack{{start, false}};
  while (!stack.empty()) {
    auto [s, finished] = stack.back();
    stack.pop_back();
    if (finished) {
      post_order.push_back(s);
      continue;
    }
    if (visited[static_cast<std::size_t>(s)]) continue;
    visited[static_cast<std::size_t>(s)] = 1;
    stack.emplace_back(s, true);
    for (fst::ArcIterator<fst::StdVectorFst> it(composed, s); !it.Done(); it.Next()) {
      if (!visited[static_cast<std::size_t>(it.Value().nextstate)]) stack.emplace_back(it.Value().nextstate, false);
    }
  }

  // One relaxation pass in topological order; exact for acyclic compositions.
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Back {
    StateId previous = fst::kNoStateId;
    int label = 0;
  };
  std::vector<float> distance(static_cast<std::size_t>(num_states), kInf);
  std::vector<Back> back(static_cast<std::size_t>(num_states));
  distance[static_cast<std::size_t>(start)] = 0;
  for (auto order = post_order.rbegin(); order != post_order.rend(); ++order) {
    const StateId s = *order;
    const float ds = distance[static_cast<std::size_t>(s)];
    if (ds == kInf) continue;
    for (fst::ArcIterator<fst::StdVectorFst> it(composed, s); !it.Done(); it.Next()) {
      const fst::StdArc& arc = it.Value();
      const float d = ds + arc.weight.Value();
      auto& dest = distance[static_cast<std::size_t>(arc.nextstate)];
      if (d < dest) {
        dest = d;
        back[static_cast<std::size_t>(arc.nextstate)] = Back{s, arc.olabel};
      }
    }
  }

  StateId best = fst::kNoStateId;
  float best_total = kInf;
  for (StateId s = 0; s < num_states; ++s) {
    const float final_weight = composed.Final(s).Value();
    if (final_weight == kInf) continue;
    const float total = distance[static_cast<std::size_t>(s)] + final_weight;
    if (total < best_total) {
      best_total = total;
      best = s;
    }
  }
  if (best == fst::kNoStateId) return std::nullopt;

  // Back-pointers of a cyclic composition could loop: the walk is bounded by
  // the number of states.
  std::string bytes;
  StateId s = best;
  for (StateId steps = 0; s != fst::kNoStateId && steps <= num_states; ++steps) {
    const Back& b = back[static_cast<std::size_t>(s)];
    if (b.previous == fst::kNoStateId) break;
    if (b.label != 0) bytes.push_back(static_cast<char>(b.label & 0xFF));
    s = b.previous;
  }
  std::string reversed(bytes.rbegin(), bytes.rend());

  icu::UnicodeString decoded = icu::UnicodeString::fromUTF8(
      icu::StringPiece(reversed.data(), static_cast<int32_t>(reversed.size())));
  std::string out;
  decoded.toUTF8String(out);
  if (out.empty()) return std::nullopt;
  return out;
}

GrammarStats grammar_stats(const Grammar& grammar) {
  GrammarStats stats;
  const auto& f = grammar.fst();
  stats.states = f.NumStates();
  stats.start = f.Start();
  for (fst::StdArc::StateId s = 0; s < f.NumStates(); ++s) stats.arcs += static_cast<std::int64_t>(f.NumArcs(s));
  return stats;
}

std::optional<float> grammar_final_weight(const Grammar& grammar, std::int64_t state) {
  const auto& f = grammar.fst();
  if (state < 0 || state >= f.NumStates()) return std::nullopt;
  const float w = f.Final(static_cast<fst::StdArc::StateId>(state)).Value();
  if (w == std::numeric_limits<float>::infinity()) return std::nullopt;
  return w;
}

}  // namespace txnorm
