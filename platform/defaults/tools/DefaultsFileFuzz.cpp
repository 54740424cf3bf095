// Fuzz target of the settings-file decoder (see cmake/FuzzDriver.h for how it
// runs). Whatever the text, decoding either refuses the whole file with
// DefaultsFileError or gives values; those values, written back and read
// again, must come back whole with nothing dropped. Any other exception, a
// mismatch or a sanitizer report is a finding.
#include "cmake/FuzzDriver.h"
#include "platform/defaults/internal/DefaultsFileCodec.h"

#include <cstdlib>
#include <iostream>
#include <string_view>

using namespace zorel::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DecodedDefaults decoded;
  try {
    decoded = decodeDefaultsFile(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const DefaultsFileError&) {
    return 0;
  }
  const std::string text = encodeDefaultsFile(decoded.values);
  DecodedDefaults again;
  try {
    again = decodeDefaultsFile(text);
  } catch (const DefaultsFileError& e) {
    std::cerr << "the written file does not read back: " << e.what() << "\n";
    std::abort();
  }
  if (!again.dropped.empty() || again.values != decoded.values) {
    std::cerr << "the written file reads back different: " << text << "\n";
    std::abort();
  }
  return 0;
}

#ifndef ZOREL_LIBFUZZER
int main(int argc, char** argv) {
  return zorel::fuzz::runDriver(
      argc, argv,
      {"zorel_platform_defaults_fuzz",
       {R"({"flag": true, "count": 3, "ratio": 0.5, "name": "Zorel", "list": ["a", 1, 2.5], "blob": {"$data": "aGk="},)"
        R"( "when": {"$date": 789.5}, "nested": {"$dict": {"$data": 1}}, "plain": {"x": {"y": [null]}}})",
        "{}", R"({"big": 18446744073709551615, "neg": -9223372036854775808, "esc": "\u00e9\ud83d\ude00\n"})"},
       {"{", "}", "[", "]", ":", ",", "\"", "\\u", "\\ud800", "1e400", "-0", "0.5e-3", "{\"$data\": ", "{\"$date\": ",
        "{\"$dict\": ", "null", "true", "\xff", "\xc3\xa9"}});
}
#endif
