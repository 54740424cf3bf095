#include "textnorm/src/fst/driver/TaggedTokens.h"

#include <algorithm>
#include <numeric>

#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void skip_white_space(std::string_view text, std::size_t& cursor) {
  while (cursor < text.size()) {
    std::size_t next = cursor;
    if (!is_white_space(next_code_point(text, next))) return;
    cursor = next;
  }
}

// `stop` is set when nesting went too deep; every level then returns at once.
FieldList parse_list(std::string_view text, std::size_t& cursor, std::size_t depth, bool& stop) {
  FieldList fields;
  while (!stop) {
    skip_white_space(text, cursor);
    if (cursor >= text.size() || text[cursor] == '}') break;
    std::size_t name_end = cursor;
    while (name_end < text.size() && is_name_char(text[name_end])) ++name_end;
    if (name_end == cursor) break;
    std::string name(text.substr(cursor, name_end - cursor));
    cursor = name_end;
    skip_white_space(text, cursor);

    if (name == "preserve_order") {
      if (cursor < text.size() && text[cursor] == ':') ++cursor;
      skip_white_space(text, cursor);
      while (cursor < text.size() && is_ascii_letter(text[cursor])) ++cursor;
      fields.push_back(TaggedField{std::move(name), FieldValue{FieldValue::Kind::preserve_order, {}, {}}});
      continue;
    }

    if (cursor < text.size() && text[cursor] == ':') {
      ++cursor;
      skip_white_space(text, cursor);
      std::string value;
      if (cursor < text.size()) {
        if (text[cursor] == '"') ++cursor;
        // A double quote ends the value only when the text ends or a space
        // follows it; there is no escaping.
        while (cursor < text.size()) {
          char c = text[cursor];
          if (c == '"' && (cursor + 1 == text.size() || text[cursor + 1] == ' ')) {
            ++cursor;
            break;
          }
          value.push_back(c);
          ++cursor;
        }
      }
      fields.push_back(TaggedField{std::move(name), FieldValue{FieldValue::Kind::text, std::move(value), {}}});
      continue;
    }

    if (depth + 1 >= kMaxTokenDepth) {
      stop = true;
      break;
    }
    if (cursor < text.size() && text[cursor] == '{') ++cursor;
    FieldList nested = parse_list(text, cursor, depth + 1, stop);
    skip_white_space(text, cursor);
    if (cursor < text.size() && text[cursor] == '}') ++cursor;
    fields.push_back(TaggedField{std::move(name), FieldValue{FieldValue::Kind::nested, {}, std::move(nested)}});
  }
  return fields;
}

std::string serialise_field(const TaggedField& field, std::string_view nested_variant) {
  std::string out;
  switch (field.value.kind) {
    case FieldValue::Kind::text:
      out.reserve(field.name.size() + field.value.text.size() + 5);
      out += field.name;
      out += ": \"";
      out += field.value.text;
      out += "\" ";
      break;
    case FieldValue::Kind::preserve_order:
      out += field.name;
      out += ": true ";
      break;
    case FieldValue::Kind::nested:
      out += ' ';
      out += field.name;
      out += " { ";
      out += nested_variant;
      out += " } ";
      break;
  }
  return out;
}

}  // namespace

FieldList fst_parse_tokens(std::string_view text, std::size_t& cursor) {
  bool stop = false;
  return parse_list(text, cursor, 0, stop);
}

TokenCandidates::TokenCandidates(const FieldList& fields) : fields_(fields) {
  preserve_order_ = std::any_of(fields.begin(), fields.end(),
                                [](const TaggedField& f) { return f.name == "preserve_order"; });
  order_.resize(fields.size());
  std::iota(order_.begin(), order_.end(), std::size_t{0});
}

TokenCandidates::~TokenCandidates() = default;

void TokenCandidates::start_ordering() {
  pieces_.assign(order_.size(), std::string());
  nested_.clear();
  nested_.resize(order_.size());
  for (std::size_t pos = 0; pos < order_.size(); ++pos) {
    const TaggedField& field = fields_[order_[pos]];
    if (field.value.kind == FieldValue::Kind::nested) {
      nested_[pos] = std::make_unique<TokenCandidates>(field.value.nested);
      pieces_[pos] = serialise_field(field, *nested_[pos]->next());
    } else {
      pieces_[pos] = serialise_field(field, {});
    }
  }
}

std::string TokenCandidates::current() const {
  std::string out;
  for (const std::string& piece : pieces_) out += piece;
  return out;
}

std::optional<std::string> TokenCandidates::next() {
  if (done_) return std::nullopt;
  if (!started_) {
    started_ = true;
    start_ordering();
    return current();
  }
  // Later positions vary fastest: advance the last nested generator that still
  // has variants and restart every nested generator after it.
  for (std::size_t pos = order_.size(); pos-- > 0;) {
    if (!nested_[pos]) continue;
    std::optional<std::string> variant = nested_[pos]->next();
    if (!variant) continue;
    pieces_[pos] = serialise_field(fields_[order_[pos]], *variant);
    for (std::size_t later = pos + 1; later < order_.size(); ++later) {
      if (!nested_[later]) continue;
      const TaggedField& field = fields_[order_[later]];
      nested_[later] = std::make_unique<TokenCandidates>(field.value.nested);
      pieces_[later] = serialise_field(field, *nested_[later]->next());
    }
    return current();
  }
  if (preserve_order_ || !std::next_permutation(order_.begin(), order_.end())) {
    done_ = true;
    return std::nullopt;
  }
  start_ordering();
  return current();
}

std::vector<std::string> fst_serialize_token(const FieldList& fields) {
  std::vector<std::string> all;
  TokenCandidates candidates(fields);
  while (auto candidate = candidates.next()) all.push_back(std::move(*candidate));
  return all;
}

std::vector<FieldList> fst_field_orders(const FieldList& fields) {
  std::vector<std::size_t> order(fields.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::vector<FieldList> orders;
  do {
    FieldList list;
    list.reserve(order.size());
    for (std::size_t index : order) list.push_back(fields[index]);
    orders.push_back(std::move(list));
  } while (std::next_permutation(order.begin(), order.end()));
  return orders;
}

}  // namespace txnorm
