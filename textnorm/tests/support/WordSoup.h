// Random texts of words drawn from a vocabulary, joined by single spaces, for
// the robustness tests: a seed always gives the same texts.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace txnorm::test {

class WordSoup {
 public:
  WordSoup(const std::vector<std::string>& vocabulary, int max_words, unsigned seed)
      : vocabulary_(vocabulary), random_(seed), pick_(0, vocabulary.size() - 1), length_(1, max_words) {}

  // One to max_words words.
  std::string next() {
    std::string text;
    for (int i = length_(random_); i > 0; --i) {
      if (!text.empty()) text += ' ';
      text += vocabulary_[pick_(random_)];
    }
    return text;
  }

 private:
  const std::vector<std::string>& vocabulary_;
  std::mt19937 random_;
  std::uniform_int_distribution<std::size_t> pick_;
  std::uniform_int_distribution<int> length_;
};

}  // namespace txnorm::test
