#include "textnorm/src/itn/hi/HiText.h"

namespace txnorm::hi {

std::string join(const Pieces& pieces) {
  std::size_t size = 0;
  for (const std::string& p : pieces) size += p.size() + 1;
  std::string out;
  out.reserve(size);
  for (const std::string& p : pieces) {
    if (!out.empty() || &p != &pieces.front()) out.push_back(' ');
    out += p;
  }
  return out;
}

}  // namespace txnorm::hi
