// Compiled as C++17: the transducer facility's headers do not build as C++20.
#include "textnorm/tools/testkit/ToyGrammars.h"

#include <fst/fstlib.h>
#include <zlib.h>

#include <sstream>
#include <stdexcept>

namespace txnorm::testkit {
namespace {

using fst::StdArc;
using fst::StdVectorFst;
using fst::TropicalWeight;

std::string to_bytes(const StdVectorFst& f) {
  std::ostringstream out;
  fst::FstWriteOptions options("toy");
  if (!f.Write(out, options)) throw std::runtime_error("cannot write transducer");
  return out.str();
}

// Maps `in` to `out` along one path: input bytes first, then output bytes.
StdVectorFst string_pair(std::string_view in, std::string_view out, float weight = 0) {
  StdVectorFst f;
  int s = f.AddState();
  f.SetStart(s);
  for (unsigned char c : in) {
    int n = f.AddState();
    f.AddArc(s, StdArc(c, 0, TropicalWeight::One(), n));
    s = n;
  }
  for (unsigned char c : out) {
    int n = f.AddState();
    f.AddArc(s, StdArc(0, c, TropicalWeight::One(), n));
    s = n;
  }
  f.SetFinal(s, TropicalWeight(weight));
  return f;
}

StdVectorFst emit(std::string_view out) { return string_pair("", out); }
StdVectorFst consume(std::string_view in) { return string_pair(in, ""); }

// One byte of a set, copied (or mapped through `map`).
StdVectorFst byte_class(std::string_view chars) {
  StdVectorFst f;
  f.AddState();
  f.AddState();
  f.SetStart(0);
  f.SetFinal(1, TropicalWeight::One());
  for (unsigned char c : chars) f.AddArc(0, StdArc(c, c, TropicalWeight::One(), 1));
  return f;
}

StdVectorFst plus(StdVectorFst f) {
  fst::Closure(&f, fst::CLOSURE_PLUS);
  return f;
}

StdVectorFst seq(std::initializer_list<StdVectorFst> parts) {
  StdVectorFst f = *parts.begin();
  for (auto it = parts.begin() + 1; it != parts.end(); ++it) fst::Concat(&f, *it);
  return f;
}

StdVectorFst either(std::initializer_list<StdVectorFst> parts) {
  StdVectorFst f = *parts.begin();
  for (auto it = parts.begin() + 1; it != parts.end(); ++it) fst::Union(&f, *it);
  return f;
}

std::string finish(StdVectorFst f) {
  fst::RmEpsilon(&f);
  fst::ArcSort(&f, fst::ILabelCompare<StdArc>());
  return to_bytes(f);
}

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kWordChars =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.,!?'()-$";

}  // namespace

std::string write_fst(const FstSpec& spec) {
  StdVectorFst f;
  for (int i = 0; i < spec.num_states; ++i) f.AddState();
  if (spec.start >= 0) f.SetStart(spec.start);
  for (auto [state, weight] : spec.finals) f.SetFinal(state, TropicalWeight(weight));
  for (const ArcSpec& a : spec.arcs) f.AddArc(a.from, StdArc(a.ilabel, a.olabel, TropicalWeight(a.weight), a.to));
  if (spec.sort_arcs) fst::ArcSort(&f, fst::ILabelCompare<StdArc>());
  if (spec.with_symbol_tables) {
    fst::SymbolTable symbols("bytes");
    symbols.AddSymbol("<eps>", 0);
    symbols.AddSymbol("a", 'a');
    f.SetInputSymbols(&symbols);
    f.SetOutputSymbols(&symbols);
  }
  return to_bytes(f);
}

std::string string_map_fst(const std::vector<std::tuple<std::string, std::string, float>>& rows) {
  StdVectorFst f;
  int root = f.AddState();
  f.SetStart(root);
  for (const auto& [in, out, weight] : rows) {
    StdVectorFst row = string_pair(in, out, weight);
    fst::Union(&f, row);
  }
  return finish(f);
}

std::string toy_classify_en() {
  // Digits read one at a time, each copied, between the opening and closing text.
  StdVectorFst cardinal = seq({emit("tokens { cardinal { integer: \""), plus(byte_class(kDigits)), emit("\" } } ")});
  StdVectorFst time = seq({emit("tokens { time { hours: \""), byte_class(kDigits), byte_class(kDigits),
                           consume(":"), emit("\" minutes: \""), byte_class(kDigits), byte_class(kDigits),
                           emit("\" } } ")});
  StdVectorFst word = seq({emit("tokens { name: \""), plus(byte_class(kWordChars)), emit("\" } ")});
  StdVectorFst token = either({cardinal, time, word});
  StdVectorFst more = seq({consume(" "), token});
  fst::Closure(&more, fst::CLOSURE_STAR);
  return finish(seq({token, more}));
}

std::string toy_verbalize_en() {
  static constexpr std::string_view kNames[10] = {"zero", "one", "two",   "three", "four",
                                                  "five", "six", "seven", "eight", "nine"};
  StdVectorFst digit = string_pair("0", "zero ");
  for (int d = 1; d < 10; ++d) {
    StdVectorFst one = string_pair(std::string(1, static_cast<char>('0' + d)), std::string(kNames[d]) + " ");
    fst::Union(&digit, one);
  }
  StdVectorFst cardinal = seq({consume(" tokens {  cardinal { integer: \""), plus(digit), consume("\"  }  } ")});
  StdVectorFst digits2 = seq({byte_class(kDigits), byte_class(kDigits)});
  StdVectorFst time = seq({consume(" tokens {  time { minutes: \""), digits2, consume("\" hours: \""),
                           emit(" past "), digits2, consume("\"  }  } ")});
  StdVectorFst word = seq({consume(" tokens { name: \""), plus(byte_class(kWordChars)), consume("\"  } ")});
  return finish(either({cardinal, time, word}));
}

std::string toy_postprocess_en() {
  StdVectorFst any = byte_class(std::string(kWordChars) + std::string(kDigits) + " ");
  StdVectorFst oh = string_pair("zero", "oh", -1);
  StdVectorFst piece = either({any, oh});
  fst::Closure(&piece, fst::CLOSURE_STAR);
  return finish(piece);
}

std::string gzip_member(std::string_view bytes, std::string_view file_name) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  gz_header header{};
  std::string name(file_name);
  header.name = reinterpret_cast<Bytef*>(name.data());
  header.time = 1700000000;
  header.os = 3;
  deflateSetHeader(&z, &header);
  std::string out;
  out.resize(deflateBound(&z, static_cast<uLong>(bytes.size())) + name.size() + 64);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&z, Z_FINISH);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(out.size() - z.avail_out);
  return out;
}

}  // namespace txnorm::testkit
