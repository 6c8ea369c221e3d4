// Differential fuzz target for COrvString: the input is decoded into a run of
// operations applied both to COrvStrings and to a std::string model written
// from the class's documented behaviour. After every step the text, length
// and capacity must agree with the model, and the invariants must hold: the
// length is the C-string length, within the capacity, and the capacity never
// shrinks. Each operation is a function of its own (kOperations lists them);
// the members that only read are called on const strings, and an empty text
// operand is sometimes a null pointer.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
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

// An empty text operand goes in as a null pointer, which means the same,
// when the string's text has an odd length: the choice costs no input byte,
// so saved inputs keep their meaning.
const char* Operand(const std::string& t, const Model& m) {
  return t.empty() && m.text.size() % 2 ? nullptr : t.c_str();
}

struct Slot {
  std::unique_ptr<COrvString> s;
  Model m;
  int nLastCapacity = 256;
};

// One step of a run: the input, the string it acts on (a) with its model, and
// the other string (b), which only some steps read.
struct Step {
  FuzzReader& in;
  Slot& a;
  Slot& b;
  COrvString& s;
  Model& m;
  const int nLength;  // of the text before the step
};

// Each operation applies itself to the string and the model and checks what
// it returns; the text and capacity are checked after it, under the name it
// returns.

// --- assignment ---------------------------------------------------------------

const char* AssignText(Step& st) {
  const std::string t = Text(st.in);
  st.s = Operand(t, st.m);
  st.m.Set(t);
  return "operator=(const char*)";
}

const char* AssignOther(Step& st) {
  st.s = *st.b.s;
  st.m.Set(st.b.m.text);
  return "operator=(const COrvString&)";
}

const char* AssignOwnSuffix(Step& st) {
  const int k = st.nLength ? st.in.Below(st.nLength + 1) : 0;
  st.s = st.s.GetConstBuffer() + k;
  st.m.Set(st.m.text.substr(static_cast<size_t>(k)));
  return "operator= with a suffix of its own text";
}

const char* AssignCount(Step& st) {
  // A source with NULs inside, longer or shorter than the count.
  std::string src = Text(st.in);
  for (size_t i = 0; i < src.size(); ++i)
    if (st.in.Below(16) == 0) src[i] = '\0';
  const int nCount = static_cast<int>(src.size()) + st.in.Below(40) - 20;
  st.s.Assign(src.c_str(), nCount);
  const int nUsed = nCount < 0 ? 0 : nCount;
  st.m.nCapacity = Doubled(st.m.nCapacity, nUsed);
  st.m.text = std::string(src.c_str(),
                          std::min<size_t>(std::strlen(src.c_str()), static_cast<size_t>(nUsed)));
  return "Assign";
}

// --- appends ------------------------------------------------------------------

const char* AppendText(Step& st) {
  const std::string t = Text(st.in);
  st.s += Operand(t, st.m);
  st.m.Append(t);
  return "operator+=(const char*)";
}

const char* AppendOther(Step& st) {
  st.s += *st.b.s;
  st.m.Append(st.b.m.text);
  return "operator+=(const COrvString&)";
}

const char* AppendSelf(Step& st) {
  st.s += st.s;
  st.m.Append(std::string(st.m.text));
  return "s += s";
}

const char* AppendOwnSuffix(Step& st) {
  const int k = st.nLength ? st.in.Below(st.nLength + 1) : 0;
  st.s += st.s.GetConstBuffer() + k;
  st.m.Append(st.m.text.substr(static_cast<size_t>(k)));
  return "operator+= with a suffix of its own text";
}

const char* AppendChar(Step& st) {
  const char ch = Char(st.in);
  st.s += ch;
  if (ch) st.m.Append(std::string(1, ch));
  return "operator+=(char)";
}

