// Writing all or nothing when the writer itself fails part-way, which a
// whole run cannot provoke on a regular file.
#include "OutputFile.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

}  // namespace
