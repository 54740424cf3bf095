// brannowick-tool download: every file a model family needs, into the cache.
#include "speech/foundation/DownloadConfig.h"
#include "speech/foundation/ModelHubCache.h"
#include "speech/foundation/ModelHubDownload.h"
#include "speech/tools/ToolCommand.h"
#include "speech/tools/ToolProgress.h"
#include "speech/tools/ToolRepoArgument.h"

#include <ostream>

namespace brannowick::tool {

ToolCommand makeDownloadCommand() {
  return {"download", "<repo> [--variant V] [--dir MODELS_ROOT]",
          "Download the required files of a repository into the model cache (resumes interrupted files).",
          [](const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
            const auto parsed = parseArguments(args, {"variant", "dir"});
            if (parsed.positional.size() != 1) throw UsageError{"expected one repository"};
            const Repo repo = repoArgument(parsed.positional[0]);
            const std::filesystem::path root =
                parsed.option("dir") ? std::filesystem::path(*parsed.option("dir")) : ModelHub::modelsRoot();
            PercentPrinter printer;
            // The download fills the first half of the whole range; show it as 0-100 %.
            ModelHub::download(repo, root, parsed.option("variant"), {}, DownloadConfig::defaults(),
                               [&printer](const DownloadProgress& p) { printer(p.fractionCompleted * 2, "download"); });
            printer.finish();
            out << (root / repoFolderName(repo)).string() << "\n";
            return 0;
          }};
}

}  // namespace brannowick::tool
