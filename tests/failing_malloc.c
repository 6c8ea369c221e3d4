/* An LD_PRELOAD library that makes memory run out on purpose: with
 * QUILLON_FAIL_ALLOCATION=N in the environment, the Nth call of malloc,
 * calloc, realloc or posix_memalign and every later one fail as they do when
 * memory is exhausted. Without it every call succeeds. */
#define _GNU_SOURCE
#include <errno.h>
#include <stdatomic.h>
#include <stddef.h>
#include <stdlib.h>

extern void* __libc_malloc(size_t);
extern void* __libc_calloc(size_t, size_t);
extern void* __libc_realloc(void*, size_t);
extern void* __libc_memalign(size_t, size_t);

static atomic_long s_nCalls;
static long s_nFailFrom = -1; /* -1: not read yet, 0: never fail */

static int Fails(void) {
  if (s_nFailFrom < 0) {
    /* getenv allocates nothing. */
    const char* pszFrom = getenv("QUILLON_FAIL_ALLOCATION");
    s_nFailFrom = pszFrom ? strtol(pszFrom, NULL, 10) : 0;
  }
  const long nCall = atomic_fetch_add(&s_nCalls, 1) + 1;
  if (s_nFailFrom <= 0 || nCall < s_nFailFrom) return 0;
  errno = ENOMEM;
  return 1;
}

void* malloc(size_t nSize) { return Fails() ? NULL : __libc_malloc(nSize); }
void* calloc(size_t nCount, size_t nSize) { return Fails() ? NULL : __libc_calloc(nCount, nSize); }
void* realloc(void* p, size_t nSize) { return Fails() ? NULL : __libc_realloc(p, nSize); }
int posix_memalign(void** pp, size_t nAlign, size_t nSize) {
  if (Fails()) return ENOMEM;
  void* p = __libc_memalign(nAlign, nSize);
  if (!p) return ENOMEM;
  *pp = p;
  return 0;
}
