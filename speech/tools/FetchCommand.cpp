// brannowick-tool fetch: one repository file into the cache (or a given file),
// resuming an earlier partial download.
#include "speech/foundation/DownloadConfig.h"
#include "speech/foundation/HFTreeLister.h"
#include "speech/foundation/ModelHubCache.h"
#include "speech/foundation/ModelHubFileDownload.h"
#include "speech/tools/ToolCommand.h"
#include "speech/tools/ToolProgress.h"
#include "speech/tools/ToolRepoArgument.h"

#include <ostream>

namespace brannowick::tool {

ToolCommand makeFetchCommand() {
  return {"fetch", "<repo> <path> [--size BYTES] [--revision R] [--to FILE]",
          "Download one file of a repository (its path as the hub lists it) with resume and retries.",
          [](const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
            const auto parsed = parseArguments(args, {"size", "revision", "to"});
            if (parsed.positional.size() != 2) throw UsageError{"expected a repository and a file path"};
            const Repo repo = repoArgument(parsed.positional[0]);
            const std::string& path = parsed.positional[1];
            if (!HFTreeLister::isSafeRepositoryPath(path)) throw UsageError{"not a plain relative path: " + path};
            std::int64_t size = -1;
            if (auto text = parsed.option("size")) {
              try {
                size = std::stoll(*text);
              } catch (const std::exception&) {
                throw UsageError{"--size needs a number of bytes"};
              }
            }
            std::filesystem::path destination;
            if (auto to = parsed.option("to")) {
              destination = *to;
            } else {
              std::string relative = path;
              if (auto sub = repoSubPath(repo); sub && relative.rfind(*sub + "/", 0) == 0)
                relative = relative.substr(sub->size() + 1);
              destination = ModelHub::modelsRoot() / repoFolderName(repo) / relative;
            }
            PercentPrinter printer;
            ModelHub::FileDownloadOptions options;
            options.progress = [&printer](std::int64_t written, std::int64_t total) {
              if (total > 0) printer(static_cast<double>(written) / static_cast<double>(total), "fetch");
            };
            const auto outcome =
                ModelHub::downloadFile(path, size, repoRemotePath(repo), parsed.option("revision").value_or(ModelHub::revision(repo)),
                                       destination, DownloadConfig::defaults(), options);
            printer.finish();
            switch (outcome) {
              case ModelHub::FileDownloadOutcome::alreadyPresent: out << "already present: "; break;
              case ModelHub::FileDownloadOutcome::createdEmpty: out << "created empty: "; break;
              case ModelHub::FileDownloadOutcome::downloaded: out << "downloaded: "; break;
            }
            out << destination.string() << "\n";
            return 0;
          }};
}

}  // namespace brannowick::tool
