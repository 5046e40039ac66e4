// A client library for the driver tests that reaches what only a library of
// another build reaches: it exports the key entry points (recording the key
// it was given) and leaves out the column-origin and error-text entry points;
// everything else it exports is Debian's libsqlite3, loaded privately and
// called through.
#include <dlfcn.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <string>

#define TMX_STUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void* RealEntry(const char* Name) {
  static void* Library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
  void* Entry = Library ? dlsym(Library, Name) : nullptr;
  if (Entry == nullptr) std::abort();
  return Entry;
}

std::string& LastKey() {
  static std::string Key;
  return Key;
}

}  // namespace

#define TMX_FORWARD(Ret, Name, Params, Args)                                        \
  TMX_STUB_EXPORT Ret Name Params {                                                 \
    static const auto Real = reinterpret_cast<decltype(&::Name)>(RealEntry(#Name)); \
    return Real Args;                                                               \
  }

TMX_FORWARD(int, sqlite3_open, (const char* f, sqlite3** db), (f, db))
TMX_FORWARD(int, sqlite3_close, (sqlite3 * db), (db))
TMX_FORWARD(int, sqlite3_prepare, (sqlite3 * db, const char* s, int n, sqlite3_stmt** st, const char** t),
            (db, s, n, st, t))
TMX_FORWARD(int, sqlite3_prepare_v2, (sqlite3 * db, const char* s, int n, sqlite3_stmt** st, const char** t),
            (db, s, n, st, t))
TMX_FORWARD(int, sqlite3_bind_parameter_count, (sqlite3_stmt * s), (s))
TMX_FORWARD(int, sqlite3_clear_bindings, (sqlite3_stmt * s), (s))
TMX_FORWARD(int, sqlite3_column_count, (sqlite3_stmt * s), (s))
TMX_FORWARD(const char*, sqlite3_column_name, (sqlite3_stmt * s, int i), (s, i))
TMX_FORWARD(const char*, sqlite3_column_decltype, (sqlite3_stmt * s, int i), (s, i))
TMX_FORWARD(int, sqlite3_column_type, (sqlite3_stmt * s, int i), (s, i))
TMX_FORWARD(sqlite3_value*, sqlite3_column_value, (sqlite3_stmt * s, int i), (s, i))
TMX_FORWARD(int, sqlite3_value_type, (sqlite3_value * v), (v))
TMX_FORWARD(int, sqlite3_value_int, (sqlite3_value * v), (v))
TMX_FORWARD(sqlite3_int64, sqlite3_value_int64, (sqlite3_value * v), (v))
TMX_FORWARD(double, sqlite3_value_double, (sqlite3_value * v), (v))
TMX_FORWARD(const unsigned char*, sqlite3_value_text, (sqlite3_value * v), (v))
TMX_FORWARD(const void*, sqlite3_value_blob, (sqlite3_value * v), (v))
TMX_FORWARD(int, sqlite3_value_bytes, (sqlite3_value * v), (v))
TMX_FORWARD(int, sqlite3_step, (sqlite3_stmt * s), (s))
TMX_FORWARD(int, sqlite3_bind_blob, (sqlite3_stmt * s, int i, const void* p, int n, void (*d)(void*)),
            (s, i, p, n, d))
TMX_FORWARD(int, sqlite3_bind_double, (sqlite3_stmt * s, int i, double v), (s, i, v))
TMX_FORWARD(int, sqlite3_bind_int, (sqlite3_stmt * s, int i, int v), (s, i, v))
TMX_FORWARD(int, sqlite3_bind_int64, (sqlite3_stmt * s, int i, sqlite3_int64 v), (s, i, v))
TMX_FORWARD(int, sqlite3_bind_null, (sqlite3_stmt * s, int i), (s, i))
TMX_FORWARD(int, sqlite3_bind_text, (sqlite3_stmt * s, int i, const char* p, int n, void (*d)(void*)),
            (s, i, p, n, d))
TMX_FORWARD(int, sqlite3_finalize, (sqlite3_stmt * s), (s))
TMX_FORWARD(int, sqlite3_reset, (sqlite3_stmt * s), (s))
TMX_FORWARD(sqlite3_int64, sqlite3_last_insert_rowid, (sqlite3 * db), (db))
TMX_FORWARD(int, sqlite3_changes, (sqlite3 * db), (db))
TMX_FORWARD(int, sqlite3_busy_timeout, (sqlite3 * db, int ms), (db, ms))
TMX_FORWARD(const char*, sqlite3_libversion, (void), ())
TMX_FORWARD(void, sqlite3_interrupt, (sqlite3 * db), (db))

// The key calls of an encrypting build: the key "refuse" is refused with
// SQLITE_NOTADB, any other is recorded and accepted.
TMX_STUB_EXPORT int sqlite3_key(sqlite3*, const void* Key, int Len) {
  LastKey().assign(static_cast<const char*>(Key), static_cast<std::size_t>(Len));
  return LastKey() == "refuse" ? SQLITE_NOTADB : SQLITE_OK;
}

TMX_STUB_EXPORT int sqlite3_rekey(sqlite3* db, const void* Key, int Len) {
  return sqlite3_key(db, Key, Len);
}

// The key given last (for the tests).
TMX_STUB_EXPORT const char* tmx_stub_last_key() {
  return LastKey().c_str();
}
