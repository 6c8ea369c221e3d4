// COrvString loading from and saving to files.
#include "OrvString.h"
#include "string_test_support.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class StringFile : public TempFolderTest {
 protected:
  std::string PathOf(const char* pszName) const { return (m_folder / pszName).string(); }

  std::string Write(const char* pszName, const std::string& bytes) const {
    const std::string path = PathOf(pszName);
    WriteFile(path, bytes);
    return path;
  }
};

TEST_F(StringFile, NullNameTouchesNothing) {
  COrvString s("keep");
  EXPECT_FALSE(s.LoadFromFile(nullptr));
  EXPECT_FALSE(s.SaveToFile(nullptr));
  EXPECT_STREQ(s, "keep");
  EXPECT_TRUE(fs::is_empty(m_folder));
}

// Every failed load other than an empty file leaves the text and capacity.
TEST_F(StringFile, FailedLoadLeavesTheStringAsItWas) {
  const std::string sparse = PathOf("huge");
  {
    // Past 2^30 bytes the capacity could not double to the size; sparse, so
    // the test writes nothing.
    std::ofstream(sparse).close();
    fs::resize_file(sparse, (1UL << 30) + 1);
  }
  const struct { const char* pszWhat; std::string path; } kCases[] = {
      {"missing file", PathOf("missing.txt")},
      {"directory", m_folder.string()},
      {"larger than 2^30 bytes", sparse},
  };
  for (const auto& c : kCases) {
    COrvString s(Repeat(600).c_str());
    EXPECT_FALSE(s.LoadFromFile(c.path.c_str())) << c.pszWhat;
    EXPECT_EQ(Repeat(600), s.GetConstBuffer()) << c.pszWhat;
    EXPECT_EQ(s.GetCapacity(), 1024) << c.pszWhat;
  }
}

TEST_F(StringFile, EmptyFileEmptiesTheStringAndKeepsItsCapacity) {
  const std::string path = Write("empty.txt", "");
  COrvString s(Repeat(600).c_str());
  EXPECT_FALSE(s.LoadFromFile(path.c_str()));
  EXPECT_STREQ(s, "");
  EXPECT_EQ(s.GetCapacity(), 1024);
}

// The capacity doubles only while it is below the file's size, so a file
// that fills it exactly leaves the length equal to the capacity.
TEST_F(StringFile, LoadCapacity) {
  const struct { int nSize; long nCapacityBefore; int nCapacity; } kCases[] = {
      {256, 256, 256}, {257, 256, 512}, {1, 256, 256}, {300, 100, 400}, {10, 4096, 4096},
  };
  for (const auto& c : kCases) {
    const std::string path = Write("sized.txt", Repeat(c.nSize, 'z'));
    COrvString s(c.nCapacityBefore);
    ASSERT_TRUE(s.LoadFromFile(path.c_str())) << c.nSize;
    EXPECT_EQ(s.GetLength(), c.nSize);
    EXPECT_EQ(s.GetCapacity(), c.nCapacity) << c.nSize << " into " << c.nCapacityBefore;
    EXPECT_EQ(Repeat(c.nSize, 'z'), s.GetConstBuffer());
  }
}

TEST_F(StringFile, FullStringAfterALoadGrowsAtTheNextAppend) {
  const std::string path = Write("full.txt", Repeat(256));
  COrvString s;
  ASSERT_TRUE(s.LoadFromFile(path.c_str()));
  s += 'b';
  EXPECT_EQ(s.GetCapacity(), 512);
  EXPECT_EQ(Repeat(256) + "b", s.GetConstBuffer());
}

TEST_F(StringFile, TextEndsAtTheFilesFirstNul) {
  const std::string path = Write("nul.bin", std::string("ab\0cd", 5));
  COrvString s;
  EXPECT_TRUE(s.LoadFromFile(path.c_str()));
  EXPECT_STREQ(s, "ab");
  EXPECT_EQ(s.GetLength(), 2);
}

TEST_F(StringFile, SaveWritesExactlyTheTextAndLoadsBack) {
  const std::string text = "line one\r\nline two\n\xe9\xff tail";
  COrvString s(text.c_str());
  const std::string path = PathOf("round.txt");
  ASSERT_TRUE(s.SaveToFile(path.c_str()));
  EXPECT_EQ(ReadFile(path), text);

  COrvString back;
  ASSERT_TRUE(back.LoadFromFile(path.c_str()));
  EXPECT_EQ(back.GetLength(), s.GetLength());
  EXPECT_EQ(text, back.GetConstBuffer());
}

TEST_F(StringFile, SavingAnEmptyStringEmptiesTheFile) {
  const std::string path = Write("old.txt", "old content");
  COrvString s;
  EXPECT_TRUE(s.SaveToFile(path.c_str()));
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), 0u);
}

// A full disk shows when the data is written or only when it is flushed at
// closing; either way the save reports failure.
TEST_F(StringFile, SaveReportsAFullDisk) {
  ASSERT_TRUE(fs::exists("/dev/full"));
  for (int nLength : {10, 100000}) {
    COrvString s(Repeat(nLength).c_str());
    EXPECT_FALSE(s.SaveToFile("/dev/full")) << nLength;
  }
}

TEST_F(StringFile, SaveFailsWhereNoFileCanBeWritten) {
  COrvString s("text");
  EXPECT_FALSE(s.SaveToFile(m_folder.string().c_str()));
  EXPECT_FALSE(s.SaveToFile(PathOf("no/such/folder.txt").c_str()));
  EXPECT_STREQ(s, "text");
}

}  // namespace
