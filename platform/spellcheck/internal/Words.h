// The words a spelling check looks at: runs of letters and digits, with
// apostrophes (' and ’) inside them. Byte offsets into the text.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace zorel::platform::spellcheck_internal {

struct Word {
  std::size_t offset = 0;
  std::size_t length = 0;
  bool digitsOnly = false;
};

std::vector<Word> words(std::string_view text, std::size_t startingAt);

}  // namespace zorel::platform::spellcheck_internal
