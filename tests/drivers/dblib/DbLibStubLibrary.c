/* A stand-in client library for the plain drivers' load and release: it
 * exports the entry points a load calls and the Microsoft library's
 * dbwinexit, and writes the name of each call into a log the tests read
 * through StubCalls, so the order of a release can be seen. */
#include <string.h>

typedef int (*handler)(void);

static char calls[1024];
static handler error_handler, message_handler;

static void note(const char* name) {
  if (calls[0] != 0) strncat(calls, " ", sizeof(calls) - strlen(calls) - 1);
  strncat(calls, name, sizeof(calls) - strlen(calls) - 1);
}

const char* StubCalls(void) {
  return calls;
}

void StubReset(void) {
  calls[0] = 0;
}

/* Whether a handler of the driver is installed. */
int StubHandlersInstalled(void) {
  return error_handler != 0 || message_handler != 0;
}

int dbinit(void) {
  note("dbinit");
  return 1;
}

handler dberrhandle(handler h) {
  handler old = error_handler;
  note("dberrhandle");
  error_handler = h;
  return old;
}

handler dbmsghandle(handler h) {
  handler old = message_handler;
  note("dbmsghandle");
  message_handler = h;
  return old;
}

void dbwinexit(void) {
  note("dbwinexit");
}

void dbexit(void) {
  note("dbexit");
}
