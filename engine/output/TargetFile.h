// What a name that is to be written stands for, decided in one place for the
// output and for the side documents.
#ifndef QUILLON_ENGINE_OUTPUT_TARGETFILE_H
#define QUILLON_ENGINE_OUTPUT_TARGETFILE_H

#include <sys/stat.h>

#include <string>
#include <system_error>

namespace quillon {

enum class TargetKind {
  kMissing,       // nothing there yet (the folder may be missing too)
  kRegular,       // a regular file, or a symbolic link to one
  kFolder,        // a folder, or a link to one
  kOther,         // a device, a pipe or a socket, or a link to one
  kDanglingLink,  // a symbolic link to a place that does not exist
};

struct Target {
  TargetKind kind = TargetKind::kMissing;
  // Where the bytes go: the name itself, or for a link the file it leads
  // to, so that a rename replaces that file and the link stays.
  std::string path;
  bool bLink = false;
  struct stat status {};  // of the file itself (a link followed); when it exists
  // Why the name may not be written whatever its kind allows: the user may
  // not write the file (EACCES, as the shell's `>` refuses it), a link loop
  // (ELOOP), a link swapped while it was looked at (EAGAIN), a part of the
  // path that is not a folder (ENOTDIR). Empty when nothing stands against
  // it.
  std::error_code error;
};

// Looks at pszPath once: lstat, then for a link where it leads and, for a
// regular file, whether that is still the file the link names, then whether
// the user may write it. A link to a pipe, a device or a socket keeps
// pszPath as its path: /dev/fd/N of a pipe leads to "pipe:[N]", which is
// no name to open, but opening the link reaches the pipe.
Target ClassifyTarget(const char* pszPath);

// The folder part and the last part of a path: "." for a name without a
// slash, "/" for one right under the root; the name is empty when the path
// ends in a slash.
void SplitPath(const std::string& path, std::string& folder, std::string& name);

// A file that the run reads, held (O_PATH, not opened for reading) from the
// start of the run to its end, so that its inode number cannot pass to a
// file that another process creates meanwhile: a file with the same device
// and inode is this very file, whatever renames happened since. A name
// that cannot be opened holds nothing and is no file.
class HeldFile {
 public:
  explicit HeldFile(const char* pszPath);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  // Whether status (of an existing file) is of this file.
  bool Is(const struct stat& status) const;

 private:
  int m_nFd = -1;
  struct stat m_status {};
};

}  // namespace quillon

#endif  // QUILLON_ENGINE_OUTPUT_TARGETFILE_H
