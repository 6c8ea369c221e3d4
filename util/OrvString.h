// COrvString: a growable, NUL-terminated byte string; COrvList: a singly
// linked list of values that the string's Split fills.
//
// Invariants of COrvString, restored by every member before it returns:
//   1. m_pszBuffer is never null; it is owned by this object alone and holds
//      exactly m_nCapacity + 1 bytes (one extra for the terminator).
//   2. 0 <= m_nLength <= m_nCapacity, the byte at m_nLength is NUL and no
//      byte before it is: m_nLength is the C-string length of the buffer.
//   3. m_nCapacity >= 1 and never decreases during the object's life.
//
// Null C strings: a null const char* passed as text (an operand, pattern,
// replacement, set, separator or format) means the empty text, for every
// member. One exception: FindOneOf(nullptr) is "no set given" and gives -1,
// where the empty set gives the length. A null file name makes the file
// members give false.
//
// Capacity. Every rule that sets a capacity, in one place:
//   - The default constructor gives 256; the capacity constructor exactly
//     the count asked for (below 1 becomes 1).
//   - A new string made to hold a text (the copy and C-string constructors,
//     the joins operator+, the split pieces) gets the smallest of 256, 512,
//     1024, ... above that text's length. A piece cut by Left, Right or Mid
//     gets the capacity a full copy of the source would get, however short
//     the piece is.
//   - Assignments (operator=, Assign, Format, LeftTrim, MakeProperHtml) and
//     appends (operator+=) keep the capacity while the new length is below
//     it, and otherwise double it until it exceeds the new length: afterwards
//     the length is strictly below the capacity. Assign sizes for its count
//     even when the source is shorter. LeftTrim assigns what it keeps also
//     when it drops nothing, so a string whose length equals its capacity
//     grows when it starts with no white space.
//   - Replace and Insert put a new buffer in place whenever they act: the
//     capacity stays while the new length is below it, otherwise it becomes
//     the smallest power of two not below the new length.
//   - LoadFromFile doubles the capacity only while it is below the file's
//     size.
//   - After Replace, Insert and LoadFromFile the length may equal the
//     capacity; the next assignment or append then grows it.
//   - Empty, RightTrim, Reverse, Remove, MakeUpper and MakeLower keep the
//     buffer and its capacity.
//   - Growth past what a signed 32-bit capacity holds throws std::bad_alloc,
//     as does memory that cannot be had; in both cases the string is left
//     as it was.
//
// Characters are single bytes compared by value; only the ASCII letters have
// a case, whatever locale the program has set.
#ifndef QUILLON_UTIL_ORVSTRING_H
#define QUILLON_UTIL_ORVSTRING_H

#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>

template <class T>
class COrvList;

class COrvString {
 public:
  /// @name Construction and assignment
  /// Empty strings; the second with room for nCapacity bytes.
  COrvString();
  explicit COrvString(long nCapacity);
  COrvString(const COrvString& other);
  COrvString(const char* psz);
  virtual ~COrvString();

  /// Self-assignment is harmless.
  COrvString& operator=(const COrvString& other);
  /// The source may lie inside this string's own buffer.
  COrvString& operator=(const char* psz);
  /// Takes at most nCount bytes of psz, stopping at its first NUL; psz need
  /// not be terminated within them. A negative count gives an empty text.
  void Assign(const char* psz, int nCount);

  /// @name Access
  operator const char*() const { return m_pszBuffer; }
  const char* GetConstBuffer() const { return m_pszBuffer; }
  /// Writable only by a caller that restores the invariants itself.
  char* GetString() { return m_pszBuffer; }
  int GetLength() const { return m_nLength; }
  int GetCapacity() const { return m_nCapacity; }
  void Empty();
  /// The byte at nIndex, or 0 outside [0, length).
  char GetAt(int nIndex) const;
  char operator[](int nIndex) const;

