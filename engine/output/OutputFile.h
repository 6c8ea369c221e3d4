// Writing a file all or nothing.
#ifndef QUILLON_ENGINE_OUTPUT_OUTPUTFILE_H
#define QUILLON_ENGINE_OUTPUT_OUTPUTFILE_H

#include "engine/output/StagedFile.h"

#include <sys/types.h>

#include <functional>
#include <system_error>

namespace quillon {

// Writes one whole document to a descriptor; false when any write failed,
// with errno telling why when the system said so.
using DescriptorWriter = std::function<bool(int nFd)>;

// The output written but, for a regular file, not yet in place.
class PreparedOutput {
 public:
  // Puts the new file in place; nothing to do for a target written directly.
  [[nodiscard]] std::error_code Commit();
  // Leaves the target as it was (a target written directly keeps what it got).
  void Discard();
  // Whether a staged output has no bytes (a stylesheet whose result is all
  // in side documents); false for a target written directly.
  bool IsEmptyStaged() const { return m_bStaged && m_nSize == 0; }

 private:
  friend std::error_code PrepareOutput(const char*, const DescriptorWriter&, PreparedOutput&);
  StagedFile m_staged;
  bool m_bStaged = false;
  mode_t m_nMode = 0;
  off_t m_nSize = 0;
};

// Gives the path the bytes that writer produces, as a shell's `>` would, but
// all or nothing: a regular file, or a path that does not exist yet, is
// written to a temporary file in the same directory (see StagedFile.h),
// which Commit renames over it. A new file gets 0666 less the umask, a
// replaced one keeps its mode (but not other hard links to it); a symbolic
// link to a regular file has its target replaced. What the path stands for
// is decided by ClassifyTarget (TargetFile.h), as for side documents.
//
// Written directly, and so perhaps in part after a failure: the file that
// standard output or standard error already has open (through that very
// descriptor, so that `>>` appends; the caller flushes stdout first), and
// anything else that exists and is not a directory (a device, a pipe).
//
// Fails, creating nothing: an empty path, a directory, a path in a missing
// directory, a dangling symbolic link or a link loop, an existing file
// that the user may not write (EACCES, as `>` refuses it); and when writer,
// a flush or a close fails. The result is empty on success, else the reason (EISDIR for a
// directory, ENOENT for an empty path or a missing directory, the system's
// own for the rest).
[[nodiscard]] std::error_code PrepareOutput(const char* pszPath, const DescriptorWriter& writer,
                              PreparedOutput& prepared);

// Whether PrepareOutput writes pszPath directly rather than by a rename: an
// existing path that is not a regular file, or the file that standard
// output or standard error has open.
bool IsWrittenDirectly(const char* pszPath);

// PrepareOutput and Commit in one.
[[nodiscard]] std::error_code WriteAllOrNothing(const char* pszPath, const DescriptorWriter& writer);

// Writes all nLength bytes to nFd, again after a signal and after a short
// write: the one policy for the page and the side documents. Returns
// nLength, or -1 with errno set (EIO where write gave no reason).
[[nodiscard]] int WriteAll(int nFd, const char* pBuffer, int nLength);

}  // namespace quillon

#endif  // QUILLON_ENGINE_OUTPUT_OUTPUTFILE_H
