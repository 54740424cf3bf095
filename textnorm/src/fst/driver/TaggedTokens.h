// The tagged-token text that classify grammars write, e.g.
//   tokens { cardinal { integer: "twenty three" } } tokens { name: "apples" }
// parsed into fields, and written back in the form verbalize grammars read,
// in every field order a token allows.
// Thread-safe: pure functions; a TokenCandidates object is thread-compatible.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace txnorm {

struct TaggedField;
using FieldList = std::vector<TaggedField>;

struct FieldValue {
  enum class Kind { text, nested, preserve_order };
  Kind kind = Kind::text;
  std::string text;   // kind == text
  FieldList nested;   // kind == nested
};

struct TaggedField {
  std::string name;  // ASCII letters, digits and underscores
  FieldValue value;
};

// Nesting deeper than this ends the parse, as if the text ended there.
inline constexpr std::size_t kMaxTokenDepth = 64;

// Reads a field list from `text` starting at `cursor` (a byte offset, advanced
// in place) until the end, a closing brace, or something that cannot start a
// field. Never fails.
FieldList fst_parse_tokens(std::string_view text, std::size_t& cursor);

// Every serialisation of a field list, produced one at a time in the order the
// verbalize grammar should try them: the list's own order first, then the other
// field orders (none when a level holds "preserve_order"), each crossed with
// the serialisations of its nested lists. Only the strings asked for are built.
class TokenCandidates {
 public:
  explicit TokenCandidates(const FieldList& fields);
  ~TokenCandidates();
  TokenCandidates(const TokenCandidates&) = delete;
  TokenCandidates& operator=(const TokenCandidates&) = delete;

  // The next serialisation, or nothing when all have been given.
  std::optional<std::string> next();

 private:
  void start_ordering();
  std::string current() const;

  const FieldList& fields_;
  bool preserve_order_ = false;
  bool started_ = false;
  bool done_ = false;
  std::vector<std::size_t> order_;                         // field index at each position
  std::vector<std::string> pieces_;                        // serialised field at each position
  std::vector<std::unique_ptr<TokenCandidates>> nested_;   // generator per nested position
};

// All serialisations of a field list, in order (n! per level without
// "preserve_order"; meant for small lists).
std::vector<std::string> fst_serialize_token(const FieldList& fields);

// Every ordering of a field list: the list itself first, then in lexicographic
// order of the fields' positions (n! lists).
std::vector<FieldList> fst_field_orders(const FieldList& fields);

}  // namespace txnorm
