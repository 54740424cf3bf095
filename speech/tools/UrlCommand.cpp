// brannowick-tool url: the download address of one repository file.
#include "speech/foundation/DownloadConfig.h"
#include "speech/foundation/ModelHubCache.h"
#include "speech/foundation/ModelHubFileDownload.h"
#include "speech/tools/ToolCommand.h"
#include "speech/tools/ToolRepoArgument.h"

#include <ostream>

namespace brannowick::tool {

ToolCommand makeUrlCommand() {
  return {"url", "<repo|organisation/name> <path> [--revision R]",
          "Print the hub address the download uses for a file (path percent-encoded, overrides applied).",
          [](const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
            const auto parsed = parseArguments(args, {"revision"});
            if (parsed.positional.size() != 2) throw UsageError{"expected a repository and a file path"};
            std::string repoId = parsed.positional[0];
            std::string revision = "main";
            if (auto repo = repoFromCaseName(repoId).has_value() ? repoFromCaseName(repoId) : repoFromRawValue(repoId)) {
              repoId = repoRemotePath(*repo);
              revision = ModelHub::revision(*repo);
            }
            revision = parsed.option("revision").value_or(revision);
            out << ModelHub::fileRequest(parsed.positional[1], repoId, revision, DownloadConfig::defaults().timeout).url
                << "\n";
            return 0;
          }};
}

}  // namespace brannowick::tool
