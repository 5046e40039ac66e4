/* A stand-in client library for the binding tests: it exports only the
 * old, connection-less string escaper and a memory release, so every other
 * entry point is missing. Its escaper doubles quotes, which tells the tests
 * that this library (not libpq) did the work. */
#include <stddef.h>
#include <stdlib.h>

size_t PQescapeString(char* to, const char* from, size_t length) {
  size_t n = 0;
  for (size_t i = 0; i < length; ++i) {
    if (from[i] == '\'') to[n++] = '\'';
    to[n++] = from[i];
  }
  to[n] = 0;
  return n;
}

void PQfreemem(void* ptr) {
  free(ptr);
}
