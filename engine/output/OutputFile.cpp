#include "engine/output/OutputFile.h"

#include "engine/EngineError.h"
#include "engine/output/TargetFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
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

std::error_code Reason(int nErrno) { return std::error_code(nErrno, std::generic_category()); }

// Runs writer with errno cleared, so that LastError() afterwards tells its
// failure and not an older one.
bool RunWriter(const DescriptorWriter& writer, int nFd) {
  errno = 0;
  return writer(nFd);
}

// Standard output or standard error when the target is the file that one of
// them already has open, else -1.
int StandardDescriptorOf(const struct stat& target) {
  for (const int nFd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat open;
    if (::fstat(nFd, &open) == 0 && open.st_dev == target.st_dev && open.st_ino == target.st_ino)
      return nFd;
  }
  return -1;
}

// Devices and pipes cannot be replaced, only written.
std::error_code WriteInPlace(const char* pszPath, const DescriptorWriter& writer) {
  Descriptor fd(::open(pszPath, O_WRONLY | O_CLOEXEC | O_NOCTTY));
  if (fd.Get() < 0) return LastError();
  if (!RunWriter(writer, fd.Get())) return LastError();
  if (!fd.Close()) return LastError();
  return {};
}

}  // namespace

PreparedOutput::~PreparedOutput() {
  // The staged file first, then the folders made for it, deepest first; a
  // kept one, or one with somebody else's file in it, stays.
  m_staged.Discard();
  while (!m_madeFolders.empty()) m_madeFolders.pop_back();
}

std::error_code PreparedOutput::Write(const DescriptorWriter& writer) {
  switch (m_how) {
    case How::kNone:
      return Reason(EBADF);
    case How::kStandard:
      std::fflush(stdout);
      if (!RunWriter(writer, m_nStandardFd)) return LastError();
      return {};
    case How::kInPlace:
      return WriteInPlace(m_target.path.c_str(), writer);
    case How::kStaged:
      break;
  }
  std::error_code error;
  struct stat written;
  if (!RunWriter(writer, m_staged.Fd())) error = LastError();
  if (!error && ::fstat(m_staged.Fd(), &written) != 0) error = LastError();
  if (!error) error = m_staged.Close();
  if (error) {
    m_staged.Discard();
    m_how = How::kNone;
    return error;
  }
  m_nSize = written.st_size;
  m_bWritten = true;
  return {};
}

std::error_code PreparedOutput::Commit() {
  std::error_code error;
  if (m_bWritten) error = m_staged.Commit(m_nMode);
  m_bWritten = false;
  if (error) return error;
  // The page may also have come from a side document in the same folder.
  for (const auto& pFolder : m_madeFolders) pFolder->Keep();
  return {};
}

void PreparedOutput::Discard() {
  m_staged.Discard();
  m_bWritten = false;
}

std::error_code OpenOutput(const char* pszPath, PreparedOutput& prepared) {
  prepared.Discard();
  prepared.m_how = PreparedOutput::How::kNone;
  prepared.m_nSize = 0;
  if (!pszPath || !*pszPath) return Reason(ENOENT);
  const Target& target = prepared.m_target = ClassifyTarget(pszPath);
  // `quillon ... -html /dev/stdout >> build.log`: a second descriptor on the
  // log would start at its beginning and a rename would replace it, losing
  // what is already there.
  const bool bExists = target.kind != TargetKind::kMissing &&
                       target.kind != TargetKind::kDanglingLink;
  const int nStandard = bExists ? StandardDescriptorOf(target.status) : -1;
  if (nStandard >= 0) {
    prepared.m_how = PreparedOutput::How::kStandard;
    prepared.m_nStandardFd = nStandard;
    return {};
  }
  if (target.error) return target.error;
  switch (target.kind) {
    case TargetKind::kDanglingLink:
      return Reason(ENOENT);
    case TargetKind::kFolder:
      return Reason(EISDIR);
    case TargetKind::kOther:
      // Opened only to be written: a named pipe would wait for its reader
      // here, before the work.
      prepared.m_how = PreparedOutput::How::kInPlace;
      return {};
    case TargetKind::kMissing:
      prepared.m_nMode = NewFileMode();
      break;
    case TargetKind::kRegular:
      prepared.m_nMode = target.status.st_mode & 07777;
      break;
  }
  std::string folder, name;
  SplitPath(target.path, folder, name);
  if (name.empty()) return Reason(EISDIR);
  // The folder is opened first so that the temporary name never has to fit
  // into PATH_MAX. One that vanishes before the temporary file is in it
  // (another run removed it, empty) is made again.
  std::error_code error;
  for (int nTry = 0; nTry < kVanishedFolderTries; ++nTry) {
    error = MakeFolders(folder, prepared.m_madeFolders);
    if (error) return error;
    Descriptor dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0) {
      error = LastError();
    } else {
      error = prepared.m_staged.Create(dir.Get(), name);
      if (error && !HasVanished(dir.Get())) break;
    }
    if (error != std::errc::no_such_file_or_directory) break;
  }
  if (error) return error;
  prepared.m_how = PreparedOutput::How::kStaged;
  return {};
}

std::error_code PrepareOutput(const char* pszPath, const DescriptorWriter& writer,
                              PreparedOutput& prepared) {
  if (const std::error_code error = OpenOutput(pszPath, prepared)) return error;
  return prepared.Write(writer);
}

std::error_code WriteAllOrNothing(const char* pszPath, const DescriptorWriter& writer) {
  PreparedOutput prepared;
  if (const std::error_code error = PrepareOutput(pszPath, writer, prepared)) return error;
  return prepared.Commit();
}

int WriteAll(int nFd, const char* pBuffer, int nLength) {
  int nDone = 0;
  while (nDone < nLength) {
    const ssize_t n = ::write(nFd, pBuffer + nDone, static_cast<size_t>(nLength - nDone));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return -1;
    }
    nDone += static_cast<int>(n);
  }
  return nDone;
}

}  // namespace quillon
