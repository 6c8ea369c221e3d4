// Differential fuzz target for COrvString: the input is decoded into a run of
// operations applied both to COrvStrings and to a std::string model written
// from the class's documented behaviour. After every step the text, length
// and capacity must agree with the model, and the invariants must hold: the
// length is the C-string length, within the capacity, and the capacity never
// shrinks.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "OrvString.h"
#include "fuzz_check.h"

namespace {

constexpr size_t kMaxInput = 4096;
// Self-appends double a text; past this length only shrinking steps run.
// Far past every boundary the class has short of 2^30, small enough to keep
// the run fast.
constexpr size_t kMaxModelLength = 1 << 17;

// ---------------------------------------------------------------------------
// The model.

// Assignments and appends: the capacity doubles until it exceeds the length.
int Doubled(int nCapacity, long long nLength) {
  long long n = nCapacity;
  while (n <= nLength) n *= 2;
  return static_cast<int>(n);
}

// A new string given a text by assignment (copies, joins, cut results,
// split pieces): 256 doubled until it exceeds the length.
int FreshCapacity(long long nLength) { return Doubled(256, nLength); }

// Replace and Insert: the capacity stays while the length is below it, else
// it becomes the smallest power of two not below the length.
int PowerCapacity(int nCapacity, long long nLength) {
  if (nLength < nCapacity) return nCapacity;
  long long n = 1;
  while (n < nLength) n *= 2;
  return static_cast<int>(n);
}

struct Model {
  std::string text;  // never holds a NUL
  int nCapacity = 256;

  void Set(const std::string& t) {
    nCapacity = Doubled(nCapacity, static_cast<long long>(t.size()));
    text = t;
  }
  void Append(const std::string& t) {
    nCapacity = Doubled(nCapacity, static_cast<long long>(text.size() + t.size()));
    text += t;
  }
};

bool IsSpace(char ch) { return ch == '\t' || ch == '\n' || ch == '\r' || ch == ' '; }

char Lower(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch; }
char Upper(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch; }

std::string Lowered(std::string t) {
  for (char& ch : t) ch = Lower(ch);
  return t;
}

int Sign(int n) { return (n > 0) - (n < 0); }

// vsnprintf's text up to its first NUL; null and empty formats give "".
std::string ModelFormat(const char* pszFormat, ...) {
  if (!pszFormat || !*pszFormat) return std::string();
  va_list args;
  va_start(args, pszFormat);
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, pszFormat, copy);
  va_end(copy);
  std::vector<char> buffer(static_cast<size_t>(n) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), pszFormat, args);
  va_end(args);
  return std::string(buffer.data());
}

// Reaches VFormat with formats chosen at run time, null and empty included.
void CallFormat(COrvString& s, const char* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  s.VFormat(pszFormat, args);
  va_end(args);
}

// Pieces between separators; a trailing separator adds no empty piece; an
// empty separator gives the whole text as one piece; an empty text, none.
std::vector<std::string> ModelSplit(const std::string& text, const std::string& sep) {
  std::vector<std::string> pieces;
  if (text.empty()) return pieces;
  if (sep.empty()) return {text};
  size_t start = 0;
  for (size_t at; (at = text.find(sep, start)) != std::string::npos; start = at + sep.size())
    pieces.push_back(text.substr(start, at - start));
  if (start < text.size()) pieces.push_back(text.substr(start));
  return pieces;
}

// ---------------------------------------------------------------------------
// Checks.

std::string Shown(const std::string& t) {
  std::string out;
  for (unsigned char ch : t.substr(0, 200)) {
    if (ch >= 32 && ch < 127) {
      out += static_cast<char>(ch);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", ch);
      out += buf;
    }
  }
  return t.size() > 200 ? out + "..." : out;
}

void CheckValid(const COrvString& s, const char* pszStep) {
  FUZZ_CHECK(s.GetConstBuffer() != nullptr, "%s", pszStep);
  FUZZ_CHECK(s.GetCapacity() >= 1, "%s: capacity %d", pszStep, s.GetCapacity());
  FUZZ_CHECK(s.GetLength() >= 0 && s.GetLength() <= s.GetCapacity(), "%s: length %d capacity %d",
             pszStep, s.GetLength(), s.GetCapacity());
  FUZZ_CHECK(std::strlen(s.GetConstBuffer()) == static_cast<size_t>(s.GetLength()),
             "%s: length %d but NUL at %zu", pszStep, s.GetLength(),
             std::strlen(s.GetConstBuffer()));
}

