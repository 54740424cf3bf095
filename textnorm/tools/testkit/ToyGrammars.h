// Small transducers for the normaliser's tests and benchmarks, written in the
// transducer facility's binary format by the facility itself, and gzip
// members to embed or load them. Free of the facility's headers.
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace txnorm::testkit {

struct ArcSpec {
  int from;
  int ilabel;
  int olabel;
  float weight;
  int to;
};

struct FstSpec {
  int start = 0;  // -1: no start state
  int num_states = 1;
  std::vector<std::pair<int, float>> finals;
  std::vector<ArcSpec> arcs;
  bool with_symbol_tables = false;
  bool sort_arcs = true;  // by input label, as shipped grammars are
};

// The facility's binary file of the described transducer.
std::string write_fst(const FstSpec& spec);

// A transducer that maps each row's input text to its output text with the
// row's weight (byte labels), and accepts nothing else.
std::string string_map_fst(const std::vector<std::tuple<std::string, std::string, float>>& rows);

// Toy English grammars: classify tags numbers ("23"), clock times ("12:30")
// and words; verbalize reads digits one by one, times minutes-first only, and
// copies words; post-process rewrites "zero" as "oh".
std::string toy_classify_en();
std::string toy_verbalize_en();
std::string toy_postprocess_en();

// One gzip member (deflate, FNAME set) holding `bytes`.
std::string gzip_member(std::string_view bytes, std::string_view file_name);

}  // namespace txnorm::testkit
