#include "speech/foundation/internal/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace brannowick::internal {

void writeFileAtomically(const std::filesystem::path& destination, std::string_view content) {
  namespace fs = std::filesystem;
  std::string name = ".";
  name.append(destination.filename().string()).append(".XXXXXX");
  std::string pattern = (destination.parent_path() / name).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) throw fs::filesystem_error("Could not create a temporary file", destination, std::error_code(errno, std::generic_category()));
  const fs::path temporary(pattern);
  auto fail = [&](int error) {
    ::close(fd);
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw fs::filesystem_error("Could not write", destination, std::error_code(error, std::generic_category()));
  };
  std::string_view rest = content;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    rest.remove_prefix(static_cast<size_t>(n));
  }
  if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0) fail(errno);
  ::close(fd);
  std::error_code ec;
  fs::rename(temporary, destination, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw fs::filesystem_error("Could not replace", destination, ec);
  }
}

}  // namespace brannowick::internal
