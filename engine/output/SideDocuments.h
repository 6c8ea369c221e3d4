// The documents a stylesheet writes besides the output (exsl:document,
// xsl:document): part of the run, all or nothing with it.
#ifndef QUILLON_ENGINE_OUTPUT_SIDEDOCUMENTS_H
#define QUILLON_ENGINE_OUTPUT_SIDEDOCUMENTS_H

#include "engine/output/StagedFile.h"
#include "engine/output/TargetFile.h"

#include <libxslt/security.h>
#include <sys/types.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

namespace quillon {

class PreparedOutput;

// Where a file is or is to be: its folder (device and inode) and its name
// there. Another process's rename gives the file at a name a new inode, but
// leaves the place what it is; this is what tells whether two names of one
// run are one file to write.
struct Place {
  bool bKnown = false;  // false when the folder is not there
  dev_t nDevice = 0;
  ino_t nFolder = 0;
  std::string name;
  bool operator==(const Place& other) const {
    return bKnown && other.bKnown && nDevice == other.nDevice && nFolder == other.nFolder &&
           name == other.name;
  }
  bool operator<(const Place& other) const {
    return std::tie(nDevice, nFolder, name) < std::tie(other.nDevice, other.nFolder, other.name);
  }
};
Place PlaceOf(const std::string& path);

// While a SideDocuments lives, every file that libxml2 is asked to write by
// name comes to it (process-wide, so one at a time). Each is written to a
// temporary file beside its target (see StagedFile.h) and renamed into place
// by Commit, together with the output, once everything else has succeeded.
// Without a Commit that succeeded, the destructor removes every temporary
// file and every folder it created (if still empty), so a failed run leaves
// nothing behind; so does a fatal signal (StagedFile.h). No descriptor is
// held per document, only one per folder that documents go to.
//
// A write fails, and with it the run, when the target is on the network
// (whatever its escaping), is the run's input or stylesheet (the very
// files, held since the run began, so that another run's renames meanwhile
// cannot make a new file look like them), lies under
// something that is not a folder or under a file that this run writes (a
// document or the output: one would be the folder of the other), is a
// folder, a device or a pipe, a dangling symbolic link or a link loop, a
// file the user may not write, or when the system refuses a folder, the
// file or a write. What a name stands for, links included, is decided as
// for the output (TargetFile.h). A document aimed at the output is the page
// when the main result is empty (see Commit).
class SideDocuments {
 public:
  // output was opened (OpenOutput) for pszOutput; input and stylesheet are
  // held for the run's whole life, and outlive this object.
  SideDocuments(const char* pszOutput, const PreparedOutput& output, const HeldFile& input,
                const HeldFile& stylesheet);
  ~SideDocuments();
  SideDocuments(const SideDocuments&) = delete;
  SideDocuments& operator=(const SideDocuments&) = delete;

  // What the transformation gets as its output file, the base that relative
  // side document names resolve against: the output's name as a URI, so
  // they land in its folder (libxslt checks at the end that this name may
  // be written; CheckWrite lets it through); null (the working directory)
  // when the output is written directly, not staged (a device, a pipe).
  const char* Base() const { return m_base.empty() ? nullptr : m_base.c_str(); }

  // The first failure, empty when none: the side document and the reason.
  [[nodiscard]] std::error_code Error();
  const std::string& FailedPath() const { return m_failedPath; }
  // What the failed document's name stood for, for a hint.
  TargetKind FailedKind() const { return m_failedKind; }

  // Puts every document into place in the order they were written (a later
  // one to the same place wins), then the output, with the fatal signals
  // held back meanwhile (StagedFile.h), so that a signal finds all of them
  // still staged or all in place. A document aimed at the output takes its
  // place when the main result is empty, gives way to it when the document
  // is empty, and otherwise fails the commit (kOverwritesRunFile). A
  // failure puts back every file replaced so far and removes every new one:
  // then failedPath names the document, or is empty when the output failed.
  [[nodiscard]] std::error_code Commit(PreparedOutput& output, std::string& failedPath);

  // For XSLT_SECPREF_WRITE_FILE: refuses network targets and makes the
  // folders that the target needs (remembered, so that a failed run removes
  // them again; one that another process made meanwhile is used, not
  // remembered); 0 refuses, with the reason kept for the run. The run is
  // the one the context's _private points to (RunState.h), whose
  // pSideDocuments the processor sets.
  static int CheckWrite(xsltSecurityPrefsPtr pSecurity, xsltTransformContextPtr pContext,
                        const char* pszPath);

  // Makes this class the only writer that libxml2 has for names;
  // RestoreDefaultOutput puts back the library's own handlers.
  static void InstallOutputHandlers();
  static void RestoreDefaultOutput();

  struct Document;  // one staged file

 private:
  static void* Open(const char* pszName);
  static int Write(void* pContext, const char* pBuffer, int nLength);
  static int Close(void* pContext);

  void Fail(const std::string& path, std::error_code error,
            TargetKind kind = TargetKind::kMissing);
  // An open that failed under every spelling the library tried becomes the
  // run's failure once the next document begins, or the run ends.
  void SettlePending();
  void* OpenDocument(const char* pszName);
  // Whether path, which does not exist, is where the output or a document
  // of this run goes.
  bool IsToBeAFile(const std::string& path) const;
  // Makes the folders that a document in folder needs.
  std::error_code MakeFoldersFor(const std::string& folder);
  // The folder opened once for all the documents in it.
  std::shared_ptr<const StagingFolder> FolderFor(const std::string& folder,
                                                 std::error_code& error);

  std::vector<std::unique_ptr<Document>> m_documents;
  std::vector<std::unique_ptr<MadeFolder>> m_createdFolders;  // in the order of creation
  std::map<std::pair<dev_t, ino_t>, std::shared_ptr<const StagingFolder>> m_folders;
  std::set<Place> m_newNames;  // of documents not there yet
  Place m_page;                // where the output goes
  const HeldFile& m_input;
  const HeldFile& m_stylesheet;
  std::string m_base;    // the output as a URI, or empty
  std::string m_output;  // the output's name, when m_base is set
  std::string m_failedPath;
  TargetKind m_failedKind = TargetKind::kMissing;
  std::error_code m_error;
  // A failed open that the library may still retry under another spelling
  // of the name; it counts once the next document starts or the run ends.
  std::string m_pendingPath;
  TargetKind m_pendingKind = TargetKind::kMissing;
  std::error_code m_pendingError;
  mode_t m_nNewFileMode;
};

}  // namespace quillon

#endif  // QUILLON_ENGINE_OUTPUT_SIDEDOCUMENTS_H
