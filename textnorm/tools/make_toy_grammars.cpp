// Build-time tool: writes the toy English grammars as gzip members into the
// folder given on the command line, for the test build of the library.
#include <cstdio>
#include <fstream>
#include <string>

#include "textnorm/tools/testkit/ToyGrammars.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const std::pair<const char*, std::string> files[] = {
      {"en_classify.fst", txnorm::testkit::toy_classify_en()},
      {"en_verbalize.fst", txnorm::testkit::toy_verbalize_en()},
      {"en_postprocess.fst", txnorm::testkit::toy_postprocess_en()},
  };
  for (const auto& [name, bytes] : files) {
    std::ofstream out(dir + "/" + name + ".gz", std::ios::binary | std::ios::trunc);
    const std::string member = txnorm::testkit::gzip_member(bytes, name);
    out.write(member.data(), static_cast<std::streamsize>(member.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s/%s.gz\n", dir.c_str(), name);
      return 1;
    }
  }
  return 0;
}