const char* AppendNumber(Step& st) {
  unsigned long n = 0;
  for (int i = st.in.Below(9); i > 0; --i) n = n * 256 + st.in.Byte();
  st.s += n;
  st.m.Append(std::to_string(n));
  return "operator+=(unsigned long)";
}

// --- joins --------------------------------------------------------------------

// Every join is a new string, 256 doubled past its length, and leaves this
// one unchanged (checked after the step). Joined through a const reference:
// a join once fell back to pointer arithmetic on a const string.
void CheckJoin(const COrvString& result, const std::string& joined, const char* pszStep) {
  CheckString(result, joined, FreshCapacity(static_cast<long long>(joined.size())), pszStep);
}

const char* JoinText(Step& st) {
  const char* pszStep = "operator+(const char*)";
  const std::string operand = Text(st.in);
  const COrvString& s = st.s;
  CheckJoin(s + Operand(operand, st.m), st.m.text + operand, pszStep);
  return pszStep;
}

const char* JoinOther(Step& st) {
  const char* pszStep = "operator+(const COrvString&)";
  const bool bSelf = st.in.Below(4) == 0;
  const COrvString& s = st.s;
  CheckJoin(bSelf ? s + s : s + *st.b.s, st.m.text + (bSelf ? st.m.text : st.b.m.text), pszStep);
  return pszStep;
}

const char* JoinChar(Step& st) {
  const char* pszStep = "operator+(char)";
  const char ch = Char(st.in);
  const COrvString& s = st.s;
  CheckJoin(s + ch, ch ? st.m.text + ch : st.m.text, pszStep);
  return pszStep;
}

const char* JoinNumber(Step& st) {
  const char* pszStep = "operator+(unsigned long)";
  const unsigned long nNumber = st.in.Byte() * 1000003ul;
  const COrvString& s = st.s;
  CheckJoin(s + nNumber, st.m.text + std::to_string(nNumber), pszStep);
  return pszStep;
}

// --- formatting ---------------------------------------------------------------

const char* Format(Step& st) {
  FuzzReader& in = st.in;
  COrvString& s = st.s;
  const std::string t = Text(in);
  const std::string own = st.m.text;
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
  st.m.Set(expected);
  return "Format";
}

// --- comparison and case ------------------------------------------------------

const char* Compare(Step& st) {
  const std::string& text = st.m.text;
  const std::string& other = st.b.m.text;
  const std::string t = st.in.Below(2) ? Text(st.in) : other;
  // Through const references: const strings once compared their addresses.
  const COrvString& s = st.s;
  const COrvString& b = *st.b.s;
  const char* const psz = Operand(t, st.m);
  FUZZ_CHECK(Sign(s.Compare(psz)) == Sign(text.compare(t)), "Compare(\"%s\", \"%s\")",
             Shown(text).c_str(), Shown(t).c_str());
  FUZZ_CHECK(Sign(s.CompareNoCase(psz)) == Sign(Lowered(text).compare(Lowered(t))),
             "CompareNoCase(\"%s\", \"%s\")", Shown(text).c_str(), Shown(t).c_str());
  const int nEqualText = text == t ? 1 : 0;
  FUZZ_CHECK((s == psz) == nEqualText && (psz == s) == nEqualText && (s != psz) == !nEqualText &&
                 (psz != s) == !nEqualText,
             "string against C string \"%s\"", Shown(t).c_str());
  const int nEqual = text == other ? 1 : 0;
  FUZZ_CHECK((s == b) == nEqual && (s != b) == !nEqual, "string against string");
  FUZZ_CHECK(COrvString::CompareFunc(s, b) == (Lowered(text) == Lowered(other) ? 1 : 0),
             "CompareFunc(\"%s\", \"%s\")", Shown(text).c_str(), Shown(other).c_str());
  CheckString(b, other, st.b.m.nCapacity, "comparison operand");
  return "comparison";
}