void CheckText(const COrvString& s, const std::string& text, const char* pszStep) {
  CheckValid(s, pszStep);
  FUZZ_CHECK(s.GetLength() == static_cast<int>(text.size()) &&
                 std::memcmp(s.GetConstBuffer(), text.data(), text.size()) == 0,
             "%s: text \"%s\" (length %d), expected \"%s\" (length %zu)", pszStep,
             Shown(s.GetConstBuffer()).c_str(), s.GetLength(), Shown(text).c_str(), text.size());
}

void CheckString(const COrvString& s, const std::string& text, int nCapacity, const char* pszStep) {
  CheckText(s, text, pszStep);
  FUZZ_CHECK(s.GetCapacity() == nCapacity, "%s: capacity %d, expected %d (length %zu)", pszStep,
             s.GetCapacity(), nCapacity, text.size());
}

// ---------------------------------------------------------------------------
// Decoding the input.

// Texts come mostly from a small alphabet so that searches, trims, splits
// and replacements find something; a repeat count reaches the capacity
// boundaries (255/256, 2047/2048 and beyond).
std::string Text(FuzzReader& in) {
  static const char kAlphabet[] = "ab c\t\n\r&;<>\"xAB,.\x80\xff";
  const int n = in.Below(12);
  std::string piece;
  for (int i = 0; i < n; ++i) {
    const uint8_t b = in.Byte();
    piece += b < 0xE0 ? kAlphabet[b % (sizeof kAlphabet - 1)] : static_cast<char>(b);
  }
  const uint8_t rep = in.Byte();
  const int nRepeat = rep < 0xC0 ? 1 : 1 + (rep - 0xC0) * 9;
  std::string text;
  for (int i = 0; i < nRepeat; ++i) text += piece;
  return text;
}

int Position(FuzzReader& in, size_t nLength) {
  // Mostly inside the text, sometimes at or past either end.
  const int n = static_cast<int>(nLength);
  switch (in.Below(8)) {
    case 0:
      return -1 - in.Below(3);
    case 1:
      return n;
    case 2:
      return n + 1 + in.Below(300);
    default: {
      if (!n) return 0;
      const int nAt = in.Below(256) * n / 256;
      return nAt + in.Below(2);
    }
  }
}

char Char(FuzzReader& in) {
  static const char kChars[] = "a b\t&;,xA\x80";
  const uint8_t b = in.Byte();
  if (b == 0xFF) return '\0';
  return kChars[b % (sizeof kChars - 1)];
}

struct Slot {
  std::unique_ptr<COrvString> s;
  Model m;
  int nLastCapacity = 256;
};

enum Op {
  kAssign,
  kAssignOther,
  kAssignOwnSuffix,
  kAssignCount,
  kAppendText,
  kAppendOther,
  kAppendSelf,
  kAppendOwnSuffix,
  kAppendChar,
  kAppendNumber,
  kJoinText,
  kJoinOther,
  kJoinChar,
  kJoinNumber,
  kFormat,
  kCompare,
  kCase,
  kLeft,
  kRight,
  kMid,
  kMidCount,
  kFindText,
  kFindTextFrom,
  kFindOwnSuffix,
  kFindChar,
  kFindCharFrom,
  kFindOneOf,
  kReverseFind,
  kLeftTrim,
  kRightTrim,
  kReverse,
  kReplace,
  kReplaceOwn,
  kRemoveSet,
  kRemoveChar,
  kInsertChar,
  kInsertText,
  kInsertOwnSuffix,
  kEditToCapacity,
  kSplit,
  kSplitChar,
  kEmpty,
  kGetAt,
  kRebuild,
  kOpCount
};

