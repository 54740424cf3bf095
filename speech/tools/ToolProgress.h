#pragma once
// Progress lines on standard error, at most one per whole percent.

#include <cstdint>
#include <iostream>

namespace brannowick::tool {

class PercentPrinter {
 public:
  void operator()(double fraction, const char* what) {
    const int percent = static_cast<int>(fraction * 100);
    if (percent == last_) return;
    last_ = percent;
    std::cerr << "\r" << what << " " << percent << "%" << std::flush;
    if (percent >= 100) std::cerr << "\n";
  }
  void finish() {
    if (last_ >= 0 && last_ < 100) std::cerr << "\n";
  }

 private:
  int last_ = -1;
};

}  // namespace brannowick::tool
