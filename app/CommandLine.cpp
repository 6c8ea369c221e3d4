/*
 * Walks the arguments two at a time into a record of values, counts and problems, and turns that
 * record into messages on request. An option's name is resolved to an index that selects its slot
 * in both arrays. The record keeps argv's own pointers, so argv must outlive it. Reading prints
 * nothing.
 */
#include "CommandLine.h"

#include <strings.h>

#include <initializer_list>

namespace {

// In the order of the Option enumerators, whose values index the arrays that are filled by these
// positions.
constexpr const char* kOptionNames[kOptionCount] = {"-xsl", "-xml", "-html"};
constexpr char kOptionsAre[] = "options are -xsl, -xml and -html, each followed by its value";

// The option a word names, or -1.
int OptionIndex(const char* pszWord) {
  for (int i = 0; i < kOptionCount; ++i)
    if (strcasecmp(pszWord, kOptionNames[i]) == 0) return i;
  return -1;
}

bool IsOneOf(const char* pszWord, std::initializer_list<const char*> words) {
  for (const char* pszCandidate : words)
    if (strcasecmp(pszWord, pszCandidate) == 0) return true;
  return false;
}

}  // namespace

bool CommandLine::HasAcceptedShape() const {
  // Six words walked in pairs cannot leave an option without its value. An unknown word ends the
  // walk, so looking at the last problem is enough.
  return nArguments == 2 * kOptionCount &&
         (problems.empty() || problems.back().kind != Problem::kUnknownWord);
}

CommandLine ReadCommandLine(int argc, char** argv) {
  CommandLine commandLine;
  commandLine.nArguments = argc > 0 ? argc - 1 : 0;
  if (argc == 2) {
    // The loop below still records such a word as unknown, so a caller has to test these flags
    // before explaining.
    commandLine.bHelpRequest = IsOneOf(argv[1], {"-h", "-?", "--help"});
    commandLine.bVersionRequest = IsOneOf(argv[1], {"--version"});
  }
  for (int i = 1; i < argc; i += 2) {
    const int nOption = OptionIndex(argv[i]);
    if (nOption < 0) {
      commandLine.problems.push_back({CommandLine::Problem::kUnknownWord, argv[i]});
      break;
    }
    const char* pszName = kOptionNames[nOption];
    // A last option without a value is reported only as that, even when repeated: "-xsl a -xsl"
    // gives kNoValue, and "a" stays stored.
    if (i + 1 >= argc)
      commandLine.problems.push_back({CommandLine::Problem::kNoValue, pszName});
    else if (commandLine.anNamed[nOption] > 0)
      commandLine.problems.push_back({CommandLine::Problem::kGivenTwice, pszName});
    if (i + 1 < argc) commandLine.apszValue[nOption] = argv[i + 1];
    // Counted even without a value, so that the option is not reported as missing too.
    ++commandLine.anNamed[nOption];
  }
  return commandLine;
}

void ExplainCommandLine(const CommandLine& commandLine, std::FILE* pStream) {
  if (commandLine.nArguments == 0) {
    std::fprintf(pStream, "quillon: no options given; %s\n", kOptionsAre);
    return;
  }
  for (const CommandLine::Problem& problem : commandLine.problems) {
    switch (problem.kind) {
      case CommandLine::Problem::kUnknownWord:
        std::fprintf(pStream, "quillon: unknown option '%s'; %s\n", problem.pszWord, kOptionsAre);
        // Those coming from xsltproc look for its way of passing parameters.
        if (IsOneOf(problem.pszWord, {"--param", "--stringparam", "-param", "-stringparam", "-p"}))
          std::fprintf(pStream,
                       "quillon: stylesheet parameters are set in a customization layer, a small "
                       "stylesheet that imports yours and sets them with xsl:param; see \"Passing "
                       "parameters\" in the README and the manual page (man quillon)\n");
        return;
      case CommandLine::Problem::kNoValue:
        std::fprintf(pStream, "quillon: option %s is not followed by its value\n", problem.pszWord);
        break;
      case CommandLine::Problem::kGivenTwice:
        std::fprintf(pStream, "quillon: option %s is given twice\n", problem.pszWord);
        break;
    }
  }
  for (int i = 0; i < kOptionCount; ++i)
    if (commandLine.anNamed[i] == 0)
      std::fprintf(pStream, "quillon: option %s is missing\n", kOptionNames[i]);
}
