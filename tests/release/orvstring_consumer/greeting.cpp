// A shared library's use of the string library, reached from consumer.cpp.
#include <OrvString.h>

#include <cstring>

// Copies "hello, <pszName>" into pszOut (nSize bytes with the NUL); returns
// the length of the full text.
extern "C" int Greeting(const char* pszName, char* pszOut, int nSize) {
  COrvString szText("hello, ");
  szText += pszName;
  std::strncpy(pszOut, szText, static_cast<size_t>(nSize));
  pszOut[nSize - 1] = '\0';
  return szText.GetLength();
}