const char* ChangeCase(Step& st) {
  if (st.in.Below(2)) {
    st.s.MakeUpper();
    for (char& ch : st.m.text) ch = Upper(ch);
    return "MakeUpper";
  }
  st.s.MakeLower();
  for (char& ch : st.m.text) ch = Lower(ch);
  return "MakeLower";
}

// --- cutting ------------------------------------------------------------------

// A refused argument gives a default string (capacity 256); any other result
// is cut from a full copy and keeps the copy's capacity.
void CheckCut(const COrvString& result, bool bRefused, const std::string& expected,
              const char* pszStep, int n, int nCount, int nLength) {
  char szStep[64];
  std::snprintf(szStep, sizeof szStep, "%s(%d, %d) on length %d", pszStep, n, nCount, nLength);
  CheckString(result, bRefused ? std::string() : expected, bRefused ? 256 : FreshCapacity(nLength),
              szStep);
}

const char* Left(Step& st) {
  const int n = Position(st.in, st.m.text.size());
  const bool bRefused = n < 0;
  const std::string expected =
      bRefused ? std::string() : st.m.text.substr(0, static_cast<size_t>(std::min(n, st.nLength)));
  CheckCut(static_cast<const COrvString&>(st.s).Left(n), bRefused, expected, "Left", n, 0,
           st.nLength);
  return "Left";
}

const char* Right(Step& st) {
  const int n = Position(st.in, st.m.text.size());
  const bool bRefused = n < 0;
  const std::string expected =
      bRefused ? std::string()
               : st.m.text.substr(static_cast<size_t>(st.nLength - std::min(n, st.nLength)));
  CheckCut(static_cast<const COrvString&>(st.s).Right(n), bRefused, expected, "Right", n, 0,
           st.nLength);
  return "Right";
}

const char* Mid(Step& st) {
  const int n = Position(st.in, st.m.text.size());
  const bool bRefused = n < 0 || n > st.nLength;
  const std::string expected = bRefused ? std::string() : st.m.text.substr(static_cast<size_t>(n));
  CheckCut(static_cast<const COrvString&>(st.s).Mid(n), bRefused, expected, "Mid(start)", n, 0,
           st.nLength);
  return "Mid(start)";
}

const char* MidCount(Step& st) {
  const int n = Position(st.in, st.m.text.size());
  const int nCount =
      st.in.Below(8) == 0 ? -1 - st.in.Below(2) : st.in.Below(64) * (st.nLength + 1) / 64;
  const bool bRefused = n < 0 || n > st.nLength || nCount < 0;
  const std::string expected =
      bRefused ? std::string()
               : st.m.text.substr(static_cast<size_t>(n), static_cast<size_t>(nCount));
  CheckCut(static_cast<const COrvString&>(st.s).Mid(n, nCount), bRefused, expected,
           "Mid(start, count)", n, nCount, st.nLength);
  return "Mid(start, count)";
}

// --- searching ----------------------------------------------------------------

int Found(size_t nAt) { return nAt == std::string::npos ? -1 : static_cast<int>(nAt); }

const char* FindText(Step& st) {
  const std::string t = Text(st.in).substr(0, 4);
  const COrvString& s = st.s;
  FUZZ_CHECK(s.Find(Operand(t, st.m)) == Found(st.m.text.find(t)), "Find(\"%s\") in \"%s\"",
             Shown(t).c_str(), Shown(st.m.text).c_str());
  return "Find(text)";
}

const char* FindTextFrom(Step& st) {
  const std::string t = Text(st.in).substr(0, 4);
  const int nStart = Position(st.in, st.m.text.size());
  int expected = -1;
  if (nStart >= 0 && nStart < st.nLength)
    expected = Found(st.m.text.find(t, static_cast<size_t>(nStart)));
  const COrvString& s = st.s;
  FUZZ_CHECK(s.Find(Operand(t, st.m), nStart) == expected, "Find(\"%s\", %d) in \"%s\"",
             Shown(t).c_str(), nStart, Shown(st.m.text).c_str());
  return "Find(text, start)";
}

