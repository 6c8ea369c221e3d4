#include "engine/output/TargetFile.h"

#include "engine/EngineError.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace quillon {

Target ClassifyTarget(const char* pszPath) {
  Target target;
  target.path = pszPath;
  struct stat link;
  if (::lstat(pszPath, &link) != 0) {
    if (errno != ENOENT) target.error = LastError();
    return target;
  }
  target.status = link;
  if (S_ISLNK(link.st_mode)) {
    target.bLink = true;
    if (::stat(pszPath, &target.status) != 0) {
      // Replacing the link would not write where it points, and following
      // it means creating files elsewhere.
      if (errno == ENOENT)
        target.kind = TargetKind::kDanglingLink;
      else
        target.error = LastError();
      return target;
    }
    // Only a regular file is replaced by a rename, which must name it.
    if (S_ISREG(target.status.st_mode)) {
      const std::unique_ptr<char, decltype(&std::free)> pResolved(::realpath(pszPath, nullptr),
                                                                  &std::free);
      struct stat resolved;
      if (!pResolved || ::stat(pResolved.get(), &resolved) != 0) {
        target.error = LastError();
      } else if (resolved.st_dev != target.status.st_dev ||
                 resolved.st_ino != target.status.st_ino) {
        // Swapped between the two looks: write nothing rather than guess.
        target.error = std::make_error_code(std::errc::resource_unavailable_try_again);
      } else {
        target.path = pResolved.get();
      }
    }
  }
  switch (target.status.st_mode & S_IFMT) {
    case S_IFREG:
      target.kind = TargetKind::kRegular;
      // Refused as `>` refuses it: a rename would otherwise replace a file
      // that only the folder's permissions let us touch.
      if (!target.error && ::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0)
        target.error = LastError();
      break;
    case S_IFDIR:
      target.kind = TargetKind::kFolder;
      break;
    default:
      target.kind = TargetKind::kOther;
      // A device or pipe the user may not write fails now, not after the
      // work.
      if (!target.error && ::faccessat(AT_FDCWD, pszPath, W_OK, AT_EACCESS) != 0)
        target.error = LastError();
      break;
  }
  return target;
}

void SplitPath(const std::string& path, std::string& folder, std::string& name) {
  const std::string::size_type nSlash = path.rfind('/');
  folder = nSlash == std::string::npos ? "." : nSlash == 0 ? "/" : path.substr(0, nSlash);
  name = nSlash == std::string::npos ? path : path.substr(nSlash + 1);
}

HeldFile::HeldFile(const char* pszPath) {
  m_nFd = ::open(pszPath, O_PATH | O_CLOEXEC);
  if (m_nFd >= 0 && ::fstat(m_nFd, &m_status) != 0) {
    ::close(m_nFd);
    m_nFd = -1;
  }
}

HeldFile::~HeldFile() {
  if (m_nFd >= 0) ::close(m_nFd);
}

bool HeldFile::Is(const struct stat& status) const {
  return m_nFd >= 0 && status.st_dev == m_status.st_dev && status.st_ino == m_status.st_ino;
}

}  // namespace quillon
