// Writing all or nothing when the writer itself fails part-way, which a
// whole run cannot provoke on a regular file.
#include "engine/output/OutputFile.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class OutputFileTest : public TempFolderTest {
 protected:
  size_t Count() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()));
  }
};

// Writes some bytes, then reports a failure, as a serialiser does when the
// disk fills up half-way.
bool FailHalfWay(int nFd) { return ::write(nFd, "half", 4) == 4 && false; }
bool WriteAll(int nFd) { return ::write(nFd, "whole", 5) == 5; }

TEST_F(OutputFileTest, FailingWriterLeavesANewPathAbsent) {
  const fs::path target = m_folder / "new.html";
  EXPECT_TRUE(quillon::WriteAllOrNothing(target.c_str(), FailHalfWay));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(Count(), 0u);
}

TEST_F(OutputFileTest, FailingWriterLeavesAnExistingFileAsItWas) {
  const fs::path target = m_folder / "old.html";
  std::ofstream(target) << "precious";
  EXPECT_TRUE(quillon::WriteAllOrNothing(target.c_str(), FailHalfWay));
  EXPECT_EQ(ReadFile(target), "precious");
  EXPECT_EQ(Count(), 1u);

  EXPECT_FALSE(quillon::WriteAllOrNothing(target.c_str(), WriteAll));
  EXPECT_EQ(ReadFile(target), "whole");
  EXPECT_EQ(Count(), 1u);
}

// Nobody else may read the new content while it is written: the temporary
// file is 0600 until the moment before the rename, whatever the umask and
// the mode the target ends with.
TEST_F(OutputFileTest, TemporaryFileIsPrivateUntilTheRename) {
  const struct {
    int nExistingMode;  // -1: no file before
    mode_t nUmask;
    mode_t nFinal;
  } kCases[] = {{-1, 0, 0666}, {-1, 022, 0644}, {0644, 0, 0644}, {0600, 0, 0600}};
  for (const auto& c : kCases) {
    const fs::path target = m_folder / "page.html";
    fs::remove(target);
    if (c.nExistingMode >= 0) {
      std::ofstream(target) << "old";
      ::chmod(target.c_str(), static_cast<mode_t>(c.nExistingMode));
    }
    const mode_t nSaved = ::umask(c.nUmask);
    mode_t nDuringWrite = 0;
    const std::error_code error = quillon::WriteAllOrNothing(target.c_str(), [&](int nFd) {
      struct stat status;
      if (::fstat(nFd, &status) == 0) nDuringWrite = status.st_mode & 07777;
      return WriteAll(nFd);
    });
    ::umask(nSaved);
    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(nDuringWrite, 0600u) << "umask " << std::oct << c.nUmask;
    struct stat status;
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, c.nFinal) << "umask " << std::oct << c.nUmask;
    EXPECT_EQ(ReadFile(target), "whole");
  }
}

