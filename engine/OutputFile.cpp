#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <system_error>

namespace quillon {

namespace {

// Closes the descriptor it holds unless Close() already did; Close() reports
// the error that close(2) may be the first to see (a full disk, a network
// file system).
class Descriptor {
 public:
  explicit Descriptor(int nFd) : m_nFd(nFd) {}
  ~Descriptor() {
    if (m_nFd >= 0) ::close(m_nFd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int Get() const { return m_nFd; }
  bool Close() {
    const int nFd = m_nFd;
    m_nFd = -1;
    return ::close(nFd) == 0;
  }

 private:
  int m_nFd;
};

// The directory part of a path, "." when it has none.
std::string DirectoryOf(const std::string& path) {
  const std::string::size_type nSlash = path.rfind('/');
  if (nSlash == std::string::npos) return ".";
  if (nSlash == 0) return "/";
  return path.substr(0, nSlash);
}

// Creates a new file in the directory, readable and writable as far as the
// umask allows, under a name no other file has; -1 when that fails (a missing
// directory included).
int CreateTemporary(const std::string& directory, std::string& nameOut) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kLetters) - 2);
  for (int nTry = 0; nTry < 100; ++nTry) {
    std::string name = directory + "/.quillon-";
    for (int i = 0; i < 8; ++i) name += kLetters[pick(random)];
    name += ".tmp";
    const int nFd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (nFd >= 0) {
      nameOut = name;
      return nFd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// The reason errno gives for the call that just failed; a writer that failed
// without the system saying why (a serialiser's own error) is an I/O error.
std::error_code LastError() {
  return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

std::error_code Reason(int nErrno) { return std::error_code(nErrno, std::generic_category()); }

// Runs writer with errno cleared, so that LastError() afterwards tells its
// failure and not an older one.
bool RunWriter(const DescriptorWriter& writer, int nFd) {
  errno = 0;
  return writer(nFd);
}

// Devices and pipes cannot be replaced, only written.
std::error_code WriteInPlace(const char* pszPath, const DescriptorWriter& writer) {
  Descriptor fd(::open(pszPath, O_WRONLY | O_CLOEXEC | O_NOCTTY));
  if (fd.Get() < 0) return LastError();
  if (!RunWriter(writer, fd.Get())) return LastError();
  if (!fd.Close()) return LastError();
  return {};
}

// pExisting is the target's status, or null for a new file.
std::error_code WriteByRename(const std::string& target, const struct stat* pExisting,
                              const DescriptorWriter& writer) {
  std::string temporary;
  Descriptor fd(CreateTemporary(DirectoryOf(target), temporary));
  if (fd.Get() < 0) return LastError();
  std::error_code error;
  if (!RunWriter(writer, fd.Get()))
    error = LastError();
  else if (pExisting && ::fchmod(fd.Get(), pExisting->st_mode & 07777) != 0)
    error = LastError();
  // No fsync: what is promised is that a failed run leaves the target as it
  // was, not durability across a power cut, and a sync per run would cost
  // more than a small transformation itself (the file systems we run on
  // already order a replacing rename after the file's data).
  if (!fd.Close() && !error) error = LastError();
  if (!error && ::rename(temporary.c_str(), target.c_str()) != 0) error = LastError();
  if (error) ::unlink(temporary.c_str());
  return error;
}

}  // namespace

std::error_code WriteAllOrNothing(const char* pszPath, const DescriptorWriter& writer) {
  if (!pszPath || !*pszPath) return Reason(ENOENT);
  struct stat status;
  if (::stat(pszPath, &status) != 0) {
    if (errno != ENOENT) return LastError();
    // A symbolic link that leads nowhere: replacing the link would not write
    // where it points, and following it means creating files elsewhere.
    struct stat link;
    if (::lstat(pszPath, &link) == 0) return Reason(ENOENT);
    return WriteByRename(pszPath, nullptr, writer);
  }
  if (S_ISDIR(status.st_mode)) return Reason(EISDIR);
  if (!S_ISREG(status.st_mode)) return WriteInPlace(pszPath, writer);

  // Renaming over a symbolic link would replace the link; the file it leads
  // to is what the user meant.
  std::string target = pszPath;
  struct stat link;
  if (::lstat(pszPath, &link) != 0) return LastError();
  if (S_ISLNK(link.st_mode)) {
    char szResolved[PATH_MAX];
    struct stat resolved;
    if (!::realpath(pszPath, szResolved) || ::stat(szResolved, &resolved) != 0) return LastError();
    // Swapped between the two looks: write nothing rather than guess.
    if (resolved.st_dev != status.st_dev || resolved.st_ino != status.st_ino) return Reason(EAGAIN);
    target = szResolved;
  }
  return WriteByRename(target, &status, writer);
}

}  // namespace quillon
