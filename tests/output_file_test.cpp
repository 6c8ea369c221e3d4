// Writing all or nothing when the writer itself fails part-way, which a
// whole run cannot provoke on a regular file.
#include "OutputFile.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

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

}  // namespace
