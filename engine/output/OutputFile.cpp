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

// Writes the temporary file for target, whose directory part is opened
// first so that the temporary name never has to fit into PATH_MAX; nSize
// gets the number of bytes written.
std::error_code WriteStaged(const std::string& target, const DescriptorWriter& writer,
                            StagedFile& staged, off_t& nSize) {
  const std::string::size_type nSlash = target.rfind('/');
  const std::string name = nSlash == std::string::npos ? target : target.substr(nSlash + 1);
  if (name.empty()) return Reason(EISDIR);
  const std::string directory =
      nSlash == std::string::npos ? "." : nSlash == 0 ? "/" : target.substr(0, nSlash);
  Descriptor dir(::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() < 0) return LastError();
  if (const std::error_code error = staged.Create(dir.Get(), name)) return error;
  std::error_code error;
  struct stat written;
  if (!RunWriter(writer, staged.Fd())) error = LastError();
  if (!error && ::fstat(staged.Fd(), &written) != 0) error = LastError();
  if (!error) error = staged.Close();
  if (error) staged.Discard();
  nSize = error ? 0 : written.st_size;
  return error;
}

}  // namespace

std::error_code PreparedOutput::Commit() {
  if (!m_bStaged) return {};
  m_bStaged = false;
  return m_staged.Commit(m_nMode);
}

void PreparedOutput::Discard() {
  m_staged.Discard();
  m_bStaged = false;
}

std::error_code PrepareOutput(const char* pszPath, const DescriptorWriter& writer,
                              PreparedOutput& prepared) {
  prepared.Discard();
  prepared.m_nSize = 0;
  if (!pszPath || !*pszPath) return Reason(ENOENT);
  const Target target = ClassifyTarget(pszPath);
  // `quillon ... -html /dev/stdout >> build.log`: a second descriptor on the
  // log would start at its beginning and a rename would replace it, losing
  // what is already there.
  const bool bExists = target.kind != TargetKind::kMissing &&
                       target.kind != TargetKind::kDanglingLink;
  const int nStandard = bExists ? StandardDescriptorOf(target.status) : -1;
  if (nStandard >= 0) {
    std::fflush(stdout);
    if (!RunWriter(writer, nStandard)) return LastError();
    return {};
  }
  if (target.error) return target.error;
  switch (target.kind) {
    case TargetKind::kDanglingLink:
      return Reason(ENOENT);
    case TargetKind::kFolder:
      return Reason(EISDIR);
    case TargetKind::kOther:
      return WriteInPlace(pszPath, writer);
    case TargetKind::kMissing:
      prepared.m_nMode = NewFileMode();
      break;
    case TargetKind::kRegular:
      prepared.m_nMode = target.status.st_mode & 07777;
      break;
  }
  if (const std::error_code error =
          WriteStaged(target.path, writer, prepared.m_staged, prepared.m_nSize))
    return error;
  prepared.m_bStaged = true;
  return {};
}

bool IsWrittenDirectly(const char* pszPath) {
  const Target target = ClassifyTarget(pszPath);
  switch (target.kind) {
    case TargetKind::kMissing:
    case TargetKind::kDanglingLink:
      return false;
    case TargetKind::kFolder:
    case TargetKind::kOther:
      return true;
    case TargetKind::kRegular:
      return StandardDescriptorOf(target.status) >= 0;
  }
  return false;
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
