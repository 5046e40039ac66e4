/*
 * Wraps the Firebird client library's C interface for a family of protocol drivers. The
 * constructors add library names to the loader and fill the list of character sets; LoadApi
 * resolves the entry points into the FApi table, and the wrappers reach the library through that
 * table. Plain wrappers forward their arguments and hand back the library's result unchanged, so
 * checking a status vector is left to the caller. A few wrappers choose between entry points or
 * supply a substitute value when an optional one is absent. Calls into the library therefore need
 * LoadApi to have run first.
 */
#include "drivers/firebird/ZPlainFirebirdDriver.h"

#include <string>
#include <type_traits>

namespace tmx {

namespace {

// Buffer size handed to fb_interpret; callers supply at least this much.
constexpr unsigned InterpretBufferSize = 1024;

}  // namespace

// Takes the slot from FApi and passes the same name as text, so the pointer and the name reported
// for it cannot drift apart. The FApi qualifier also matters because the wrappers carry the
// library's names: an unqualified call inside one would find the method itself and recurse.
#define TMX_CALL(name) NeedEntryPoint(FApi.name, #name)

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------

TZFirebirdBaseDriver::TZFirebirdBaseDriver() {
  // The loader starts with no library names. It has to exist before the derived constructors run,
  // as their bodies add names through FLoader.
  FLoader = std::make_unique<TZNativeLibraryLoader>(std::vector<UnicodeString>{});
}

// Resolves each entry point into its slot. The table is reset first, so that no pointer from an
// earlier load survives in a slot that this load does not fill. The lambda is generic because each
// slot has its own function pointer type. A newly wrapped function needs a line here as well as
// its slot and its wrapper.
void TZFirebirdBaseDriver::LoadApi() {
  FApi = TZFirebird_API();
  auto Bind = [this](auto& Slot, const char* Name) { BindEntryPoint(*FLoader, Slot, Name); };
#define TMX_BIND(name) Bind(FApi.name, #name)
  TMX_BIND(isc_sqlcode);
  TMX_BIND(isc_sql_interprete);
  TMX_BIND(isc_interprete);
  TMX_BIND(isc_vax_integer);
  TMX_BIND(isc_portable_integer);
  TMX_BIND(isc_array_gen_sdl);
  TMX_BIND(isc_array_get_slice);
  TMX_BIND(isc_array_lookup_bounds);
  TMX_BIND(isc_array_lookup_desc);
  TMX_BIND(isc_array_set_desc);
  TMX_BIND(isc_array_put_slice);
  TMX_BIND(isc_blob_info);
  TMX_BIND(isc_open_blob2);
  TMX_BIND(isc_close_blob);
  TMX_BIND(isc_cancel_blob);
  TMX_BIND(isc_get_segment);
  TMX_BIND(isc_put_segment);
  TMX_BIND(isc_create_blob2);
  TMX_BIND(isc_decode_date);
  TMX_BIND(isc_encode_date);
  TMX_BIND(isc_dsql_free_statement);
  TMX_BIND(isc_dsql_execute2);
  TMX_BIND(isc_dsql_execute);
  TMX_BIND(isc_dsql_set_cursor_name);
  TMX_BIND(isc_dsql_fetch);
  TMX_BIND(isc_dsql_sql_info);
  TMX_BIND(isc_dsql_allocate_statement);
  TMX_BIND(isc_dsql_alloc_statement2);
  TMX_BIND(isc_dsql_prepare);
  TMX_BIND(isc_dsql_describe_bind);
  TMX_BIND(isc_dsql_describe);
  TMX_BIND(isc_dsql_execute_immediate);
  TMX_BIND(isc_drop_database);
  TMX_BIND(isc_create_database);
  TMX_BIND(isc_detach_database);
  TMX_BIND(isc_attach_database);
  TMX_BIND(isc_database_info);
  TMX_BIND(isc_transaction_info);
  TMX_BIND(isc_start_multiple);
  TMX_BIND(isc_start_transaction);
  TMX_BIND(isc_commit_transaction);
  TMX_BIND(isc_commit_retaining);
  TMX_BIND(isc_rollback_transaction);
  TMX_BIND(isc_cancel_events);
  TMX_BIND(isc_que_events);
  TMX_BIND(isc_event_counts);
  TMX_BIND(isc_event_block);
  TMX_BIND(isc_free);
  TMX_BIND(isc_rollback_retaining);
  TMX_BIND(isc_decode_sql_date);
  TMX_BIND(isc_decode_sql_time);
  TMX_BIND(isc_decode_timestamp);
  TMX_BIND(isc_encode_sql_date);
  TMX_BIND(isc_encode_sql_time);
  TMX_BIND(isc_encode_timestamp);
  // This slot and the three version slots below are optional: their wrappers compare them with
  // nullptr and have a fallback, while the other wrappers go through NeedEntryPoint.
  TMX_BIND(fb_interpret);
  TMX_BIND(isc_get_client_version);
  TMX_BIND(isc_get_client_major_version);
  TMX_BIND(isc_get_client_minor_version);
#undef TMX_BIND
}

// ---------------------------------------------------------------------------
// Character sets: the groups in the order the server versions added them
// ---------------------------------------------------------------------------

void TZFirebirdBaseDriver::LoadCodePages() {
  // The second argument is the server's character set ID, which LoadCodePagesAndArray uses as an
  // array index; the fourth is the code page stored there. The IDs have to match the server's
  // numbering, not the order of these lines.
  AddCodePage(u"ASCII", 2, ceAnsi, 1252);
  AddCodePage(u"BIG_5", 56, ceAnsi, 950);
  AddCodePage(u"CYRL", 50, ceAnsi, 1251, u"", 2);
  AddCodePage(u"DOS437", 10, ceAnsi, 437);
  AddCodePage(u"DOS850", 11, ceAnsi, 850);
  AddCodePage(u"DOS852", 45, ceAnsi, 28592);
  AddCodePage(u"DOS857", 46, ceAnsi, 857);
  AddCodePage(u"DOS860", 13, ceAnsi, 860);
  AddCodePage(u"DOS861", 47, ceAnsi, 861);
  AddCodePage(u"DOS863", 14, ceAnsi, 863);
  AddCodePage(u"DOS865", 12, ceAnsi, 865);
  AddCodePage(u"EUCJ_0208", 6, ceAnsi, 20932, u"", 2);
  AddCodePage(u"GB_2312", 57, ceAnsi, 936, u"", 2);
  AddCodePage(u"ISO8859_1", 21, ceAnsi, 28591);
  AddCodePage(u"KSC_5601", 44, ceAnsi, 949, u"", 2);
  AddCodePage(u"NEXT", 19, ceAnsi, zCP_NONE, GetUnicodeCodePageName());
  // The server does no conversion for NONE, so the code page comes from ZOSCodePage instead of a
  // fixed number. This is the one entry that passes false as its last argument.
  AddCodePage(u"NONE", 0, ceAnsi, ZOSCodePage, u"", 1, false);
  AddCodePage(u"OCTETS", 1, ceAnsi, 0xFFFD);
  AddCodePage(u"SJIS_0208", 5, ceAnsi, 932, u"", 2);
  AddCodePage(u"UNICODE_FSS", 3, ceUTF8, zCP_UTF8, u"", 3);
  AddCodePage(u"WIN1250", 51, ceAnsi, 1250);
  AddCodePage(u"WIN1251", 52, ceAnsi, 1251);
  AddCodePage(u"WIN1252", 53, ceAnsi, 1252);
  AddCodePage(u"WIN1253", 54, ceAnsi, 1253);
  AddCodePage(u"WIN1254", 55, ceAnsi, 1254);
}

void TZFirebirdBaseDriver::Add15CodePages() {
  AddCodePage(u"DOS737", 9, ceAnsi, 737);
  AddCodePage(u"DOS775", 15, ceAnsi, 775);
  AddCodePage(u"DOS858", 16, ceAnsi, 858);
  AddCodePage(u"DOS862", 17, ceAnsi, 862);
  AddCodePage(u"DOS864", 18, ceAnsi, 864);
  AddCodePage(u"DOS866", 48, ceAnsi, 866);
  AddCodePage(u"DOS869", 49, ceAnsi, 869);
  AddCodePage(u"ISO8859_2", 22, ceAnsi, 28592);
  AddCodePage(u"ISO8859_3", 23, ceAnsi, 28593);
  AddCodePage(u"ISO8859_4", 24, ceAnsi, 28594);
  AddCodePage(u"ISO8859_5", 35, ceAnsi, 28595);
  AddCodePage(u"ISO8859_6", 36, ceAnsi, 28596);
  AddCodePage(u"ISO8859_7", 37, ceAnsi, 28597);
  AddCodePage(u"ISO8859_8", 38, ceAnsi, 28598);
  AddCodePage(u"ISO8859_9", 39, ceAnsi, 28599);
  AddCodePage(u"ISO8859_13", 40, ceAnsi, 28603);
  AddCodePage(u"WIN1255", 58, ceAnsi, 1255);
  AddCodePage(u"WIN1256", 59, ceAnsi, 1256);
  AddCodePage(u"WIN1257", 60, ceAnsi, 1257);
}

void TZFirebirdBaseDriver::Add20CodePages() {
  AddCodePage(u"WIN1258", 65, ceAnsi, 1258);
  AddCodePage(u"KOI8R", 63, ceAnsi, 20866);
  AddCodePage(u"KOI8U", 64, ceAnsi, 21866);
  AddCodePage(u"UTF8", 4, ceUTF8, zCP_UTF8, u"", 4);
}

void TZFirebirdBaseDriver::Add21CodePages() {
  AddCodePage(u"CP943C", 68, ceAnsi, 943, u"", 2);
  AddCodePage(u"GBK", 67, ceAnsi, 936, u"", 2);
  AddCodePage(u"TIS620", 66, ceAnsi, 874);
}

void TZFirebirdBaseDriver::Add25CodePages() {
  // BIG_5 is already in the list from the base LoadCodePages, so the entry with ID 56 is replaced
  // instead of added again. The base group therefore has to be loaded before this one. Only the
  // trailing 2 differs from the values given there.
  ResetCodePage(56, u"BIG_5", 56, ceAnsi, 950, u"", 2);
  AddCodePage(u"GB18030", 69, ceAnsi, 54936, u"", 4);
}

// Fills the list, then derives a lookup from character set ID to code page. It is called from the
// constructors of the concrete drivers and not from the base constructor, because a virtual call
// made during construction reaches only the overrides of the class whose constructor is running;
// from the base it would miss the groups of the later versions.
void TZFirebirdBaseDriver::LoadCodePagesAndArray() {
  LoadCodePages();
  // Zero marks an ID without a code page. UTF8 has ID 4, so a list built without Add20CodePages
  // leaves slot 4 at 0, and one built with it stores zCP_UTF8 there. IDs outside the array are
  // skipped, and the test for negative ones comes before the cast, which would turn them into huge
  // indexes. If two entries share an ID, the later one wins.
  FCodePageArray.fill(0);
  for (const auto& Page : FCodePages)
    if (Page->ID >= 0 && Page->ID < FirebirdCharacterSetCount)
      FCodePageArray[static_cast<std::size_t>(Page->ID)] = Page->CP;
}

// Each version lists its groups in full, starting from the base, instead of calling the version
// before it. A new group has to be added to every later version too.
void TZFirebird15PlainDriver::LoadCodePages() {
  TZFirebirdBaseDriver::LoadCodePages();
  Add15CodePages();
}

void TZFirebird20PlainDriver::LoadCodePages() {
  TZFirebirdBaseDriver::LoadCodePages();
  Add15CodePages();
  Add20CodePages();
}

void TZFirebird21PlainDriver::LoadCodePages() {
  TZFirebirdBaseDriver::LoadCodePages();
  Add15CodePages();
  Add20CodePages();
  Add21CodePages();
}

// Add25CodePages has to stay behind the base call, since it replaces an entry made there.
void TZFirebird25PlainDriver::LoadCodePages() {
  TZFirebirdBaseDriver::LoadCodePages();
  Add15CodePages();
  Add20CodePages();
  Add21CodePages();
  Add25CodePages();
}

// ---------------------------------------------------------------------------
// Protocols: their library lists. On Linux the unversioned Windows name maps
// to the development link ("libfbclient.so"), the versioned one to the
// installed run-time name ("libfbclient.so.2"); the embedded engine of the
// 2.x servers was "libfbembed", and Firebird 3 embeds through the client
// library itself. AddLocation prepends, so the names are added least
// preferred first.
// ---------------------------------------------------------------------------

namespace {

// Because of the prepending, the list afterwards starts with "libfbclient.so.2", followed by
// "libfbclient.so", so the installed run-time name is preferred to the development link.
void AddServerClientNames(TZNativeLibraryLoader& Loader) {
  Loader.AddLocation(u"libfbclient.so");
  Loader.AddLocation(u"libfbclient.so.2");
}

// Puts VersionedName first and the unversioned embedded name second, both ahead of names the
// loader already holds. VersionedName has to name the library of the driver's own server version.
void AddEmbeddedNames(TZNativeLibraryLoader& Loader, const char16_t* VersionedName) {
  Loader.AddLocation(u"libfbembed.so");
  Loader.AddLocation(VersionedName);
}

}  // namespace

// The names are added before the character sets are loaded, but neither step uses the other's
// result.
TZInterbase6PlainDriver::TZInterbase6PlainDriver() {
  FLoader->AddLocation(u"libgds.so");
  LoadCodePagesAndArray();
}

TZFirebird10PlainDriver::TZFirebird10PlainDriver() {
  FLoader->AddLocation(u"libgds.so");
  LoadCodePagesAndArray();
}

TZFirebird15PlainDriver::TZFirebird15PlainDriver() {
  AddServerClientNames(*FLoader);
  LoadCodePagesAndArray();
}
// Adds library names only; this body does not load the character sets.
TZFirebirdD15PlainDriver::TZFirebirdD15PlainDriver() {
  AddEmbeddedNames(*FLoader, u"libfbembed.so.1.5");
}

TZFirebird20PlainDriver::TZFirebird20PlainDriver() {
  AddServerClientNames(*FLoader);
  LoadCodePagesAndArray();
}
TZFirebirdD20PlainDriver::TZFirebirdD20PlainDriver() {
  AddEmbeddedNames(*FLoader, u"libfbembed.so.2.0");
}

TZFirebird21PlainDriver::TZFirebird21PlainDriver() {
  AddServerClientNames(*FLoader);
  LoadCodePagesAndArray();
}
TZFirebirdD21PlainDriver::TZFirebirdD21PlainDriver() {
  AddEmbeddedNames(*FLoader, u"libfbembed.so.2.1");
}

TZFirebird25PlainDriver::TZFirebird25PlainDriver() {
  AddServerClientNames(*FLoader);
  LoadCodePagesAndArray();
}
TZFirebirdD25PlainDriver::TZFirebirdD25PlainDriver() {
  AddEmbeddedNames(*FLoader, u"libfbembed.so.2.5");
}

// ---------------------------------------------------------------------------
// Operations that do more than forward
// ---------------------------------------------------------------------------

ISC_LONG TZFirebirdBaseDriver::isc_interprete(ISC_SCHAR* Buffer, const ISC_STATUS** StatusVector) {
  // Both functions write one message, move the caller's StatusVector pointer past it and return 0
  // when none is left, so callers repeat the call on a copy of the pointer. fb_interpret comes
  // first because it is told the buffer's size, which the older function never learns.
  if (FApi.fb_interpret != nullptr) return FApi.fb_interpret(Buffer, InterpretBufferSize, StatusVector);
  // The older declaration lacks the const; the cast only adapts the pointer type.
  return TMX_CALL(isc_interprete)(Buffer, const_cast<ISC_STATUS**>(StatusVector));
}

ISC_LONG TZFirebirdBaseDriver::isc_event_block(ISC_UCHAR** EventBuffer, ISC_UCHAR** ResultBuffer,
                                               ISC_USHORT Count, const char* const* Names) {
  // The library reads exactly Count names from its variable argument list;
  // the published maximum is 15 names per block.
  constexpr ISC_USHORT MaxNames = 15;
  // Has to come before the copy loop, which would otherwise write past the end of N.
  if (Count > MaxNames) throw Exception("isc_event_block takes at most 15 event names");
  // The argument list is fixed at compile time, so 15 pointers are passed whatever Count is. With
  // Count 2, N[0] and N[1] hold names and N[2] to N[14] stay null, unread by the library.
  const char* N[MaxNames] = {};
  for (ISC_USHORT i = 0; i < Count; ++i) N[i] = Names[i];
  // The library allocates both buffers and returns their length, which the later event calls need.
  // The buffers are to be released with isc_free.
  return TMX_CALL(isc_event_block)(EventBuffer, ResultBuffer, Count, N[0], N[1], N[2], N[3], N[4], N[5], N[6],
                                   N[7], N[8], N[9], N[10], N[11], N[12], N[13], N[14]);
}

std::string TZFirebirdBaseDriver::isc_get_client_version() {
  // An older client library may lack this function; the substitute text does not name Firebird, so
  // it cannot pass for a version.
  if (FApi.isc_get_client_version == nullptr) return "unknown";
  char Buffer[51] = {};
  FApi.isc_get_client_version(Buffer);
  // Guarantees a terminator for the std::string constructor, so the result has at most 50
  // characters.
  Buffer[sizeof(Buffer) - 1] = 0;
  return std::string(Buffer);
}

int TZFirebirdBaseDriver::isc_get_client_major_version() {
  // Needs both the major and the minor function, so that the pair is either real as a whole or 0
  // and 0. The minor version applies the same test.
  if (FApi.isc_get_client_major_version == nullptr || FApi.isc_get_client_minor_version == nullptr) return 0;
  return FApi.isc_get_client_major_version();
}

int TZFirebirdBaseDriver::isc_get_client_minor_version() {
  if (FApi.isc_get_client_major_version == nullptr || FApi.isc_get_client_minor_version == nullptr) return 0;
  return FApi.isc_get_client_minor_version();
}

// ---------------------------------------------------------------------------
// Forwarding operations
// ---------------------------------------------------------------------------

ISC_STATUS TZFirebirdBaseDriver::isc_attach_database(ISC_STATUS* a0, short a1, const ISC_SCHAR* a2,
                                                     isc_db_handle* a3, short a4, const ISC_SCHAR* a5) {
  // In this group a0 is the status vector the library fills. a1 is the length of the name in a2,
  // with 0 for a null-terminated one, and a4 and a5 are the length and bytes of the parameter
  // block. The handle behind a3 has to be zero before the call.
  return TMX_CALL(isc_attach_database)(a0, a1, a2, a3, a4, a5);
}

ISC_STATUS TZFirebirdBaseDriver::isc_detach_database(ISC_STATUS* a0, isc_db_handle* a1) {
  // On success the library sets the handle to zero, which makes it ready for another attach.
  return TMX_CALL(isc_detach_database)(a0, a1);
}

ISC_STATUS TZFirebirdBaseDriver::isc_drop_database(ISC_STATUS* a0, isc_db_handle* a1) {
  // Deletes the attached database itself, not just the connection.
  return TMX_CALL(isc_drop_database)(a0, a1);
}

ISC_STATUS TZFirebirdBaseDriver::isc_create_database(ISC_STATUS* a0, short a1, const ISC_SCHAR* a2,
                                                     isc_db_handle* a3, short a4, const ISC_SCHAR* a5,
                                                     short a6) {
  return TMX_CALL(isc_create_database)(a0, a1, a2, a3, a4, a5, a6);
}

ISC_STATUS TZFirebirdBaseDriver::isc_database_info(ISC_STATUS* a0, isc_db_handle* a1, short a2,
                                                   const ISC_SCHAR* a3, short a4, ISC_SCHAR* a5) {
  // a2 is the length of the item list and a4 the size of the reply buffer. A reply that does not
  // fit ends with isc_info_truncated instead of failing, so the parser has to look for that item.
  return TMX_CALL(isc_database_info)(a0, a1, a2, a3, a4, a5);
}

ISC_STATUS TZFirebirdBaseDriver::isc_array_gen_sdl(ISC_STATUS* a0, const ISC_ARRAY_DESC* a1, ISC_SHORT* a2,
                                                   ISC_UCHAR* a3, ISC_SHORT* a4) {
  return TMX_CALL(isc_array_gen_sdl)(a0, a1, a2, a3, a4);
}

ISC_STATUS TZFirebirdBaseDriver::isc_array_get_slice(ISC_STATUS* a0, isc_db_handle* a1, isc_tr_handle* a2,
                                                     ISC_QUAD* a3, const ISC_ARRAY_DESC* a4, void* a5,
                                                     ISC_LONG* a6) {
  // a6 works both ways: the caller puts the buffer's size in bytes there, and the library replaces
  // it with the amount it delivered.
  return TMX_CALL(isc_array_get_slice)(a0, a1, a2, a3, a4, a5, a6);
}

ISC_STATUS TZFirebirdBaseDriver::isc_array_lookup_bounds(ISC_STATUS* a0, isc_db_handle* a1, isc_tr_handle* a2,
                                                         const ISC_SCHAR* a3, const ISC_SCHAR* a4,
                                                         ISC_ARRAY_DESC* a5) {
  // Also fetches the lower and upper bound of each dimension, which isc_array_lookup_desc does not
  // fill in.
  return TMX_CALL(isc_array_lookup_bounds)(a0, a1, a2, a3, a4, a5);
}

ISC_STATUS TZFirebirdBaseDriver::isc_array_lookup_desc(ISC_STATUS* a0, isc_db_handle* a1, isc_tr_handle* a2,
                                                       const ISC_SCHAR* a3, const ISC_SCHAR* a4,
                                                       ISC_ARRAY_DESC* a5) {
  return TMX_CALL(isc_array_lookup_desc)(a0, a1, a2, a3, a4, a5);
}

ISC_STATUS TZFirebirdBaseDriver::isc_array_set_desc(ISC_STATUS* a0, const ISC_SCHAR* a1, const ISC_SCHAR* a2,
                                                    const short* a3, const short* a4, const short* a5,
                                                    ISC_ARRAY_DESC* a6) {
  // Fills the descriptor from the caller's values alone, without asking the server, hence no
  // database or transaction handle.
  return TMX_CALL(isc_array_set_desc)(a0, a1, a2, a3, a4, a5, a6);
}

ISC_STATUS TZFirebirdBaseDriver::isc_array_put_slice(ISC_STATUS* a0, isc_db_handle* a1, isc_tr_handle* a2,
                                                     ISC_QUAD* a3, const ISC_ARRAY_DESC* a4, void* a5,
                                                     ISC_LONG* a6) {
  // A zero array ID behind a3 creates a new array, and the library writes the ID to store in the
  // row back through a3.
  return TMX_CALL(isc_array_put_slice)(a0, a1, a2, a3, a4, a5, a6);
}

ISC_LONG TZFirebirdBaseDriver::isc_free(ISC_SCHAR* a0) {
  // Only for memory the client library allocated, such as the event buffers; it must not be mixed
  // with the program's own allocator.
  return TMX_CALL(isc_free)(a0);
}

ISC_LONG TZFirebirdBaseDriver::isc_sqlcode(const ISC_STATUS* a0) {
  // Only reads the vector and returns the SQL code for it, so it reports no status of its own.
  return TMX_CALL(isc_sqlcode)(a0);
}

void TZFirebirdBaseDriver::isc_sql_interprete(short a0, ISC_SCHAR* a1, short a2) {
  // a2 is the size of the buffer a1. The code is a short here, while isc_sqlcode returns an
  // ISC_LONG, so the caller narrows it.
  TMX_CALL(isc_sql_interprete)(a0, a1, a2);
}

// The library's function is variadic and reads a2 groups of handle, length and TPB. Just one group
// is passed, so a2 has to be 1; a larger count would make the library read arguments that were
// never given. A transaction over several databases goes through isc_start_multiple.
ISC_STATUS TZFirebirdBaseDriver::isc_start_transaction(ISC_STATUS* a0, isc_tr_handle* a1, short a2,
                                                       isc_db_handle* a3, unsigned short a4,
                                                       const ISC_SCHAR* a5) {
  // One database per call: its handle, TPB length and TPB.
  return TMX_CALL(isc_start_transaction)(a0, a1, a2, a3, a4, a5);
}

ISC_STATUS TZFirebirdBaseDriver::isc_start_multiple(ISC_STATUS* a0, isc_tr_handle* a1, short a2, void* a3) {
  // a3 points to an array of a2 blocks, each with a database handle address, a TPB length and a
  // TPB.
  return TMX_CALL(isc_start_multiple)(a0, a1, a2, a3);
}

ISC_STATUS TZFirebirdBaseDriver::isc_rollback_transaction(ISC_STATUS* a0, isc_tr_handle* a1) {
  // Ends the transaction and zeroes its handle on success. The retaining forms below keep the
  // handle usable and continue in the same transaction context.
  return TMX_CALL(isc_rollback_transaction)(a0, a1);
}

ISC_STATUS TZFirebirdBaseDriver::isc_rollback_retaining(ISC_STATUS* a0, isc_tr_handle* a1) {
  return TMX_CALL(isc_rollback_retaining)(a0, a1);
}

ISC_STATUS TZFirebirdBaseDriver::isc_commit_retaining(ISC_STATUS* a0, isc_tr_handle* a1) {
  return TMX_CALL(isc_commit_retaining)(a0, a1);
}

ISC_STATUS TZFirebirdBaseDriver::isc_commit_transaction(ISC_STATUS* a0, isc_tr_handle* a1) {
  return TMX_CALL(isc_commit_transaction)(a0, a1);
}

ISC_STATUS TZFirebirdBaseDriver::isc_dsql_allocate_statement(ISC_STATUS* a0, isc_db_handle* a1,
                                                             isc_stmt_handle* a2) {
  return TMX_CALL(isc_dsql_allocate_statement)(a0, a1, a2);
}

ISC_STATUS TZFirebirdBaseDriver::isc_dsql_alloc_statement2(ISC_STATUS* a0, isc_db_handle* a1,
                                                           isc_stmt_handle* a2) {
  // Unlike isc_dsql_allocate_statement, this ties the handle to the database: the library resets
  // it when the database is detached, so the variable behind a2 has to live that long.
  return TMX_CALL(isc_dsql_alloc_statement2)(a0, a1, a2);
}

ISC_STATUS TZFirebirdBaseDriver::isc_dsql_describe(ISC_STATUS* a0, isc_stmt_handle* a1, unsigned short a2,
                                                   XSQLDA* a3) {
  // Describes the output columns. If the XSQLDA is too small, the call still succeeds and reports
  // the needed number: with sqln 1 and sqld 5, the caller has to allocate room for 5 and describe
  // again.
  return TMX_CALL(isc_dsql_describe)(a0, a1, a2, a3);
}

ISC_STATUS TZFirebirdBaseDriver::isc_dsql_describe_bind(ISC_STATUS* a0, isc_stmt_handle* a1,
                                                        unsigned short a2, XSQLDA* a3) {
  // The same for the input parameters, including the comparison of sqld with sqln.
  return TMX_CALL(isc_dsql_describe_bind)(a0, a1, a2, a3);
}

ISC_STATUS TZFirebirdBaseDriver::isc_dsql_execute(ISC_STATUS* a0, isc_tr_handle* a1, isc_stmt_handle* a2,
                                                  unsigned short a3, const XSQLDA* a4) {
  // For a SELECT this opens a cursor whose rows come through isc_dsql_fetch.
  return TMX_CALL(isc_dsql_execute)(a0, a1, a2, a3, a4);
}

ISC_STATUS TZFirebirdBaseDriver::isc_dsql_execute2(ISC_STATUS* a0, isc_tr_handle* a1, isc_stmt_handle* a2,
                                                   unsigned short a3, const XSQLDA* a4, const XSQLDA* a5) {
  // a4 holds the input and a5 receives a single output row, as from EXECUTE PROCEDURE, without a
  // fetch.
  return TMX_CALL(isc_dsql_execute2)(a0, a1, a2, a3, a4, a5);
}

ISC_STATUS TZFirebirdBaseDriver::isc_dsql_execute_immediate(ISC_STATUS* a0, isc_db_handle* a1,
                                                            isc_tr_handle* a2, unsigned short a3,
                                                            const ISC_SCHAR* a4, unsigned short a5,
                                                            const XSQLDA* a6) {
  // a3 is the length of the SQL text, with 0 for a null-terminated one. Being an unsigned short,
  // it cannot express more than 65535 bytes. The same holds for isc_dsql_prepare.
  return TMX_CALL(isc_dsql_execute_immediate)(a0, a1, a2, a3, a4, a5, a6);
}

ISC_STATUS TZFirebirdBaseDriver::isc_dsql_fetch(ISC_STATUS* a0, isc_stmt_handle* a1, unsigned short a2,
                                                const XSQLDA* a3) {
  // Returns 0 for a row, 100 at the end of the cursor and another value for an error, so callers
  // have to look at the result and not treat every nonzero value as a failure.
  return TMX_CALL(isc_dsql_fetch)(a0, a1, a2, a3);
}

ISC_STATUS TZFirebirdBaseDriver::isc_dsql_free_statement(ISC_STATUS* a0, isc_stmt_handle* a1,
                                                         unsigned short a2) {
  // With DSQL_close only the cursor ends and the statement can be executed again; with DSQL_drop
  // the statement itself is released.
  return TMX_CALL(isc_dsql_free_statement)(a0, a1, a2);
}

ISC_STATUS TZFirebirdBaseDriver::isc_dsql_prepare(ISC_STATUS* a0, isc_tr_handle* a1, isc_stmt_handle* a2,
                                                  unsigned short a3, const ISC_SCHAR* a4, unsigned short a5,
                                                  XSQLDA* a6) {
  return TMX_CALL(isc_dsql_prepare)(a0, a1, a2, a3, a4, a5, a6);
}

ISC_STATUS TZFirebirdBaseDriver::isc_dsql_set_cursor_name(ISC_STATUS* a0, isc_stmt_handle* a1,
                                                          const ISC_SCHAR* a2, unsigned short a3) {
  return TMX_CALL(isc_dsql_set_cursor_name)(a0, a1, a2, a3);
}

ISC_STATUS TZFirebirdBaseDriver::isc_dsql_sql_info(ISC_STATUS* a0, isc_stmt_handle* a1, short a2,
                                                   const ISC_SCHAR* a3, short a4, ISC_SCHAR* a5) {
  return TMX_CALL(isc_dsql_sql_info)(a0, a1, a2, a3, a4, a5);
}

ISC_STATUS TZFirebirdBaseDriver::isc_open_blob2(ISC_STATUS* a0, isc_db_handle* a1, isc_tr_handle* a2,
                                                isc_blob_handle* a3, ISC_QUAD* a4, ISC_USHORT a5,
                                                const ISC_UCHAR* a6) {
  // a4 names an existing blob, whereas isc_create_blob2 below writes the new blob's ID there. Both
  // need a zero blob handle before the call.
  return TMX_CALL(isc_open_blob2)(a0, a1, a2, a3, a4, a5, a6);
}

ISC_STATUS TZFirebirdBaseDriver::isc_create_blob2(ISC_STATUS* a0, isc_db_handle* a1, isc_tr_handle* a2,
                                                  isc_blob_handle* a3, ISC_QUAD* a4, short a5,
                                                  const ISC_SCHAR* a6) {
  return TMX_CALL(isc_create_blob2)(a0, a1, a2, a3, a4, a5, a6);
}

ISC_STATUS TZFirebirdBaseDriver::isc_blob_info(ISC_STATUS* a0, isc_blob_handle* a1, short a2,
                                               const ISC_SCHAR* a3, short a4, ISC_SCHAR* a5) {
  return TMX_CALL(isc_blob_info)(a0, a1, a2, a3, a4, a5);
}

ISC_STATUS TZFirebirdBaseDriver::isc_close_blob(ISC_STATUS* a0, isc_blob_handle* a1) {
  // Finishes the blob and keeps what was written. isc_cancel_blob discards a blob that is being
  // created.
  return TMX_CALL(isc_close_blob)(a0, a1);
}

ISC_STATUS TZFirebirdBaseDriver::isc_cancel_blob(ISC_STATUS* a0, isc_blob_handle* a1) {
  return TMX_CALL(isc_cancel_blob)(a0, a1);
}

ISC_STATUS TZFirebirdBaseDriver::isc_get_segment(ISC_STATUS* a0, isc_blob_handle* a1, unsigned short* a2,
                                                 unsigned short a3, ISC_SCHAR* a4) {
  // a3 is the buffer's size and a2 receives the bytes read. Two nonzero results are no failures:
  // isc_segment means that the rest of the segment is still to come, and isc_segstr_eof that the
  // blob has ended.
  return TMX_CALL(isc_get_segment)(a0, a1, a2, a3, a4);
}

ISC_STATUS TZFirebirdBaseDriver::isc_put_segment(ISC_STATUS* a0, isc_blob_handle* a1, unsigned short a2,
                                                 const ISC_SCHAR* a3) {
  // The length is an unsigned short, so longer data has to be split: 70000 bytes take a call with
  // 65535 and one with 4465.
  return TMX_CALL(isc_put_segment)(a0, a1, a2, a3);
}

void TZFirebirdBaseDriver::isc_event_counts(ISC_ULONG* a0, short a1, ISC_UCHAR* a2, const ISC_UCHAR* a3) {
  // Writes to a0 how often each event occurred between the two buffers, then copies the newer
  // buffer a3 over a2, so the next comparison starts from there.
  TMX_CALL(isc_event_counts)(a0, a1, a2, a3);
}

ISC_STATUS TZFirebirdBaseDriver::isc_cancel_events(ISC_STATUS* a0, isc_db_handle* a1, ISC_LONG* a2) {
  return TMX_CALL(isc_cancel_events)(a0, a1, a2);
}

ISC_STATUS TZFirebirdBaseDriver::isc_que_events(ISC_STATUS* a0, isc_db_handle* a1, ISC_LONG* a2, short a3,
                                                const ISC_UCHAR* a4, ISC_EVENT_CALLBACK a5, void* a6) {
  // Returns at once; the library calls a5 with a6 later, possibly on a thread of its own, so a6
  // has to stay valid until then. One call brings one notification, and waiting further needs
  // another call. The ID written to a2 is what isc_cancel_events takes.
  return TMX_CALL(isc_que_events)(a0, a1, a2, a3, a4, a5, a6);
}

void TZFirebirdBaseDriver::isc_decode_date(const ISC_QUAD* a0, void* a1) {
  // The untyped pointer has to refer to a C struct tm, as in the other date and time conversions:
  // tm_year counts from 1900 and tm_mon from 0.
  TMX_CALL(isc_decode_date)(a0, a1);
}

void TZFirebirdBaseDriver::isc_encode_date(const void* a0, ISC_QUAD* a1) {
  TMX_CALL(isc_encode_date)(a0, a1);
}

ISC_LONG TZFirebirdBaseDriver::isc_vax_integer(const ISC_SCHAR* a0, short a1) {
  // Reads a1 bytes with the lowest first, so the bytes 4 and 0 with a1 = 2 give 4.
  // isc_portable_integer uses the same order but returns 64 bits, enough for 8-byte values.
  return TMX_CALL(isc_vax_integer)(a0, a1);
}

ISC_INT64 TZFirebirdBaseDriver::isc_portable_integer(const ISC_UCHAR* a0, short a1) {
  return TMX_CALL(isc_portable_integer)(a0, a1);
}

void TZFirebirdBaseDriver::isc_decode_sql_date(const ISC_DATE* a0, void* a1) {
  TMX_CALL(isc_decode_sql_date)(a0, a1);
}

void TZFirebirdBaseDriver::isc_decode_sql_time(const ISC_TIME* a0, void* a1) {
  // A struct tm has no field for fractions, so the ten-thousandths are lost: 12345 stands for
  // 1.2345 seconds and yields tm_sec 1.
  TMX_CALL(isc_decode_sql_time)(a0, a1);
}

void TZFirebirdBaseDriver::isc_decode_timestamp(const ISC_TIMESTAMP* a0, void* a1) {
  TMX_CALL(isc_decode_timestamp)(a0, a1);
}

void TZFirebirdBaseDriver::isc_encode_sql_date(const void* a0, ISC_DATE* a1) {
  TMX_CALL(isc_encode_sql_date)(a0, a1);
}

void TZFirebirdBaseDriver::isc_encode_sql_time(const void* a0, ISC_TIME* a1) {
  // The input holds whole seconds only, so one second past midnight gives 10000 and a fraction has
  // to be added by the caller.
  TMX_CALL(isc_encode_sql_time)(a0, a1);
}

void TZFirebirdBaseDriver::isc_encode_timestamp(const void* a0, ISC_TIMESTAMP* a1) {
  TMX_CALL(isc_encode_timestamp)(a0, a1);
}

ISC_STATUS TZFirebirdBaseDriver::isc_transaction_info(ISC_STATUS* a0, isc_tr_handle* a1, short a2,
                                                      const ISC_SCHAR* a3, short a4, ISC_SCHAR* a5) {
  // Uses the same request and reply buffers as isc_database_info, including the truncation mark.
  return TMX_CALL(isc_transaction_info)(a0, a1, a2, a3, a4, a5);
}

}  // namespace tmx
