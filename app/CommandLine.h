// The command line, read once: what each option was given and what was
// wrong with it. Accepting it (Catchargs) and explaining a refusal both read
// this record, so the two can never disagree.
#ifndef QUILLON_APP_COMMANDLINE_H
#define QUILLON_APP_COMMANDLINE_H

#include <cstdio>
#include <vector>

enum class Option { kXsl, kXml, kHtml };
constexpr int kOptionCount = 3;

struct CommandLine {
  // A problem met while walking the arguments, in the order met.
  struct Problem {
    enum Kind { kUnknownWord, kNoValue, kGivenTwice } kind;
    const char* pszWord;  // the word in an option's place, or the option's name
  };

  int nArguments = 0;  // after the program's name
  // Each option's last value, or null; how many times it was named.
  const char* apszValue[kOptionCount] = {};
  int anNamed[kOptionCount] = {};
  // The walk stops at a word that names no option, the last problem then.
  std::vector<Problem> problems;
  bool bHelpRequest = false;     // "-h", "-?" or "--help" alone
  bool bVersionRequest = false;  // "--version" alone

  // Exactly three option/value pairs with known names (an option may still
  // be named twice, which leaves another one out).
  bool HasAcceptedShape() const;
  const char* Value(Option option) const { return apszValue[static_cast<int>(option)]; }
  bool Named(Option option) const { return anNamed[static_cast<int>(option)] > 0; }
};

// Option names match whole, ignoring ASCII case; a value is taken whatever
// it holds, even when it reads like an option name.
CommandLine ReadCommandLine(int argc, char** argv);

// One line on pStream for each problem, then one for each option missing.
// The first word that is no option name is the likeliest mistake, and
// whatever follows it may only be its consequence, so nothing after it is
// named.
void ExplainCommandLine(const CommandLine& commandLine, std::FILE* pStream);

#endif  // QUILLON_APP_COMMANDLINE_H