const char* FindOwnSuffix(Step& st) {
  const int k = st.nLength ? st.in.Below(st.nLength + 1) : 0;
  const int expected = Found(st.m.text.find(st.m.text.substr(static_cast<size_t>(k))));
  FUZZ_CHECK(st.s.Find(st.s.GetConstBuffer() + k) == expected, "at %d", k);
  return "Find with a suffix of its own text";
}

void CheckCharSearch(int got, int expected, const char* pszStep, char ch, const std::string& text) {
  FUZZ_CHECK(got == expected, "%s('%c') in \"%s\": %d, expected %d", pszStep, ch ? ch : '0',
             Shown(text).c_str(), got, expected);
}

const char* FindChar(Step& st) {
  const char ch = Char(st.in);
  const int expected = ch ? Found(st.m.text.find(ch)) : st.nLength;
  CheckCharSearch(static_cast<const COrvString&>(st.s).Find(ch), expected, "Find(char)", ch,
                  st.m.text);
  return "Find(char)";
}

const char* FindCharFrom(Step& st) {
  const char ch = Char(st.in);
  const int nStart = Position(st.in, st.m.text.size());
  int expected = -1;
  if (nStart >= 0 && nStart < st.nLength)
    expected = ch ? Found(st.m.text.find(ch, static_cast<size_t>(nStart))) : st.nLength;
  CheckCharSearch(static_cast<const COrvString&>(st.s).Find(ch, nStart), expected,
                  "Find(char, start)", ch, st.m.text);
  return "Find(char, start)";
}

const char* FindOneOf(Step& st) {
  const COrvString& s = st.s;
  if (st.in.Below(8) == 0) {
    FUZZ_CHECK(s.FindOneOf(nullptr) == -1, "FindOneOf(nullptr)");
  } else {
    const std::string set = Text(st.in).substr(0, 5);
    const size_t at = st.m.text.find_first_of(set);
    const int expected = at == std::string::npos ? st.nLength : static_cast<int>(at);
    FUZZ_CHECK(s.FindOneOf(set.c_str()) == expected, "FindOneOf(\"%s\") in \"%s\"",
               Shown(set).c_str(), Shown(st.m.text).c_str());
  }
  return "FindOneOf";
}

const char* ReverseFind(Step& st) {
  const char ch = Char(st.in);
  const int expected = ch ? Found(st.m.text.rfind(ch)) : st.nLength;
  CheckCharSearch(static_cast<const COrvString&>(st.s).ReverseFind(ch), expected, "ReverseFind", ch,
                  st.m.text);
  return "ReverseFind";
}

// --- editing ------------------------------------------------------------------

const char* LeftTrim(Step& st) {
  st.s.LeftTrim();
  size_t k = 0;
  while (k < st.m.text.size() && IsSpace(st.m.text[k])) ++k;
  st.m.Set(st.m.text.substr(k));
  return "LeftTrim";
}

const char* RightTrim(Step& st) {
  st.s.RightTrim();
  size_t k = st.m.text.size();
  while (k > 0 && IsSpace(st.m.text[k - 1])) --k;
  st.m.text.resize(k);
  return "RightTrim";
}

const char* Reverse(Step& st) {
  st.s.Reverse();
  st.m.text.assign(st.m.text.rbegin(), st.m.text.rend());
  return "Reverse";
}

// Replaces in the model; false when the result would pass the model's bound
// (the string is then left alone).
bool ModelReplace(Model& m, const std::string& pattern, const std::string& replacement,
                  int* pCount) {
  *pCount = 0;
  if (pattern.empty()) return true;
  size_t nFound = 0;
  for (size_t at = 0; (at = m.text.find(pattern, at)) != std::string::npos; at += pattern.size())
    ++nFound;
  if (m.text.size() + nFound * replacement.size() > 4 * kMaxModelLength) return false;
  std::string out;
  size_t start = 0;
  for (size_t at; (at = m.text.find(pattern, start)) != std::string::npos;
       start = at + pattern.size()) {
    out += m.text.substr(start, at - start) + replacement;
    ++*pCount;
  }
  out += m.text.substr(start);
  m.nCapacity = PowerCapacity(m.nCapacity, static_cast<long long>(out.size()));
  m.text = out;
  return true;
}

