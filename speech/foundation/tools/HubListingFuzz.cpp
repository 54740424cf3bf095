// Fuzz target of the hub listing decoder (see cmake/FuzzDriver.h for how it
// runs). The input is the hub's side of one listing: pages separated by NUL
// bytes, served in the order the lister asks for them; a page may start with
// "Link: ...\n" (its pagination header) or "!NNN\n" (its HTTP status). The
// lister must end with files or with DownloadError / ModelRegistry::Error;
// any other exception, a hang or a sanitizer report is a finding.
#include "cmake/FuzzDriver.h"
#include "speech/foundation/AppLogger.h"
#include "speech/foundation/DownloadError.h"
#include "speech/foundation/HFTreeLister.h"
#include "speech/foundation/ModelRegistry.h"

#include <string_view>
#include <vector>

using namespace brannowick;

namespace {

DataResult page(std::string_view text) {
  DataResult r;
  r.response.statusCode = 200;
  while (true) {
    const auto newline = text.find('\n');
    if (newline == std::string_view::npos) break;
    const std::string_view line = text.substr(0, newline);
    if (line.rfind("Link: ", 0) == 0) {
      r.response.headers.add("Link", std::string(line.substr(6)));
    } else if (line.size() == 4 && line[0] == '!') {
      r.response.statusCode = (line[1] - '0') * 100 + (line[2] - '0') * 10 + (line[3] - '0');
    } else {
      break;
    }
    text.remove_prefix(newline + 1);
  }
  r.body = std::string(text);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool configured = (ModelRegistry::setBaseURL("http://hub.test"), true);
  (void)configured;
  std::vector<std::string_view> pages;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (true) {
    const auto nul = rest.find('\0');
    pages.push_back(rest.substr(0, nul));
    if (nul == std::string_view::npos) break;
    rest.remove_prefix(nul + 1);
  }
  std::size_t next = 0;
  auto fetch = [&](const std::string&) { return next < pages.size() ? page(pages[next++]) : page("[]"); };
  try {
    HFTreeLister::listTree("T/r", "main", "", [](const std::string&, bool) { return true; }, fetch);
  } catch (const DownloadError&) {
  } catch (const ModelRegistry::Error&) {
  }
  for (const auto& p : pages) {
    (void)HFTreeLister::nextPageURL(page(p).response);
    (void)HFTreeLister::isSafeRepositoryPath(p);
  }
  return 0;
}

#ifndef ZOREL_LIBFUZZER
int main(int argc, char** argv) {
  using namespace std::string_literals;
  // Skipped entries are logged: keep the system log and the console quiet.
  AppLogger::setMinimumLevel(AppLogger::Level::fault);
  AppLogger::setMirrorsToConsole(false);
  return zorel::fuzz::runDriver(
      argc, argv,
      {"brannowick_hub_listing_fuzz",
       {R"(Link: <http://hub.test/p2>; rel="next"
[{"type":"file","path":"a.json","size":12},{"type":"directory","path":"m.mlmodelc"},{"type":"file","path":"b","size":1.5}])"s +
            '\0' + R"([{"type":"file","path":"m.mlmodelc/w.bin","size":7},{"type":"directory","path":"m.mlmodelc/d"}])" + '\0' +
            R"([{"type":"directory","path":"m.mlmodelc/d/e"}])" + '\0' + R"([{"type":"file","path":"2","size":1}])",
        "!429\n[]", "<html>busy</html>"},
       {"[", "]", "{", "}", ",", ":", "\"", "\"type\":\"directory\"", "\"type\":\"file\"", "\"path\":\"", "\"size\":", "/", "..",
        "1e400", "\\u0000", "Link: <http://hub.test/p", ">; rel=next\n", std::string(1, '\0')}});
}
#endif
