// A stand-in engine library for the loader's tests: it exports every entry
// point name with an empty body. Built twice, once complete and once with
// one name renamed away (see CMakeLists.txt).
#include "browser/host/CefEntryPoints.h"

#define TMX_STUB_ENTRY_POINT(name) \
  extern "C" __attribute__((visibility("default"))) void name() {}
TMX_CEF_ALL_ENTRIES(TMX_STUB_ENTRY_POINT)