void CheckReplaced(int got, int expected, const std::string& pattern,
                   const std::string& replacement) {
  FUZZ_CHECK(got == expected, "Replace(\"%s\", \"%s\"): %d, expected %d", Shown(pattern).c_str(),
             Shown(replacement).c_str(), got, expected);
}

const char* Replace(Step& st) {
  const std::string pattern = Text(st.in).substr(0, 3);
  const std::string replacement = Text(st.in);
  // Two bytes that only ReplaceOwn uses: the two read the same layout.
  if (st.nLength) {
    st.in.Below(3);
    st.in.Below(st.nLength + 1);
  }
  // Both operands are judged by the text before the step.
  const char* const pszPattern = Operand(pattern, st.m);
  const char* const pszReplacement = Operand(replacement, st.m);
  int expected;
  if (!ModelReplace(st.m, pattern, replacement, &expected)) return "Replace";
  CheckReplaced(st.s.Replace(pszPattern, pszReplacement), expected, pattern, replacement);
  return "Replace";
}

const char* ReplaceOwn(Step& st) {
  // pattern and replacement are suffixes of the string's own text
  Text(st.in);
  Text(st.in);
  const int kp = st.nLength ? std::max(0, st.nLength - 1 - st.in.Below(3)) : 0;
  const int kr = st.nLength ? st.in.Below(st.nLength + 1) : 0;
  const std::string pattern = st.m.text.substr(static_cast<size_t>(kp));
  const std::string replacement = st.m.text.substr(static_cast<size_t>(kr));
  int expected;
  if (!ModelReplace(st.m, pattern, replacement, &expected)) return "Replace with its own text";
  CheckReplaced(st.s.Replace(st.s.GetConstBuffer() + kp, st.s.GetConstBuffer() + kr), expected,
                pattern, replacement);
  return "Replace with its own text";
}

void ModelRemove(Step& st, const std::string& set, int got, const char* pszStep) {
  std::string kept;
  for (char ch : st.m.text)
    if (set.find(ch) == std::string::npos) kept += ch;
  const int expected = st.nLength - static_cast<int>(kept.size());
  st.m.text = kept;
  FUZZ_CHECK(got == expected, "%s: %d, expected %d", pszStep, got, expected);
}

const char* RemoveSet(Step& st) {
  const std::string set = Text(st.in).substr(0, 4);
  ModelRemove(st, set, st.s.Remove(Operand(set, st.m)), "Remove(set)");
  return "Remove(set)";
}

const char* RemoveChar(Step& st) {
  const char ch = Char(st.in);
  ModelRemove(st, ch ? std::string(1, ch) : std::string(), st.s.Remove(ch), "Remove(char)");
  return "Remove(char)";
}

// Inserts t (or, for bCut, the NUL character) at nPos in the model and
// checks the length Insert returned.
void ModelInsert(Step& st, int nPos, const std::string& t, bool bCut, int got,
                 const char* pszStep) {
  Model& m = st.m;
  if (nPos >= 0 && nPos < st.nLength) {
    m.nCapacity =
        PowerCapacity(m.nCapacity, st.nLength + (bCut ? 1 : static_cast<long long>(t.size())));
    m.text = bCut ? m.text.substr(0, static_cast<size_t>(nPos))
                  : m.text.insert(static_cast<size_t>(nPos), t);
  }
  FUZZ_CHECK(got == static_cast<int>(m.text.size()), "%s at %d: returned %d, length %zu", pszStep,
             nPos, got, m.text.size());
}