void RunOne(FuzzReader& in, Slot* slots) {
  Slot& a = slots[in.Byte() & 1];
  Slot& b = (&a == &slots[0]) ? slots[1] : slots[0];
  COrvString& s = *a.s;
  Model& m = a.m;
  int op = in.Below(kOpCount);
  if (m.text.size() > kMaxModelLength) op = kEmpty;
  const int nLength = static_cast<int>(m.text.size());
  const char* pszStep = "?";

  switch (op) {
    case kAssign: {
      pszStep = "operator=(const char*)";
      const std::string t = Text(in);
      s = t.c_str();
      m.Set(t);
      break;
    }
    case kAssignOther: {
      pszStep = "operator=(const COrvString&)";
      s = *b.s;
      m.Set(b.m.text);
      break;
    }
    case kAssignOwnSuffix: {
      pszStep = "operator= with a suffix of its own text";
      const int k = nLength ? in.Below(nLength + 1) : 0;
      s = s.GetConstBuffer() + k;
      m.Set(m.text.substr(static_cast<size_t>(k)));
      break;
    }
    case kAssignCount: {
      pszStep = "Assign";
      // A source with NULs inside, longer or shorter than the count.
      std::string src = Text(in);
      for (size_t i = 0; i < src.size(); ++i)
        if (in.Below(16) == 0) src[i] = '\0';
      const int nCount = static_cast<int>(src.size()) + in.Below(40) - 20;
      s.Assign(src.c_str(), nCount);
      const int nUsed = nCount < 0 ? 0 : nCount;
      std::string expected = std::string(
          src.c_str(), std::min<size_t>(std::strlen(src.c_str()), static_cast<size_t>(nUsed)));
      m.nCapacity = Doubled(m.nCapacity, nUsed);
      m.text = expected;
      break;
    }
    case kAppendText: {
      pszStep = "operator+=(const char*)";
      const std::string t = Text(in);
      s += t.c_str();
      m.Append(t);
      break;
    }
    case kAppendOther: {
      pszStep = "operator+=(const COrvString&)";
      s += *b.s;
      m.Append(b.m.text);
      break;
    }
    case kAppendSelf: {
      pszStep = "s += s";
      s += s;
      m.Append(std::string(m.text));
      break;
    }
    case kAppendOwnSuffix: {
      pszStep = "operator+= with a suffix of its own text";
      const int k = nLength ? in.Below(nLength + 1) : 0;
      s += s.GetConstBuffer() + k;
      m.Append(m.text.substr(static_cast<size_t>(k)));
      break;
    }
    case kAppendChar: {
      pszStep = "operator+=(char)";
      const char ch = Char(in);
      s += ch;
      if (ch) m.Append(std::string(1, ch));
      break;
    }
    case kAppendNumber: {
      pszStep = "operator+=(unsigned long)";
      unsigned long n = 0;
      for (int i = in.Below(9); i > 0; --i) n = n * 256 + in.Byte();
      s += n;
      m.Append(std::to_string(n));
      break;
    }
    case kJoinText:
    case kJoinOther:
    case kJoinChar:
    case kJoinNumber: {
      // Every join is a new string: 256 doubled past its length, and this
      // string unchanged (checked after the switch).
      std::string operand;
      const char ch = op == kJoinChar ? Char(in) : 'x';
      const unsigned long nNumber = op == kJoinNumber ? in.Byte() * 1000003ul : 0;
      const bool bSelf = op == kJoinOther && in.Below(4) == 0;
      if (op == kJoinText) operand = Text(in);
      if (op == kJoinOther) operand = bSelf ? m.text : b.m.text;
      if (op == kJoinChar && ch) operand = std::string(1, ch);
      if (op == kJoinNumber) operand = std::to_string(nNumber);
      pszStep = op == kJoinText    ? "operator+(const char*)"
                : op == kJoinOther ? "operator+(const COrvString&)"
                : op == kJoinChar  ? "operator+(char)"
                                   : "operator+(unsigned long)";
      const COrvString result = op == kJoinText    ? s + operand.c_str()
                                : op == kJoinOther ? (bSelf ? s + s : s + *b.s)
                                : op == kJoinChar  ? s + ch
                                                   : s + nNumber;
      const std::string joined = m.text + operand;
      CheckString(result, joined, FreshCapacity(static_cast<long long>(joined.size())), pszStep);
      break;
    }
    case kFormat: {
      pszStep = "Format";
      const std::string t = Text(in);
      const std::string own = m.text;
      std::string expected;
      switch (in.Below(9)) {
        case 0:
          CallFormat(s, "%s", t.c_str());
          expected = ModelFormat("%s", t.c_str());
          break;
        case 1:
          CallFormat(s, "%s|%s", s.GetConstBuffer(), t.c_str());
          expected = ModelFormat("%s|%s", own.c_str(), t.c_str());
          break;
        case 2: {
          const int n = in.Byte() * 977 - 120000;
          const unsigned u = in.Byte() * 16777619u;
          CallFormat(s, "%d:%u", n, u);
          expected = ModelFormat("%d:%u", n, u);
          break;
        }
        case 3: {
          const char ch = Char(in);
          CallFormat(s, "%c", ch);
          expected = ModelFormat("%c", ch);
          break;
        }
        case 4: {
          const char ch = Char(in);
          CallFormat(s, "%s%c%s", t.c_str(), ch, s.GetConstBuffer());
          expected = ModelFormat("%s%c%s", t.c_str(), ch, own.c_str());
          break;
        }
        case 5: {
          // widths around the scratch's 2047/2048 and 4095/4096 boundaries
          static const int kWidths[] = {0, 2046, 2047, 2048, 2049, 4095, 4096, 9000};
          const int nWidth = kWidths[in.Below(8)];
          const int w = nWidth + in.Below(3) - 1;
          CallFormat(s, "%*d", w, 7);
          expected = ModelFormat("%*d", w, 7);
          break;
        }
        case 6:
          CallFormat(s, nullptr);
          break;
        case 7:
          CallFormat(s, "");
          break;
        default: {
          const int p = in.Below(300);
          CallFormat(s, "%.*s", p, s.GetConstBuffer());
          expected = ModelFormat("%.*s", p, own.c_str());
        }
      }
      m.Set(expected);
      break;
    }
    case kCompare: {
      pszStep = "comparison";
      const std::string t = in.Below(2) ? Text(in) : b.m.text;
      FUZZ_CHECK(Sign(s.Compare(t.c_str())) == Sign(m.text.compare(t)), "Compare(\"%s\", \"%s\")",
                 Shown(m.text).c_str(), Shown(t).c_str());
      FUZZ_CHECK(Sign(s.CompareNoCase(t.c_str())) == Sign(Lowered(m.text).compare(Lowered(t))),
                 "CompareNoCase(\"%s\", \"%s\")", Shown(m.text).c_str(), Shown(t).c_str());
      FUZZ_CHECK((s == t.c_str()) == (m.text == t ? 1 : 0), "operator==");
      FUZZ_CHECK((s == *b.s) == (m.text == b.m.text ? 1 : 0), "operator==(COrvString&)");
      FUZZ_CHECK(COrvString::CompareFunc(s, *b.s) == (Lowered(m.text) == Lowered(b.m.text) ? 1 : 0),
                 "CompareFunc(\"%s\", \"%s\")", Shown(m.text).c_str(), Shown(b.m.text).c_str());
      CheckString(*b.s, b.m.text, b.m.nCapacity, "comparison operand");
      break;
    }
    case kCase: {
      if (in.Below(2)) {
        pszStep = "MakeUpper";
        s.MakeUpper();
        for (char& ch : m.text) ch = Upper(ch);
      } else {
        pszStep = "MakeLower";
        s.MakeLower();
        for (char& ch : m.text) ch = Lower(ch);
      }
      break;
    }
    case kLeft:
    case kRight:
    case kMid:
    case kMidCount: {
      // A rejected argument gives a default string (capacity 256); any
      // other result is cut from a full copy and keeps the copy's capacity.
      const int n = Position(in, m.text.size());
      const int nCount = op != kMidCount    ? 0
                         : in.Below(8) == 0 ? -1 - in.Below(2)
                                            : in.Below(64) * (nLength + 1) / 64;
      bool bRejected;
      std::string expected;
      if (op == kLeft || op == kRight) {
        pszStep = op == kLeft ? "Left" : "Right";
        bRejected = n < 0;
        const int k = std::min(n, nLength);
        if (!bRejected)
          expected = op == kLeft ? m.text.substr(0, static_cast<size_t>(k))
                                 : m.text.substr(static_cast<size_t>(nLength - k));
      } else {
        pszStep = op == kMid ? "Mid(start)" : "Mid(start, count)";
        bRejected = n < 0 || n > nLength || (op == kMidCount && nCount < 0);
        if (!bRejected)
          expected = op == kMid
                         ? m.text.substr(static_cast<size_t>(n))
                         : m.text.substr(static_cast<size_t>(n), static_cast<size_t>(nCount));
      }
      const COrvString result = op == kLeft    ? s.Left(n)
                                : op == kRight ? s.Right(n)
                                : op == kMid   ? s.Mid(n)
                                               : s.Mid(n, nCount);
      char szStep[64];
      std::snprintf(szStep, sizeof szStep, "%s(%d, %d) on length %d", pszStep, n, nCount, nLength);
      CheckString(result, expected, bRejected ? 256 : FreshCapacity(nLength), szStep);
      break;
    }
    case kFindText: {
      pszStep = "Find(text)";
      const std::string t = Text(in).substr(0, 4);
      const size_t at = m.text.find(t);
      FUZZ_CHECK(s.Find(t.c_str()) == (at == std::string::npos ? -1 : static_cast<int>(at)),
                 "Find(\"%s\") in \"%s\"", Shown(t).c_str(), Shown(m.text).c_str());
      break;
    }
    case kFindTextFrom: {
      pszStep = "Find(text, start)";
      const std::string t = Text(in).substr(0, 4);
      const int nStart = Position(in, m.text.size());
      int expected = -1;
      if (nStart >= 0 && nStart < nLength) {
        const size_t at = m.text.find(t, static_cast<size_t>(nStart));
        expected = at == std::string::npos ? -1 : static_cast<int>(at);
      }
      FUZZ_CHECK(s.Find(t.c_str(), nStart) == expected, "Find(\"%s\", %d) in \"%s\"",
                 Shown(t).c_str(), nStart, Shown(m.text).c_str());
      break;
    }
    case kFindOwnSuffix: {
      pszStep = "Find with a suffix of its own text";
      const int k = nLength ? in.Below(nLength + 1) : 0;
      const size_t at = m.text.find(m.text.substr(static_cast<size_t>(k)));
      FUZZ_CHECK(s.Find(s.GetConstBuffer() + k) == static_cast<int>(at), "at %d", k);
      break;
    }
    case kFindChar:
    case kFindCharFrom:
    case kReverseFind: {
      const char ch = Char(in);
      int expected;
      int got;
      if (op == kFindChar) {
        pszStep = "Find(char)";
        const size_t at = m.text.find(ch);
        expected = !ch ? nLength : at == std::string::npos ? -1 : static_cast<int>(at);
        got = s.Find(ch);
      } else if (op == kFindCharFrom) {
        pszStep = "Find(char, start)";
        const int nStart = Position(in, m.text.size());
        expected = -1;
        if (nStart >= 0 && nStart < nLength) {
          const size_t at = m.text.find(ch, static_cast<size_t>(nStart));
          expected = !ch ? nLength : at == std::string::npos ? -1 : static_cast<int>(at);
        }
        got = s.Find(ch, nStart);
      } else {
        pszStep = "ReverseFind";
        const size_t at = m.text.rfind(ch);
        expected = !ch ? nLength : at == std::string::npos ? -1 : static_cast<int>(at);
        got = s.ReverseFind(ch);
      }
      FUZZ_CHECK(got == expected, "%s('%c') in \"%s\": %d, expected %d", pszStep, ch ? ch : '0',
                 Shown(m.text).c_str(), got, expected);
      break;
    }
    case kFindOneOf: {
      pszStep = "FindOneOf";
      if (in.Below(8) == 0) {
        FUZZ_CHECK(s.FindOneOf(nullptr) == -1, "FindOneOf(nullptr)");
      } else {
        const std::string set = Text(in).substr(0, 5);
        const size_t at = m.text.find_first_of(set);
        const int expected = at == std::string::npos ? nLength : static_cast<int>(at);
        FUZZ_CHECK(s.FindOneOf(set.c_str()) == expected, "FindOneOf(\"%s\") in \"%s\"",
                   Shown(set).c_str(), Shown(m.text).c_str());
      }
      break;
    }
    case kLeftTrim: {
      pszStep = "LeftTrim";
      s.LeftTrim();
      size_t k = 0;
      while (k < m.text.size() && IsSpace(m.text[k])) ++k;
      m.Set(m.text.substr(k));
      break;
    }
    case kRightTrim: {
      pszStep = "RightTrim";
      s.RightTrim();
      size_t k = m.text.size();
      while (k > 0 && IsSpace(m.text[k - 1])) --k;
      m.text.resize(k);
      break;
    }
    case kReverse: {
      pszStep = "Reverse";
      s.Reverse();
      m.text.assign(m.text.rbegin(), m.text.rend());
      break;
    }
    case kReplace:
    case kReplaceOwn: {
      pszStep = op == kReplace ? "Replace" : "Replace with its own text";
      std::string pattern = Text(in).substr(0, 3);
      std::string replacement = Text(in);
      const int kp = nLength ? std::max(0, nLength - 1 - in.Below(3)) : 0;
      const int kr = nLength ? in.Below(nLength + 1) : 0;
      if (op == kReplaceOwn) {
        // pattern and replacement are suffixes of the string's own text
        pattern = m.text.substr(static_cast<size_t>(kp));
        replacement = m.text.substr(static_cast<size_t>(kr));
      }
      int expected = 0;
      std::string out;
      if (!pattern.empty()) {
        size_t nFound = 0;
        for (size_t at = 0; (at = m.text.find(pattern, at)) != std::string::npos;
             at += pattern.size())
          ++nFound;
        if (m.text.size() + nFound * replacement.size() > 4 * kMaxModelLength) break;
        size_t start = 0;
        for (size_t at; (at = m.text.find(pattern, start)) != std::string::npos;
             start = at + pattern.size()) {
          out += m.text.substr(start, at - start) + replacement;
          ++expected;
        }
        out += m.text.substr(start);
      }
      const int got = op == kReplace ? s.Replace(pattern.c_str(), replacement.c_str())
                                     : s.Replace(s.GetConstBuffer() + kp, s.GetConstBuffer() + kr);
      if (!pattern.empty()) {
        m.nCapacity = PowerCapacity(m.nCapacity, static_cast<long long>(out.size()));
        m.text = out;
      }
      FUZZ_CHECK(got == expected, "Replace(\"%s\", \"%s\"): %d, expected %d",
                 Shown(pattern).c_str(), Shown(replacement).c_str(), got, expected);
      break;
    }
    case kRemoveSet:
    case kRemoveChar: {
      std::string set;
      int got;
      if (op == kRemoveSet) {
        pszStep = "Remove(set)";
        set = Text(in).substr(0, 4);
        got = s.Remove(set.c_str());
      } else {
        pszStep = "Remove(char)";
        const char ch = Char(in);
        if (ch) set = std::string(1, ch);
        got = s.Remove(ch);
      }
      std::string kept;
      for (char ch : m.text)
        if (set.find(ch) == std::string::npos) kept += ch;
      const int expected = nLength - static_cast<int>(kept.size());
      m.text = kept;
      FUZZ_CHECK(got == expected, "%s: %d, expected %d", pszStep, got, expected);
      break;
    }
    case kInsertChar:
    case kInsertText:
    case kInsertOwnSuffix: {
      const int nPos = Position(in, m.text.size());
      std::string t;
      int got;
      bool bCut = false;
      if (op == kInsertChar) {
        pszStep = "Insert(pos, char)";
        const char ch = Char(in);
        if (ch)
          t = std::string(1, ch);
        else
          bCut = true;
        got = s.Insert(nPos, ch);
      } else if (op == kInsertText) {
        pszStep = "Insert(pos, text)";
        t = Text(in);
        got = s.Insert(nPos, t.c_str());
      } else {
        pszStep = "Insert(pos, own suffix)";
        const int k = nLength ? in.Below(nLength + 1) : 0;
        t = m.text.substr(static_cast<size_t>(k));
        got = s.Insert(nPos, s.GetConstBuffer() + k);
      }
      if (nPos >= 0 && nPos < nLength) {
        m.nCapacity =
            PowerCapacity(m.nCapacity, nLength + (bCut ? 1 : static_cast<long long>(t.size())));
        m.text = bCut ? m.text.substr(0, static_cast<size_t>(nPos))
                      : m.text.insert(static_cast<size_t>(nPos), t);
      }
      FUZZ_CHECK(got == static_cast<int>(m.text.size()), "%s at %d: returned %d, length %zu",
                 pszStep, nPos, got, m.text.size());
      break;
    }
    case kEditToCapacity: {
      // Replace and Insert keep the capacity while the new length is below
      // it and take a power of two from it on: land exactly on it.
      const int nGap = m.nCapacity - nLength;
      if (nLength == 0 || nGap > 65536) break;
      if (in.Below(2)) {
        pszStep = "Insert up to the capacity";
        const std::string t(static_cast<size_t>(nGap), 'i');
        s.Insert(0, t.c_str());
        m.nCapacity = PowerCapacity(m.nCapacity, nLength + nGap);
        m.text.insert(0, t);
      } else {
        pszStep = "Replace up to the capacity";
        // every occurrence of the first character grows by the same amount
        const char ch = m.text[0];
        const long long nFound =
            static_cast<long long>(std::count(m.text.begin(), m.text.end(), ch));
        const long long nGrow = nGap / nFound + in.Below(2);
        if (nGrow > 65536) break;
        const std::string t(static_cast<size_t>(nGrow + 1), ch);
        FUZZ_CHECK(s.Replace(std::string(1, ch).c_str(), t.c_str()) == nFound, "%s", pszStep);
        std::string out;
        for (char c : m.text) out += c == ch ? t : std::string(1, c);
        m.nCapacity = PowerCapacity(m.nCapacity, static_cast<long long>(out.size()));
        m.text = out;
      }
      break;
    }
    case kSplit:
    case kSplitChar: {
      std::string sep;
      COrvList<COrvString> list;
      list.addtail(COrvString("left over from before"));
      if (op == kSplit) {
        pszStep = "Split(text)";
        sep = Text(in).substr(0, 3);
        s.Split(sep.c_str(), list);
      } else {
        pszStep = "Split(char)";
        const char ch = Char(in);
        if (ch) sep = std::string(1, ch);
        s.Split(ch, list);
      }
      const std::vector<std::string> expected = ModelSplit(m.text, sep);
      size_t i = 0;
      for (COrvList<COrvString>* p = list.m_pNext; p; p = p->m_pNext, ++i) {
        FUZZ_CHECK(i < expected.size(), "%s(\"%s\") of \"%s\": more than %zu pieces", pszStep,
                   Shown(sep).c_str(), Shown(m.text).c_str(), expected.size());
        CheckString(p->m_data, expected[i],
                    FreshCapacity(static_cast<long long>(expected[i].size())), pszStep);
      }
      FUZZ_CHECK(i == expected.size(), "%s(\"%s\") of \"%s\": %zu pieces, expected %zu", pszStep,
                 Shown(sep).c_str(), Shown(m.text).c_str(), i, expected.size());
      break;
    }
    case kEmpty: {
      pszStep = "Empty";
      s.Empty();
      m.text.clear();
      break;
    }
    case kGetAt: {
      pszStep = "GetAt";
      const int nPos = Position(in, m.text.size());
      const char expected = nPos >= 0 && nPos < nLength ? m.text[static_cast<size_t>(nPos)] : '\0';
      FUZZ_CHECK(s.GetAt(nPos) == expected && s[nPos] == expected, "GetAt(%d)", nPos);
      break;
    }
    default: {
      // A fresh string from one of the constructors.
      switch (in.Below(4)) {
        case 0:
          pszStep = "default constructor";
          a.s.reset(new COrvString);
          m = Model();
          break;
        case 1: {
          pszStep = "C-string constructor";
          const std::string t = Text(in);
          a.s.reset(new COrvString(t.c_str()));
          m.text = t;
          m.nCapacity = FreshCapacity(static_cast<long long>(t.size()));
          break;
        }
        case 2:
          pszStep = "copy constructor";
          a.s.reset(new COrvString(*b.s));
          m.text = b.m.text;
          m.nCapacity = FreshCapacity(static_cast<long long>(m.text.size()));
          break;
        default: {
          pszStep = "capacity constructor";
          const long nAsked = in.Below(300) - 2;
          a.s.reset(new COrvString(nAsked));
          m.text.clear();
          m.nCapacity = nAsked < 1 ? 1 : static_cast<int>(nAsked);
        }
      }
      a.nLastCapacity = m.nCapacity;
    }
  }

  CheckString(*a.s, m.text, m.nCapacity, pszStep);
  FUZZ_CHECK(a.s->GetCapacity() >= a.nLastCapacity, "%s: capacity shrank from %d to %d", pszStep,
             a.nLastCapacity, a.s->GetCapacity());
  a.nLastCapacity = a.s->GetCapacity();
  CheckString(*b.s, b.m.text, b.m.nCapacity, "the other string");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  if (nSize > kMaxInput) return 0;
  FuzzReader in(pData, nSize);
  Slot slots[2];
  for (Slot& slot : slots) slot.s.reset(new COrvString);
  while (!in.Empty()) RunOne(in, slots);
  return 0;
}
