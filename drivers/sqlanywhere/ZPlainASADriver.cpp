/*
 * Binds the exported functions of the SQL Anywhere client library to the slots of FApi and
 * forwards calls to them. A version's constructor first gives FLoader its file names and registers
 * the character sets; LoadApi then fills FApi from the loaded library, and only after that do the
 * forwarding methods find a pointer to call. The forwarders add fixed arguments or convert return
 * types where the library's signature differs from the interface. They keep no state: what a call
 * did is reported in the sqlca record that the caller passes in, and for some calls also in the
 * return value.
 */
#include "drivers/sqlanywhere/ZPlainASADriver.h"

#include <string>

#include "src/core/ZEncoding.h"

namespace tmx {

// Hands NeedEntryPoint the slot together with its name as text, and the result is what gets
// called. The argument must be the slot's name in TZASAApi, for example alloc_sqlda, and not the
// method's name, which there is db_alloc_sqlda.
#define TMX_CALL(name) NeedEntryPoint(FApi.name, #name)

TZASABasePlainDriver::TZASABasePlainDriver() {
  // The loader has to exist before a subclass constructor body runs, because AddLibraryNames
  // dereferences FLoader. A base constructor runs first, so creating it here is early enough.
  FLoader = std::make_unique<TZNativeLibraryLoader>(std::vector<UnicodeString>{});
}

// The embedded-SQL client library of a version under its Linux names: the
// thread-safe build first (connections live on several threads), then the
// plain one. AddLocation prepends, so the less preferred name goes first.
void TZASABasePlainDriver::AddLibraryNames(int Version) {
  // For Version 12 the stem is libdblib12, and after the two calls below the list starts with
  // libdblib12_r.so, followed by libdblib12.so. Swapping the calls would reverse that preference.
  const std::string Stem = "libdblib" + std::to_string(Version);
  FLoader->AddLocation(ZConvertUTF8ToString(Stem + ".so", zCP_UTF8));
  FLoader->AddLocation(ZConvertUTF8ToString(Stem + "_r.so", zCP_UTF8));
}

TZASA7PlainDriver::TZASA7PlainDriver() {
  AddLibraryNames(7);
  // LoadCodePages is virtual, but a call made during construction cannot reach an override in a
  // class derived further. Here it runs the table of TZASABasePlainDriver, and the same holds in
  // the constructors below.
  LoadCodePages();
}
TZASA8PlainDriver::TZASA8PlainDriver() {
  AddLibraryNames(8);
  LoadCodePages();
}
TZASA9PlainDriver::TZASA9PlainDriver() {
  AddLibraryNames(9);
  LoadCodePages();
}
TZASA12PlainDriver::TZASA12PlainDriver() {
  // The number goes unchanged into the file name, so supporting another library version takes a
  // class whose constructor passes that version's number.
  AddLibraryNames(12);
  LoadCodePages();
}

// Builds a fresh driver rather than copying this one. The clone has its own loader with the
// default names of its version and an empty FApi, so it must load the library itself before use;
// locations added later to this object's loader do not carry over.
Ref<IZPlainDriver> TZASA7PlainDriver::Clone() {
  return MakeRef<TZASA7PlainDriver>();
}
Ref<IZPlainDriver> TZASA8PlainDriver::Clone() {
  return MakeRef<TZASA8PlainDriver>();
}
Ref<IZPlainDriver> TZASA9PlainDriver::Clone() {
  return MakeRef<TZASA9PlainDriver>();
}
Ref<IZPlainDriver> TZASA12PlainDriver::Clone() {
  return MakeRef<TZASA12PlainDriver>();
}

// Every name is looked up; one the library lacks leaves its slot empty.
void TZASABasePlainDriver::LoadApi() {
  // Clearing all slots first keeps a repeated load from leaving pointers into a previously loaded
  // library in slots that the new library does not fill.
  FApi = TZASAApi();
  const TZNativeLibraryLoader& L = *FLoader;
// Slot and exported name are separate arguments, and the compiler does not compare them. A
// misspelt name would still compile and only show at run time as an empty slot, so both must be
// kept in step with TZASAApi.
#define TMX_BIND(slot, name) BindEntryPoint(L, FApi.slot, name)
  TMX_BIND(sqlerror_message, "sqlerror_message");
  TMX_BIND(db_init, "db_init");
  TMX_BIND(db_fini, "db_fini");
  TMX_BIND(db_string_connect, "db_string_connect");
  TMX_BIND(db_string_disconnect, "db_string_disconnect");
  TMX_BIND(db_find_engine, "db_find_engine");
  TMX_BIND(db_start_engine, "db_start_engine");
  TMX_BIND(db_stop_engine, "db_stop_engine");
  TMX_BIND(db_start_database, "db_start_database");
  TMX_BIND(db_stop_database, "db_stop_database");
  TMX_BIND(alloc_sqlda, "alloc_sqlda");
  TMX_BIND(fill_sqlda, "fill_sqlda");
  TMX_BIND(fill_s_sqlda, "fill_s_sqlda");
  TMX_BIND(free_filled_sqlda, "free_filled_sqlda");
  TMX_BIND(free_sqlda, "free_sqlda");
  TMX_BIND(free_sqlda_noind, "free_sqlda_noind");
  TMX_BIND(dbpp_setconnect, "dbpp_setconnect");
  TMX_BIND(dbpp_disconnect, "dbpp_disconnect");
  TMX_BIND(dbpp_prepare_into, "dbpp_prepare_into");
  TMX_BIND(dbpp_describe_cursor, "dbpp_describe_cursor");
  // This entry point is bound in two forms, of which a library may export just one.
  // db_prepare_describe tests both slots, so an empty one here is an expected state.
  TMX_BIND(dbpp_prepare_describe, "dbpp_prepare_describe");
  TMX_BIND(dbpp_prepare_describe_12, "dbpp_prepare_describe_12");
  TMX_BIND(dbpp_select, "dbpp_select");
  TMX_BIND(dbpp_open, "dbpp_open");
  TMX_BIND(dbpp_close, "dbpp_close");
  TMX_BIND(dbpp_fetch, "dbpp_fetch");
  TMX_BIND(dbpp_declare, "dbpp_declare");
  TMX_BIND(dbpp_dropstmt, "dbpp_dropstmt");
  TMX_BIND(dbpp_describe, "dbpp_describe");
  TMX_BIND(dbpp_delete, "dbpp_delete");
  TMX_BIND(dbpp_update, "dbpp_update");
  TMX_BIND(dbpp_put_into, "dbpp_put_into");
  TMX_BIND(dbpp_put_array, "dbpp_put_array");
  TMX_BIND(dbpp_execute_imm, "dbpp_execute_imm");
  TMX_BIND(dbpp_commit, "dbpp_commit");
  TMX_BIND(dbpp_rollback, "dbpp_rollback");
  TMX_BIND(dbpp_execute_into, "dbpp_execute_into");
  TMX_BIND(dbpp_get_data, "dbpp_get_data");
  TMX_BIND(dbpp_explain, "dbpp_explain");
  TMX_BIND(dbpp_setoption, "dbpp_setoption");
  TMX_BIND(dbpp_fetch_array, "dbpp_fetch_array");
  TMX_BIND(db_register_a_callback, "db_register_a_callback");
  TMX_BIND(dbpp_resume, "dbpp_resume");
  TMX_BIND(db_cancel_request, "db_cancel_request");
  TMX_BIND(db_change_char_charset, "db_change_char_charset");
  TMX_BIND(db_change_nchar_charset, "db_change_nchar_charset");
#undef TMX_BIND
}

bool TZASABasePlainDriver::HasEntryPoint(const char* Name) const {
  // Asks the library itself and not FApi, so names that have no slot can be queried too. Testing
  // Loaded first means that GetAddress is not reached without a library, and the answer is then
  // false.
  return FLoader->Loaded() && FLoader->GetAddress(Name) != nullptr;
}

// ISO 8859-2, -6 and -9 are the Windows code pages 28592, 28596 and 28599.
void TZASABasePlainDriver::LoadCodePages() {
  // The second argument numbers the entries from 1 to 21 without gaps or repeats, and a new entry
  // needs a number of its own. The Windows code page is no unique key: GBK, EUC_CHINA and GB2312
  // share 936, and BIG5 and Big5-HKSCS share 950.
  AddCodePage(u"TIS-620", 1, ceAnsi, 874);
  AddCodePage(u"Windows-31J", 2, ceAnsi, 932);
  AddCodePage(u"GBK", 3, ceAnsi, 936);
  AddCodePage(u"IBM949", 4, ceAnsi, 949);
  AddCodePage(u"BIG5", 5, ceAnsi, 950);
  AddCodePage(u"EUC_CHINA", 6, ceAnsi, 936);
  // The one entry registered as ceUTF8. Its name has to stay equal to what GetUnicodeCodePageName
  // returns, or the name reported there would match no entry of this table.
  AddCodePage(u"UTF-8", 7, ceUTF8, zCP_UTF8, UnicodeString(), 3);
  // Covers nine consecutive code pages: i = 0 gives Windows-1250 with number 8, and i = 8 gives
  // Windows-1258 with number 16. That is why the entries after the loop continue at 17.
  for (int i = 0; i <= 8; ++i) {
    const int CP = 1250 + i;
    std::u16string Name = u"Windows-";
    // std::to_string yields plain ASCII digits, so widening each char to char16_t keeps its value
    // and no conversion routine is needed.
    for (char C : std::to_string(CP)) Name += static_cast<char16_t>(C);
    AddCodePage(Name, 8 + i, ceAnsi, static_cast<std::uint16_t>(CP));
  }
  AddCodePage(u"ISO_8859-6:1987", 17, ceAnsi, 28596);
  AddCodePage(u"ISO_8859-2:1987", 18, ceAnsi, 28592);
  AddCodePage(u"GB2312", 19, ceAnsi, 936);
  AddCodePage(u"Big5-HKSCS", 20, ceAnsi, 950);
  AddCodePage(u"ISO_8859-9:1989", 21, ceAnsi, 28599);
}

char* TZASABasePlainDriver::sqlerror_message(TZASASQLCA* sqlca, char* Buffer, int MaxSize) {
  return TMX_CALL(sqlerror_message)(sqlca, Buffer, MaxSize);
}
int TZASABasePlainDriver::db_init(TZASASQLCA* sqlca) {
  // The library returns an unsigned 16-bit value, which is widened to int here. The result
  // therefore lies between 0 and 65535, and a caller testing for a negative number would never see
  // one.
  return TMX_CALL(db_init)(sqlca);
}
int TZASABasePlainDriver::db_fini(TZASASQLCA* sqlca) {
  return TMX_CALL(db_fini)(sqlca);
}
void TZASABasePlainDriver::db_string_connect(TZASASQLCA* sqlca, const char* Params) {
  TMX_CALL(db_string_connect)(sqlca, Params);
}
void TZASABasePlainDriver::db_string_disconnect(TZASASQLCA* sqlca, const char* Params) {
  TMX_CALL(db_string_disconnect)(sqlca, Params);
}
PASASQLDA TZASABasePlainDriver::db_alloc_sqlda(std::uint32_t NumVar) {
  return TMX_CALL(alloc_sqlda)(NumVar);
}
void TZASABasePlainDriver::db_free_sqlda(PASASQLDA Parameter) {
  TMX_CALL(free_sqlda)(Parameter);
}
void TZASABasePlainDriver::db_setoption(TZASASQLCA* sqlca, int Temporary, const char* User, const char* Option,
                                        PASASQLDA Descriptor) {
  TMX_CALL(dbpp_setoption)(sqlca, Temporary, User, Option, Descriptor);
}
void TZASABasePlainDriver::db_describe_cursor(TZASASQLCA* sqlca, const char* CursorName, PASASQLDA Descriptor,
                                              std::uint32_t WhatToDesc) {
  TMX_CALL(dbpp_describe_cursor)(sqlca, CursorName, Descriptor, WhatToDesc);
}
void TZASABasePlainDriver::db_prepare_describe(TZASASQLCA* sqlca, const char* ProgName, std::int16_t* StatementNum,
                                               const char* SqlStatement, PASASQLDA Descriptor,
                                               std::uint32_t WhatToDesc, std::uint16_t LongNames) {
  // Tests the slots directly instead of using TMX_CALL, since neither form is required on its own.
  // When a library exports both, the form without the trailing argument is used.
  if (FApi.dbpp_prepare_describe)
    FApi.dbpp_prepare_describe(sqlca, nullptr, ProgName, StatementNum, SqlStatement, nullptr, Descriptor,
                               WhatToDesc, LongNames);
  else if (FApi.dbpp_prepare_describe_12)
    FApi.dbpp_prepare_describe_12(sqlca, nullptr, ProgName, StatementNum, SqlStatement, nullptr, Descriptor,
                                  WhatToDesc, LongNames, 0);
}
void TZASABasePlainDriver::db_describe(TZASASQLCA* sqlca, const char* ProgName, std::int16_t* StatementNum,
                                       PASASQLDA Descriptor, std::uint16_t WhatToDesc) {
  TMX_CALL(dbpp_describe)(sqlca, nullptr, ProgName, StatementNum, Descriptor, WhatToDesc);
}
void TZASABasePlainDriver::db_dropstmt(TZASASQLCA* sqlca, const char* StatementName, const char* ProgName,
                                       std::int16_t* StatementNum) {
  TMX_CALL(dbpp_dropstmt)(sqlca, StatementName, ProgName, StatementNum);
}
void TZASABasePlainDriver::db_open(TZASASQLCA* sqlca, const char* CursorName, const char* ProgName,
                                   std::int16_t* StatementNum, PASASQLDA Descriptor, std::int16_t BlockSize,
                                   std::int16_t IsolationLvl, std::uint16_t CursorOptions) {
  // The null takes the place of a second name in the library's signature. The statement is
  // identified by ProgName and StatementNum instead, as in db_describe and db_select.
  TMX_CALL(dbpp_open)(sqlca, CursorName, nullptr, ProgName, StatementNum, Descriptor, BlockSize, IsolationLvl,
                      CursorOptions);
}
void TZASABasePlainDriver::db_close(TZASASQLCA* sqlca, const char* CursorName) {
  TMX_CALL(dbpp_close)(sqlca, CursorName);
}
void TZASABasePlainDriver::db_fetch(TZASASQLCA* sqlca, const char* CursorName, std::uint16_t Offset,
                                    std::int32_t RelPositon, PASASQLDA Descriptor, std::int16_t BlockSize,
                                    std::uint16_t Options) {
  TMX_CALL(dbpp_fetch)(sqlca, CursorName, Offset, RelPositon, Descriptor, BlockSize, Options);
}
void TZASABasePlainDriver::db_get_data(TZASASQLCA* sqlca, const char* CursorName, std::uint16_t ColumnNumber,
                                       std::int32_t Offset, PASASQLDA Descriptor) {
  // The library's function has one more 16-bit argument than the interface offers; it is fixed to
  // 0 for all callers.
  TMX_CALL(dbpp_get_data)(sqlca, CursorName, ColumnNumber, Offset, Descriptor, 0);
}
void TZASABasePlainDriver::db_execute_into(TZASASQLCA* sqlca, const char* Statement, const char* ProgName,
                                           std::int16_t* StatementNum, PASASQLDA Descriptor,
                                           PASASQLDA ResultDescriptor) {
  TMX_CALL(dbpp_execute_into)(sqlca, Statement, ProgName, StatementNum, Descriptor, ResultDescriptor);
}
void TZASABasePlainDriver::db_commit(TZASASQLCA* sqlca, std::int32_t TransLevel) {
  TMX_CALL(dbpp_commit)(sqlca, TransLevel);
}
void TZASABasePlainDriver::db_rollback(TZASASQLCA* sqlca, std::int32_t TransLevel) {
  TMX_CALL(dbpp_rollback)(sqlca, TransLevel);
}
void TZASABasePlainDriver::db_resume(TZASASQLCA* sqlca, const char* CursorName) {
  TMX_CALL(dbpp_resume)(sqlca, CursorName);
}
int TZASABasePlainDriver::db_cancel_request(TZASASQLCA* sqlca) {
  return TMX_CALL(db_cancel_request)(sqlca);
}
std::uint16_t TZASABasePlainDriver::db_change_char_charset(TZASASQLCA* sqlca, const char* CharSet) {
  return TMX_CALL(db_change_char_charset)(sqlca, CharSet);
}
std::uint16_t TZASABasePlainDriver::db_change_nchar_charset(TZASASQLCA* sqlca, const char* CharSet) {
  return TMX_CALL(db_change_nchar_charset)(sqlca, CharSet);
}

int TZASABasePlainDriver::db_find_engine(TZASASQLCA* sqlca, const char* Params) {
  // The library returns unsigned while the interface promises int. Values up to 2147483647 pass
  // unchanged, and the explicit cast marks the conversion as intended; the four methods below do
  // the same.
  return static_cast<int>(TMX_CALL(db_find_engine)(sqlca, Params));
}
int TZASABasePlainDriver::db_start_engine(TZASASQLCA* sqlca, const char* Params) {
  return static_cast<int>(TMX_CALL(db_start_engine)(sqlca, Params));
}
int TZASABasePlainDriver::db_stop_engine(TZASASQLCA* sqlca, const char* Params) {
  return static_cast<int>(TMX_CALL(db_stop_engine)(sqlca, Params));
}
int TZASABasePlainDriver::db_start_database(TZASASQLCA* sqlca, const char* Params) {
  return static_cast<int>(TMX_CALL(db_start_database)(sqlca, Params));
}
int TZASABasePlainDriver::db_stop_database(TZASASQLCA* sqlca, const char* Params) {
  return static_cast<int>(TMX_CALL(db_stop_database)(sqlca, Params));
}
PASASQLDA TZASABasePlainDriver::db_fill_sqlda(PASASQLDA Parameter) {
  return TMX_CALL(fill_sqlda)(Parameter);
}
PASASQLDA TZASABasePlainDriver::db_fill_s_sqlda(PASASQLDA Parameter, std::uint32_t MaxLength) {
  return TMX_CALL(fill_s_sqlda)(Parameter, MaxLength);
}
void TZASABasePlainDriver::db_free_sqlda_noind(PASASQLDA Parameter) {
  TMX_CALL(free_sqlda_noind)(Parameter);
}
void TZASABasePlainDriver::db_free_filled_sqlda(PASASQLDA Parameter) {
  TMX_CALL(free_filled_sqlda)(Parameter);
}
void TZASABasePlainDriver::db_setconnect(TZASASQLCA* sqlca, const char* ConnStr) {
  TMX_CALL(dbpp_setconnect)(sqlca, ConnStr);
}
void TZASABasePlainDriver::db_disconnect(TZASASQLCA* sqlca, const char* ConnStr) {
  TMX_CALL(dbpp_disconnect)(sqlca, ConnStr);
}
void TZASABasePlainDriver::db_prepare_into(TZASASQLCA* sqlca, const char* ProgName, std::int16_t* StatementNum,
                                           const char* SqlStatement, PASASQLDA Descriptor1, PASASQLDA Descriptor2,
                                           std::uint16_t WhatToDesc) {
  // Descriptor1 and Descriptor2 are passed on in the order given, so the caller must keep to the
  // order of the library's own signature. The compiler cannot catch a swap, as both have the same
  // type.
  TMX_CALL(dbpp_prepare_into)(sqlca, nullptr, ProgName, StatementNum, SqlStatement, Descriptor1, Descriptor2,
                              WhatToDesc);
}
void TZASABasePlainDriver::db_declare(TZASASQLCA* sqlca, const char* CursorName, const char* StatementName,
                                      const char* ProgName, std::int16_t* StatementNum, std::uint16_t Options) {
  TMX_CALL(dbpp_declare)(sqlca, CursorName, StatementName, ProgName, StatementNum, Options);
}
void TZASABasePlainDriver::db_fetch_array(TZASASQLCA* sqlca, const char* CursorName, std::uint16_t Offset,
                                          std::int32_t RelPositon, PASASQLDA Descriptor, std::int16_t BlockSize,
                                          std::uint16_t Options, std::uint16_t ArrayWidth) {
  TMX_CALL(dbpp_fetch_array)(sqlca, CursorName, Offset, RelPositon, Descriptor, BlockSize, Options, ArrayWidth);
}
void TZASABasePlainDriver::db_delete(TZASASQLCA* sqlca, const char* CursorName) {
  // The row is addressed through the cursor name alone; the two further names that the library's
  // signature allows are passed as null.
  TMX_CALL(dbpp_delete)(sqlca, CursorName, nullptr, nullptr);
}
void TZASABasePlainDriver::db_update(TZASASQLCA* sqlca, const char* CursorName, PASASQLDA Descriptor) {
  TMX_CALL(dbpp_update)(sqlca, CursorName, Descriptor);
}
void TZASABasePlainDriver::db_put_into(TZASASQLCA* sqlca, const char* CursorName, PASASQLDA Descriptor,
                                       PASASQLDA ResultDescriptor) {
  TMX_CALL(dbpp_put_into)(sqlca, CursorName, Descriptor, ResultDescriptor);
}
void TZASABasePlainDriver::db_put_array(TZASASQLCA* sqlca, const char* CursorName, PASASQLDA Descriptor,
                                        PASASQLDA ResultDescriptor, std::uint16_t Rows) {
  TMX_CALL(dbpp_put_array)(sqlca, CursorName, Descriptor, ResultDescriptor, Rows);
}
void TZASABasePlainDriver::db_select(TZASASQLCA* sqlca, const char* ProgName, std::int16_t* StatementNum,
                                     PASASQLDA Descriptor, PASASQLDA ResultDescriptor) {
  TMX_CALL(dbpp_select)(sqlca, nullptr, ProgName, StatementNum, Descriptor, ResultDescriptor);
}
void TZASABasePlainDriver::db_execute_imm(TZASASQLCA* sqlca, const char* Statement) {
  // The statement goes over as plain text, without statement number or descriptor, so values
  // cannot be bound to it. The last argument is fixed and cannot be changed by callers.
  TMX_CALL(dbpp_execute_imm)(sqlca, Statement, 2);
}
void TZASABasePlainDriver::db_explain(TZASASQLCA* sqlca, const char* CursorName, PASASQLDA Descriptor) {
  TMX_CALL(dbpp_explain)(sqlca, CursorName, 0, Descriptor);
}
void TZASABasePlainDriver::db_register_callback(TZASASQLCA* sqlca, ZASA_db_callback_index CBIdx,
                                                TZASASQLCallback Proc) {
  // The enumerator converts implicitly to the int that the slot expects, so its numeric value is
  // what the library receives.
  TMX_CALL(db_register_a_callback)(sqlca, CBIdx, Proc);
}

}  // namespace tmx