const char* InsertChar(Step& st) {
  const int nPos = Position(st.in, st.m.text.size());
  const char ch = Char(st.in);
  const int got = st.s.Insert(nPos, ch);
  ModelInsert(st, nPos, ch ? std::string(1, ch) : std::string(), !ch, got, "Insert(pos, char)");
  return "Insert(pos, char)";
}

const char* InsertText(Step& st) {
  const int nPos = Position(st.in, st.m.text.size());
  const std::string t = Text(st.in);
  const int got = st.s.Insert(nPos, Operand(t, st.m));
  ModelInsert(st, nPos, t, false, got, "Insert(pos, text)");
  return "Insert(pos, text)";
}

const char* InsertOwnSuffix(Step& st) {
  const int nPos = Position(st.in, st.m.text.size());
  const int k = st.nLength ? st.in.Below(st.nLength + 1) : 0;
  const std::string t = st.m.text.substr(static_cast<size_t>(k));
  const int got = st.s.Insert(nPos, st.s.GetConstBuffer() + k);
  ModelInsert(st, nPos, t, false, got, "Insert(pos, own suffix)");
  return "Insert(pos, own suffix)";
}

// Replace and Insert keep the capacity while the new length is below it and
// take a power of two from it on: land exactly on it.
const char* EditToCapacity(Step& st) {
  Model& m = st.m;
  const int nGap = m.nCapacity - st.nLength;
  if (st.nLength == 0 || nGap > 65536) return "edit up to the capacity (skipped)";
  if (st.in.Below(2)) {
    const std::string t(static_cast<size_t>(nGap), 'i');
    st.s.Insert(0, t.c_str());
    m.nCapacity = PowerCapacity(m.nCapacity, st.nLength + nGap);
    m.text.insert(0, t);
    return "Insert up to the capacity";
  }
  const char* pszStep = "Replace up to the capacity";
  // every occurrence of the first character grows by the same amount
  const char ch = m.text[0];
  const long long nFound = static_cast<long long>(std::count(m.text.begin(), m.text.end(), ch));
  const long long nGrow = nGap / nFound + st.in.Below(2);
  if (nGrow > 65536) return pszStep;
  const std::string t(static_cast<size_t>(nGrow + 1), ch);
  FUZZ_CHECK(st.s.Replace(std::string(1, ch).c_str(), t.c_str()) == nFound, "%s", pszStep);
  std::string out;
  for (char c : m.text) out += c == ch ? t : std::string(1, c);
  m.nCapacity = PowerCapacity(m.nCapacity, static_cast<long long>(out.size()));
  m.text = out;
  return pszStep;
}

// --- splitting ----------------------------------------------------------------

// The list must hold exactly the model's pieces, each with a fresh string's
// capacity; what it held before is gone.
void CheckSplit(const COrvList<COrvString>& list, const std::string& text, const std::string& sep,
                const char* pszStep) {
  const std::vector<std::string> expected = ModelSplit(text, sep);
  size_t i = 0;
  for (const COrvList<COrvString>* p = list.m_pNext; p; p = p->m_pNext, ++i) {
    FUZZ_CHECK(i < expected.size(), "%s(\"%s\") of \"%s\": more than %zu pieces", pszStep,
               Shown(sep).c_str(), Shown(text).c_str(), expected.size());
    CheckString(p->m_data, expected[i], FreshCapacity(static_cast<long long>(expected[i].size())),
                pszStep);
  }
  FUZZ_CHECK(i == expected.size(), "%s(\"%s\") of \"%s\": %zu pieces, expected %zu", pszStep,
             Shown(sep).c_str(), Shown(text).c_str(), i, expected.size());
}

const char* SplitText(Step& st) {
  COrvList<COrvString> list;
  list.addtail(COrvString("left over from before"));
  const std::string sep = Text(st.in).substr(0, 3);
  static_cast<const COrvString&>(st.s).Split(Operand(sep, st.m), list);
  CheckSplit(list, st.m.text, sep, "Split(text)");
  return "Split(text)";
}

