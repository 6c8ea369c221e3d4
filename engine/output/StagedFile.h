// A file written under a temporary name beside its target and put in place
// by a rename only when the caller says so.
#ifndef QUILLON_ENGINE_OUTPUT_STAGEDFILE_H
#define QUILLON_ENGINE_OUTPUT_STAGEDFILE_H

#include <signal.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace quillon {

// An open folder that staged files are named in. The files of one folder
// share it, so that thousands of staged files cost one descriptor.
class StagingFolder {
 public:
  // Takes over nFd.
  explicit StagingFolder(int nFd) : m_nFd(nFd) {}
  ~StagingFolder();
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  int Fd() const { return m_nFd; }

 private:
  int m_nFd;
};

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
  [[nodiscard]] std::error_code Create(int nDirFd, const std::string& name);
  // The same in a folder shared with other staged files.
  [[nodiscard]] std::error_code Create(std::shared_ptr<const StagingFolder> pFolder, const std::string& name);
  // The temporary file's descriptor, -1 once closed.
  int Fd() const { return m_nFd; }
  // Closes the descriptor; the error that close(2) may be the first to see.
  [[nodiscard]] std::error_code Close();
  // Closes if still open, gives the file nMode and renames it over the target.
  // On failure the temporary file is removed.
  [[nodiscard]] std::error_code Commit(mode_t nMode);
  // As Commit, but so that Undo can put back what was there: a file that is
  // replaced is swapped with the new one and kept under the temporary name
  // (so Discard, the destructor or the signal clean-up remove it). On
  // failure the target is as it was and the temporary file is still there.
  [[nodiscard]] std::error_code CommitUndoable(mode_t nMode);
  // After CommitUndoable: the replaced file goes back, or a target that was
  // new is removed; the new content is the temporary file again.
  void Undo();
  // Removes the temporary file (if not committed), or the file that
  // CommitUndoable replaced.
  void Discard();

  const std::string& Name() const { return m_name; }
  int DirFd() const { return m_pFolder ? m_pFolder->Fd() : -1; }

  // An entry of the list that the signal handler walks.
  struct Slot;

 private:
  enum class Placed { kNo, kSwapped, kCreated };

  std::shared_ptr<const StagingFolder> m_pFolder;
  int m_nFd = -1;
  std::string m_name;       // the target, in the directory
  std::string m_temporary;  // empty when there is no temporary file
  Placed m_placed = Placed::kNo;
  Slot* m_pSlot = nullptr;  // where a signal handler finds the temporary name
};

// A folder made for staged files. Until Keep, Remove and the signal
// clean-up (after the staged files, deepest first) remove it again, but only
// when it is still empty, so a file that somebody else put there stays.
class MadeFolder {
 public:
  MadeFolder() = default;
  ~MadeFolder() { Remove(); }
  MadeFolder(const MadeFolder&) = delete;
  MadeFolder& operator=(const MadeFolder&) = delete;

  // Makes path (relative to the working directory, which the process must
  // not change while the folder is kept track of). A folder that exists
  // already, because another process made it a moment ago, is no failure but
  // is not this one's to remove: Made() then stays false.
  [[nodiscard]] std::error_code Make(const std::string& path);
  bool Made() const { return m_pSlot != nullptr; }
  void Remove();
  void Keep();

  struct Slot;

 private:
  Slot* m_pSlot = nullptr;
};

// Makes every missing folder on the way to folder (relative to the working
// directory), outermost first, each added to made; one that exists, or that
// another process makes meanwhile, is used and not added. A folder that
// bIsToBeAFile says the caller writes as a file is refused (ENOTDIR), as is
// a part that is no folder. Another run that failed removes the empty
// folders it made, perhaps while this chain is being made or used: a part
// that vanishes makes the walk start again, and a caller whose folder
// vanished before its file was in it calls this again. Never loses to such
// clean-ups but a bounded number of times in a row.
[[nodiscard]] std::error_code MakeFolders(
    const std::string& folder, std::vector<std::unique_ptr<MadeFolder>>& made,
    const std::function<bool(const std::string&)>& bIsToBeAFile = nullptr);

// How often in a row a folder may vanish under a run before it gives up.
constexpr int kVanishedFolderTries = 64;

// Whether the open folder nDirFd was removed (a file made in it fails with
// ENOENT then, as in a folder where no file can be made, such as /proc's).
bool HasVanished(int nDirFd);

// While one lives, the signals that the clean-up handles wait: the thread
// that made it blocks them, and a handler that runs on another thread
// leaves the clean-up and the process's end until the object goes. A run's
// files go into place within one, so that a signal finds them all still
// staged or all in place. One at a time.
class CleanupSignalsHeld {
 public:
  CleanupSignalsHeld();
  ~CleanupSignalsHeld();
  CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
  CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;

 private:
  sigset_t m_saved;
};

// From now on the clean-up runs on the fatal signals that it handles even
// when nothing is staged, and calls pfnFirst before anything else; null
// takes it away. pfnFirst must be safe in a signal handler. For what the
// process shows that must not outlive it, such as a line on a terminal.
void RunOnFatalSignals(void (*pfnFirst)());

// 0666 less the process's umask: the mode a new file gets from open(2).
mode_t NewFileMode();

}  // namespace quillon

#endif  // QUILLON_ENGINE_OUTPUT_STAGEDFILE_H
