// One process-wide variable per engine entry point, named like the entry
// point and typed with its C signature. All are null until the application
// object has loaded the library; they are written only then (on the main
// thread, before any engine thread exists) and read from every thread
// afterwards. Inside namespace tmx an entry point's name is its variable, so
// code of the program calls the engine only through these.
#pragma once

#include "browser/host/CefEntryPoints.h"
#include "platform/engine/capi/EngineCApi.h"

namespace tmx {

#define TMX_DECLARE_ENTRY_POINT(name) inline decltype(&::name) name = nullptr;
TMX_CEF_ALL_ENTRIES(TMX_DECLARE_ENTRY_POINT)
#undef TMX_DECLARE_ENTRY_POINT

}  // namespace tmx