  /// @name Formatting and joins
  /// printf-style; an empty format empties the string. The string's own text
  /// may be among the arguments.
  void Format(const char* pszFormat, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;
  void VFormat(const char* pszFormat, va_list args);
  /// Appends; the operand may be this string or lie inside its buffer.
  COrvString& operator+=(const COrvString& other);
  COrvString& operator+=(const char* psz);
  /// Appends the value's unsigned decimal digits ("42"), nothing else.
  COrvString& operator+=(unsigned long nValue);
  /// The NUL character appends nothing. Inline, since a run of single
  /// characters is the common way to build a text.
  COrvString& operator+=(char ch) {
    const int nLength = m_nLength;
    if (ch == '\0' || nLength + 1 >= m_nCapacity) return AppendChar(ch);
    // Indexed as unsigned (the length is never negative): a sign-extending
    // load of the length the previous append stored misses the processor's
    // fast store forwarding and made a run of appends three times slower.
    const unsigned nAt = static_cast<unsigned>(nLength);
    char* const pBuffer = m_pszBuffer;
    pBuffer[nAt] = ch;
    m_nLength = nLength + 1;
    pBuffer[nAt + 1] = '\0';
    return *this;
  }
  /// Joins return a new string holding this text followed by the operand and
  /// leave this one unchanged. A NUL character joins nothing.
  COrvString operator+(const COrvString& other) const;
  COrvString operator+(const char* psz) const;
  COrvString operator+(char ch) const;
  COrvString operator+(unsigned long nValue) const;

  /// @name Comparison
  /// 1 when the texts are equal byte for byte, else 0; != is the opposite.
  /// Declared for every mix of string and C string, so that no comparison
  /// falls back to comparing the addresses the conversion to const char*
  /// would give.
  friend int operator==(const COrvString& a, const COrvString& b) { return a.Equals(b); }
  friend int operator==(const COrvString& a, const char* psz) { return a.Equals(psz); }
  friend int operator==(const char* psz, const COrvString& a) { return a.Equals(psz); }
  friend int operator!=(const COrvString& a, const COrvString& b) { return !(a == b); }
  friend int operator!=(const COrvString& a, const char* psz) { return !(a == psz); }
  friend int operator!=(const char* psz, const COrvString& a) { return !(a == psz); }
  /// strcmp order (bytes unsigned); only the sign carries meaning.
  int Compare(const char* psz) const { return std::strcmp(m_pszBuffer, psz ? psz : ""); }
  /// Compare on the lower-case forms of both texts; only the ASCII letters
  /// fold, so the six characters between Z and a sort before every letter.
  int CompareNoCase(const char* psz) const;
  /// 1 when the texts are equal without regard to ASCII case, else 0.
  static int CompareFunc(const COrvString& a, const COrvString& b);
  /// ASCII letters only; bytes above 127 stay.
  void MakeUpper();
  void MakeLower();

  /// @name Cutting
  /// A refused argument gives a default string.
  /// Left/Right: refused for a negative count; the whole text for a count
  /// past the length.
  COrvString Left(int nCount) const;
  COrvString Right(int nCount) const;
  /// From nStart to the end; refused for a start below 0 or past the length
  /// (a start at the length cuts an empty piece).
  COrvString Mid(int nStart) const;
  /// As Mid(nStart), cut to at most nCount bytes; refused for a negative count.
  COrvString Mid(int nStart, int nCount) const;

  /// @name Searching (positions count from the start of the text; -1: none)
  /// The empty text is found at 0.
  int Find(const char* pszWhat) const;
  /// First occurrence at or after nStart; -1 when nStart is negative or not
  /// below the length. The empty text is found at nStart.
  int Find(const char* pszWhat, int nStart) const;
  /// The NUL byte is found at the length.
  int Find(char ch) const;
  int Find(char ch, int nStart) const;
  /// Count of leading bytes not in the set: the length when none occurs, -1
  /// when no set is given (null).
  int FindOneOf(const char* pszSet) const;
  /// Last occurrence; the NUL byte is found at the length.
  int ReverseFind(char ch) const;

  /// @name Editing in place
  /// True for tab, line feed, carriage return and space only.
  static bool IsWhiteSpace(char ch) {
    return ch == '\t' || ch == '\n' || ch == '\r' || ch == ' ';
  }
  /// Drop the white space at one end; the other end stays.
  void LeftTrim();
  void RightTrim();
  void Reverse();
  /// Replaces every occurrence, left to right, never overlapping; replaced
  /// text is not searched again. Returns the count. An empty pattern
  /// replaces nothing. Pattern and replacement may lie in this text.
  int Replace(const char* pszPattern, const char* pszReplacement);
  /// Deletes every byte of the set, or every ch; returns how many went.
  int Remove(const char* pszSet);
  int Remove(char ch);
  /// Acts only for 0 <= nPos < length (never appends); returns the length
  /// afterwards. Inserting NUL cuts the text at nPos. The text inserted may
  /// lie in this string's own text.
  int Insert(int nPos, char ch);
  int Insert(int nPos, const char* psz);

  /// @name Files
  /// Replaces the text by the file's bytes up to its first NUL. True when at
  /// least one byte was read. An empty file empties the string and gives
  /// false; any other failure (no such file, a size that cannot be told or
  /// is past 2^30 bytes, a read that brings nothing) gives false and leaves
  /// the string as it was.
  [[nodiscard]] bool LoadFromFile(const char* pszFileName);
  /// Writes exactly the text. False when the file cannot be opened, written,
  /// flushed or closed in full; the file is then left as far as it got
  /// (created or emptied, perhaps partly written), not as it was.
  [[nodiscard]] bool SaveToFile(const char* pszFileName) const;

  /// @name HTML
  /// Escapes < and > always; & and " unless bKeepAmpAndQuote. An ampersand
  /// stays as it is when the characters up to the first semicolon after it
  /// are exactly one of lt, gt, amp, quot, nbsp, reg, copy, ensp, emsp (case
  /// matters), so applying it twice with the same flag changes nothing.
  void MakeProperHtml(bool bKeepAmpAndQuote);

  /// @name Splitting
  /// Replaces the list's elements by the pieces between separators. A leading
  /// separator gives an empty first piece, two in a row an empty piece
  /// between them; a trailing one adds no empty piece. An empty text gives
  /// no piece; an empty separator (or NUL) gives the whole text as one.
  /// Occurrences never overlap: the search resumes after each whole one.
  /// This string and the separator may lie in an element of the list.
  /// When memory runs out, throws std::bad_alloc and leaves the list holding
  /// what it held before the call.
  void Split(const char* pszSeparator, COrvList<COrvString>& list) const;
  void Split(char chSeparator, COrvList<COrvString>& list) const;

 private:
  // Makes the text nCopy bytes of p (no NUL among them), with the buffer
  // sized for nSizeFor >= nCopy by the doubling rule. p may lie in the
  // buffer; on bad_alloc the string is unchanged.
  void SetText(const char* p, int nCopy, int nSizeFor);
  // Appends n bytes of p (no NUL among them) by the doubling rule. p may lie
  // in the buffer; on bad_alloc the string is unchanged.
  void AppendText(const char* p, int n);
  // operator+=(char) when the character is NUL or the buffer must grow.
  COrvString& AppendChar(char ch);
  // Puts pBuffer (nCapacity + 1 bytes, NUL at nLength) in place of the
  // buffer and releases the old one.
  void Adopt(char* pBuffer, int nCapacity, int nLength);
  // This text followed by n bytes of p, in a string of the joins' capacity.
  COrvString Joined(const char* p, int n) const;
  // nCount bytes from nStart, in a string of a full copy's capacity.
  COrvString Piece(int nStart, int nCount) const;
  // Position of pszWhat at or after nStart (within the text), or -1.
  int FindFrom(const char* pszWhat, int nStart) const;
  // The equality tests behind == and !=: 1 or 0.
  int Equals(const COrvString& other) const;
  int Equals(const char* psz) const;
  // Puts n bytes of p before nPos by the editing capacity rule.
  void InsertText(int nPos, const char* p, int n);

  char* m_pszBuffer;
  int m_nLength;
  int m_nCapacity;
};

// A singly linked list of values. The list object is itself the head node of
// its chain: its own m_data is never an element; the elements live in the
// nodes reached through m_pNext, in the order they were appended. A list owns
// its nodes and the copies in them. It keeps no count and no tail pointer, so
// addtail walks the chain; a caller filling a long list keeps its own pointer
// to the last node. Emptying and destroying unlink each node before deleting
// it, so they run in a loop whatever the list's length.
template <class T>
class COrvList {
 public:
  COrvList() : m_data(), m_pNext(nullptr) {}
  COrvList(const COrvList&) = delete;
  COrvList& operator=(const COrvList&) = delete;
  virtual ~COrvList() { removeall(); }

  /// Appends a copy of data; returns the stored copy, or null, with the list
  /// left as it was, when memory for the node or for the copy cannot be had.
  /// Anything else that T's assignment throws passes on, the list again as
  /// it was.
  T* addtail(const T& data) {
    COrvList* pLast = this;
    while (pLast->m_pNext) pLast = pLast->m_pNext;
    try {
      return pLast->append(data);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }

  /// Deletes every element node; the head's own m_data is left alone.
  void removeall() {
    COrvList* pNode = m_pNext;
    m_pNext = nullptr;
    while (pNode) {
      COrvList* pNext = pNode->m_pNext;
      pNode->m_pNext = nullptr;
      delete pNode;
      pNode = pNext;
    }
  }

  T m_data;
  COrvList* m_pNext;

 private:
  friend class COrvString;

  // Links a new node holding a copy of data right after this one, which
  // must be the last node of its chain. Nothing is linked unless the copy
  // is complete.
  T* append(const T& data) {
    std::unique_ptr<COrvList> pNode(new COrvList);
    pNode->m_data = data;
    m_pNext = pNode.release();
    return &m_pNext->m_data;
  }
};

#endif  // QUILLON_UTIL_ORVSTRING_H
