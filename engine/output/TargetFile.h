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

// Looks at pszPath once: lstat, then for a link where it leads and whether
// that is still the file the link names, then whether the user may write it.
Target ClassifyTarget(const char* pszPath);

}  // namespace quillon

#endif  // QUILLON_ENGINE_OUTPUT_TARGETFILE_H
