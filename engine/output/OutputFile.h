// Writing a file all or nothing.
#ifndef QUILLON_ENGINE_OUTPUT_OUTPUTFILE_H
#define QUILLON_ENGINE_OUTPUT_OUTPUTFILE_H

#include "engine/output/StagedFile.h"
#include "engine/output/TargetFile.h"

#include <sys/types.h>

#include <functional>
#include <memory>
#include <system_error>
#include <vector>

namespace quillon {

// Writes one whole document to a descriptor; false when any write failed,
// with errno telling why when the system said so.
using DescriptorWriter = std::function<bool(int nFd)>;

// The output, opened before the run's work and then written, but for a
// regular file not yet in place.
class PreparedOutput {
 public:
  PreparedOutput() = default;
  ~PreparedOutput();
  PreparedOutput(const PreparedOutput&) = delete;
  PreparedOutput& operator=(const PreparedOutput&) = delete;

  // Writes the whole output. Staged, it then has its size; written
  // directly, the target may have a part of it after a failure.
  [[nodiscard]] std::error_code Write(const DescriptorWriter& writer);
  // Puts the new file in place and keeps the folders made for it; nothing
  // more for a target written directly.
  [[nodiscard]] std::error_code Commit();
  // Leaves the target as it was (a target written directly keeps what it
  // got); the folders made for it stay until the object goes, or Commit.
  void Discard();
  // Whether a staged output has no bytes (a stylesheet whose result is all
  // in side documents); false for a target written directly.
  bool IsEmptyStaged() const { return m_bWritten && m_how == How::kStaged && m_nSize == 0; }
  // Whether the output goes to a file beside its target and by a rename.
  bool IsStaged() const { return m_how == How::kStaged; }
  // What the name stood for when it was opened (or refused).
  const Target& GetTarget() const { return m_target; }

 private:
  friend std::error_code OpenOutput(const char*, PreparedOutput&);
  enum class How { kNone, kStandard, kInPlace, kStaged };

  Target m_target;
  How m_how = How::kNone;
  int m_nStandardFd = -1;
  // Before the staged file, so that the file goes before its folders do.
  std::vector<std::unique_ptr<MadeFolder>> m_madeFolders;
  StagedFile m_staged;
  bool m_bWritten = false;  // staged and written in full, not yet committed or dropped
  mode_t m_nMode = 0;
  off_t m_nSize = 0;
};

// Opens pszPath for the output as a shell's `>` would, but all or nothing,
// so that a target that cannot be written fails before any work is done: a
// regular file, or a path that does not exist yet, gets a temporary file in
// its folder (see StagedFile.h), which Commit renames over it. A missing
// folder is made, and removed again unless Commit succeeds (a folder that
// vanishes meanwhile, as another run cleans up, is made again). A new file
// gets 0666 less the umask, a replaced one keeps its mode (but not other
// hard links to it); a symbolic link to a regular file has its target
// replaced. What the path stands for is decided by ClassifyTarget
// (TargetFile.h), as for side documents.
//
// Written directly, and so perhaps in part after a failure: the file that
// standard output or standard error already has open (through that very
// descriptor, so that `>>` appends; Write flushes stdout first), and
// anything else that exists and is not a directory (a device, a pipe,
// /dev/fd/N of a pipe), opened only when written.
//
// Fails, creating nothing: an empty path, a directory, a path under a file,
// a dangling symbolic link or a link loop, an existing file or a device
// that the user may not write (EACCES, as `>` refuses it), a folder that
// cannot be made or written to. The result is empty on success, else the
// reason (EISDIR for a directory, ENOENT for an empty path or a dangling
// link, the system's own for the rest).
[[nodiscard]] std::error_code OpenOutput(const char* pszPath, PreparedOutput& prepared);

// OpenOutput and Write in one.
[[nodiscard]] std::error_code PrepareOutput(const char* pszPath, const DescriptorWriter& writer,
                                            PreparedOutput& prepared);

// PrepareOutput and Commit in one.
[[nodiscard]] std::error_code WriteAllOrNothing(const char* pszPath, const DescriptorWriter& writer);

// Writes all nLength bytes to nFd, again after a signal and after a short
// write: the one policy for the page and the side documents. Returns
// nLength, or -1 with errno set (EIO where write gave no reason).
[[nodiscard]] int WriteAll(int nFd, const char* pBuffer, int nLength);

}  // namespace quillon

#endif  // QUILLON_ENGINE_OUTPUT_OUTPUTFILE_H