// A staged file that is dropped, committed or replaced leaves exactly the
// target behind, named relative to its folder.
TEST_F(OutputFileTest, StagedFilesLeaveOnlyWhatWasCommitted) {
  const int nDir = ::open(m_folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(nDir, 0);
  {
    quillon::StagedFile dropped;
    ASSERT_FALSE(dropped.Create(nDir, "dropped.txt"));
    EXPECT_EQ(Count(), 1u);  // the temporary file
  }
  EXPECT_EQ(Count(), 0u);
  quillon::StagedFile kept;
  ASSERT_FALSE(kept.Create(nDir, "kept.txt"));
  ASSERT_EQ(::write(kept.Fd(), "kept", 4), 4);
  EXPECT_FALSE(kept.Commit(0640));
  kept.Discard();
  ::close(nDir);
  EXPECT_EQ(ReadFile(m_folder / "kept.txt"), "kept");
  EXPECT_EQ(Count(), 1u);
}

// An undone commit leaves the target as it was before, whether it replaced a
// file or made a new one; the new content is then only the temporary file,
// which Discard removes.
TEST_F(OutputFileTest, AnUndoneCommitPutsBackWhatWasThere) {
  const int nDir = ::open(m_folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(nDir, 0);
  for (const bool bExisting : {false, true}) {
    const fs::path target = m_folder / "page.html";
    fs::remove(target);
    if (bExisting) std::ofstream(target) << "old";
    quillon::StagedFile staged;
    ASSERT_FALSE(staged.Create(nDir, "page.html"));
    ASSERT_EQ(::write(staged.Fd(), "new", 3), 3);
    ASSERT_FALSE(staged.CommitUndoable(0644));
    EXPECT_EQ(ReadFile(target), "new") << bExisting;
    staged.Undo();
    EXPECT_EQ(fs::exists(target), bExisting);
    if (bExisting) {
      EXPECT_EQ(ReadFile(target), "old");
    }
    EXPECT_EQ(Count(), bExisting ? 2u : 1u);  // and the temporary file
    staged.Discard();
    EXPECT_EQ(Count(), bExisting ? 1u : 0u);
  }
  ::close(nDir);
}

// A folder made for staged files is removed again only while empty, and one
// that was there already (another run made it) is used but never removed.
TEST_F(OutputFileTest, MadeFoldersAreRemovedOnlyWhenTheyAreOursAndEmpty) {
  const struct {
    bool bThereBefore;
    bool bFileInside;
    bool bRemains;
  } kCases[] = {{false, false, false}, {false, true, true}, {true, false, true}};
  for (const auto& c : kCases) {
    const fs::path folder = m_folder / "made";
    fs::remove_all(folder);
    if (c.bThereBefore) fs::create_directory(folder);
    quillon::MadeFolder made;
    EXPECT_FALSE(made.Make(folder.string())) << c.bThereBefore;
    EXPECT_EQ(made.Made(), !c.bThereBefore);
    if (c.bFileInside) std::ofstream(folder / "inside") << "x";
    made.Remove();
    EXPECT_EQ(fs::exists(folder), c.bRemains) << c.bThereBefore << c.bFileInside;
  }
  // A file where the folder should be is no folder.
  std::ofstream(m_folder / "file") << "x";
  quillon::MadeFolder made;
  EXPECT_EQ(made.Make((m_folder / "file").string()), std::errc::not_a_directory);
}

// The output is opened before the work: the missing folders and the
// temporary file are there at once, and go again, deepest first, when the
// output is dropped unwritten; a commit keeps the folders.
TEST_F(OutputFileTest, OpeningMakesTheFoldersThatADroppedOutputTakesAway) {
  const fs::path target = m_folder / "a" / "b" / "page.html";
  for (const bool bCommitted : {false, true}) {
    {
      quillon::PreparedOutput output;
      ASSERT_FALSE(quillon::OpenOutput(target.c_str(), output));
      EXPECT_TRUE(output.IsStaged());
      EXPECT_EQ(std::distance(fs::directory_iterator(m_folder / "a" / "b"),
                              fs::directory_iterator()), 1);  // the temporary file
      if (bCommitted) {
        ASSERT_FALSE(output.Write(WriteAll));
        ASSERT_FALSE(output.Commit());
      }
    }
    EXPECT_EQ(fs::exists(m_folder / "a"), bCommitted);
    if (bCommitted) {
      EXPECT_EQ(ReadFile(target), "whole");
    }
  }
}

// Another run that failed removes the empty folders it made, perhaps right
// under this one: a folder that vanishes while the chain is made is made
// again, and the chain is whole in the end.
TEST_F(OutputFileTest, AFolderThatVanishesWhileTheChainIsMadeIsMadeAgain) {
  const fs::path outer = m_folder / "x";
  const std::string folder = (outer / "y" / "z").string();
  int nRemovals = 0;
  std::vector<std::unique_ptr<quillon::MadeFolder>> made;
  // Asked before each missing folder is made: "x/y" the first three times
  // finds "x" gone.
  const std::error_code error =
      quillon::MakeFolders(folder, made, [&](const std::string& part) {
        if (part == (outer / "y").string() && nRemovals < 3) {
          fs::remove(outer);
          ++nRemovals;
        }
        return false;
      });
  EXPECT_FALSE(error) << error.message();
  EXPECT_EQ(nRemovals, 3);
  EXPECT_TRUE(fs::is_directory(folder));
  // Past the bound, the run gives up with the reason.
  fs::remove_all(outer);
  made.clear();
  EXPECT_EQ(quillon::MakeFolders(folder, made, [&](const std::string& part) {
              if (part == (outer / "y").string()) fs::remove(outer);
              return false;
            }),
            std::errc::no_such_file_or_directory);
}

}  // namespace
