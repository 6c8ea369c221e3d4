// A file written under a temporary name beside its target and put in place
// by a rename only when the caller says so.
#ifndef QUILLON_ENGINE_STAGEDFILE_H
#define QUILLON_ENGINE_STAGEDFILE_H

#include <sys/types.h>

#include <string>
#include <system_error>

namespace quillon {

// The temporary file is created 0600, so nobody else can read the new
// content while it is written, and gets its final mode only just before the
// rename. It never outlives its StagedFile: the destructor removes it unless
// Commit renamed it, and so does a SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ
// or SIGPIPE that kills the process (for each signal whose action was the
// default when the first staged file was made; the process then still dies
// of that signal). Names are relative to a directory descriptor, so a target
// whose full path is close to PATH_MAX works.
class StagedFile {
 public:
  StagedFile() = default;
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Creates the temporary file in the directory nDirFd (which is duplicated,
  // not taken over), to be renamed to name, a single path component, later.
  std::error_code Create(int nDirFd, const std::string& name);
  // The temporary file's descriptor, -1 once closed.
  int Fd() const { return m_nFd; }
  // Closes the descriptor; the error that close(2) may be the first to see.
  std::error_code Close();
  // Closes if still open, gives the file nMode and renames it over the target.
  // On failure the temporary file is removed.
  std::error_code Commit(mode_t nMode);
  // Removes the temporary file (if not committed).
  void Discard();

  const std::string& Name() const { return m_name; }
  int DirFd() const { return m_nDirFd; }

  // An entry of the list that the signal handler walks.
  struct Slot;

 private:
  int m_nDirFd = -1;
  int m_nFd = -1;
  std::string m_name;       // the target, in the directory
  std::string m_temporary;  // empty when there is no temporary file
  Slot* m_pSlot = nullptr;  // where a signal handler finds the temporary name
};

// 0666 less the process's umask: the mode a new file gets from open(2).
mode_t NewFileMode();

}  // namespace quillon

#endif  // QUILLON_ENGINE_STAGEDFILE_H