const char* SplitChar(Step& st) {
  COrvList<COrvString> list;
  list.addtail(COrvString("left over from before"));
  const char ch = Char(st.in);
  static_cast<const COrvString&>(st.s).Split(ch, list);
  CheckSplit(list, st.m.text, ch ? std::string(1, ch) : std::string(), "Split(char)");
  return "Split(char)";
}

// --- the rest -----------------------------------------------------------------

const char* EmptyString(Step& st) {
  st.s.Empty();
  st.m.text.clear();
  return "Empty";
}

const char* GetAt(Step& st) {
  const int nPos = Position(st.in, st.m.text.size());
  const char expected =
      nPos >= 0 && nPos < st.nLength ? st.m.text[static_cast<size_t>(nPos)] : '\0';
  const COrvString& s = st.s;
  FUZZ_CHECK(s.GetAt(nPos) == expected && s[nPos] == expected, "GetAt(%d)", nPos);
  return "GetAt";
}

// Replaces the string by a fresh one from one of the constructors.
const char* Rebuild(Step& st) {
  Slot& a = st.a;
  Model& m = st.m;
  const char* pszStep;
  switch (st.in.Below(4)) {
    case 0:
      pszStep = "default constructor";
      a.s.reset(new COrvString);
      m = Model();
      break;
    case 1: {
      pszStep = "C-string constructor";
      const std::string t = Text(st.in);
      a.s.reset(new COrvString(Operand(t, m)));
      m.text = t;
      m.nCapacity = FreshCapacity(static_cast<long long>(t.size()));
      break;
    }
    case 2:
      pszStep = "copy constructor";
      a.s.reset(new COrvString(*st.b.s));
      m.text = st.b.m.text;
      m.nCapacity = FreshCapacity(static_cast<long long>(m.text.size()));
      break;
    default: {
      pszStep = "capacity constructor";
      const long nAsked = st.in.Below(300) - 2;
      a.s.reset(new COrvString(nAsked));
      m.text.clear();
      m.nCapacity = nAsked < 1 ? 1 : static_cast<int>(nAsked);
    }
  }
  a.nLastCapacity = m.nCapacity;
  return pszStep;
}

// The operations in the order the input names them: a saved input keeps its
// meaning only while this order stays, so new ones go at the end.
using Operation = const char* (*)(Step&);
// clang-format off
constexpr Operation kOperations[] = {
    AssignText, AssignOther, AssignOwnSuffix, AssignCount,
    AppendText, AppendOther, AppendSelf, AppendOwnSuffix, AppendChar, AppendNumber,
    JoinText, JoinOther, JoinChar, JoinNumber,
    Format, Compare, ChangeCase,
    Left, Right, Mid, MidCount,
    FindText, FindTextFrom, FindOwnSuffix, FindChar, FindCharFrom, FindOneOf, ReverseFind,
    LeftTrim, RightTrim, Reverse, Replace, ReplaceOwn, RemoveSet, RemoveChar,
    InsertChar, InsertText, InsertOwnSuffix, EditToCapacity,
    SplitText, SplitChar,
    EmptyString, GetAt, Rebuild,
};
// clang-format on
constexpr int kOperationCount = static_cast<int>(std::size(kOperations));

void RunOne(FuzzReader& in, Slot* slots) {
  Slot& a = slots[in.Byte() & 1];
  Slot& b = (&a == &slots[0]) ? slots[1] : slots[0];
  Operation operation = kOperations[in.Below(kOperationCount)];
  // Self-appends double a text; past the bound only emptying runs.
  if (a.m.text.size() > kMaxModelLength) operation = EmptyString;
  Step step{in, a, b, *a.s, a.m, static_cast<int>(a.m.text.size())};
  const char* const pszStep = operation(step);

  CheckString(*a.s, a.m.text, a.m.nCapacity, pszStep);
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
