// The libraries' process-wide set-up: one situation at a time, and a new one
// works after the last was torn down.
#include "engine/Processor.h"
#include "engine/Situation.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The build must define QUILLON_TEST_DATA_DIR as a string; the tests append "/name" to it.
const std::string kDataDir = QUILLON_TEST_DATA_DIR;

TEST(Situation, OnlyOneLivesAtATime) {
  auto pFirst = quillon::Situation::Create();
  ASSERT_NE(pFirst, nullptr);
  EXPECT_EQ(quillon::Situation::Create(), nullptr);
  // Destroying the first situation has to come before the next Create, which would otherwise give
  // null again.
  pFirst.reset();
  // The unnamed result dies at the end of this statement, so no situation is left to make a later
  // test's Create fail.
  EXPECT_NE(quillon::Situation::Create(), nullptr);
}

TEST(Situation, ProcessorsRunAgainAfterATeardown) {
  // Round 1 is the real check, since it follows a teardown. Locals go in reverse order, so each
  // round destroys the processor before its situation.
  for (int nRound = 0; nRound < 2; ++nRound) {
    auto pSituation = quillon::Situation::Create();
    ASSERT_NE(pSituation, nullptr);
    auto pProcessor = pSituation->CreateProcessor();
    ASSERT_NE(pProcessor, nullptr);
    EXPECT_EQ(pProcessor->Run((kDataDir + "/text.xsl").c_str(), (kDataDir + "/catalog.xml").c_str(),
                              "/dev/null")
                  .status,
              quillon::RunStatus::kWritten)
        << "round " << nRound;
    // Reuses the processor that has just written a result, so round 1 also follows a failed run.
    EXPECT_EQ(pProcessor->Run((kDataDir + "/missing.xsl").c_str(),
                              (kDataDir + "/catalog.xml").c_str(), "/dev/null")
                  .status,
              quillon::RunStatus::kStylesheetNotRead)
        << "round " << nRound;
  }
}

}  // namespace
