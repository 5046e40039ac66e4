#include "drivers/sqlanywhere/ZPlainASADriver.h"

namespace tmx {

#define TMX_CALL(name) NeedEntryPoint(FApi.name, #name)

TZASABasePlainDriver::TZASABasePlainDriver() {
  FLoader = std::make_unique<TZNativeLibraryLoader>(std::vector<UnicodeString>{});
}

TZASA7PlainDriver::TZASA7PlainDriver() {
  FLoader->AddLocation(u"DBLIB7.DLL");
  LoadCodePages();
}
TZASA8PlainDriver::TZASA8PlainDriver() {
  FLoader->AddLocation(u"DBLIB8.DLL");
  LoadCodePages();
}
TZASA9PlainDriver::TZASA9PlainDriver() {
  FLoader->AddLocation(u"DBLIB9.DLL");
  LoadCodePages();
}
TZASA12PlainDriver::TZASA12PlainDriver() {
  FLoader->AddLocation(u"DBLIB12.DLL");
  LoadCodePages();
}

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

void TZASABasePlainDriver::LoadApi() {
  FApi = TZASAApi();
  const TZNativeLibraryLoader& L = *FLoader;
  BindEntryPoint(L, FApi.sqlerror_message, "sqlerror_message");
  BindEntryPoint(L, FApi.db_init, "db_init");
  BindEntryPoint(L, FApi.db_fini, "db_fini");
  BindEntryPoint(L, FApi.db_string_connect, "db_string_connect");
  BindEntryPoint(L, FApi.db_string_disconnect, "db_string_disconnect");
  BindEntryPoint(L, FApi.alloc_sqlda, "alloc_sqlda");
  BindEntryPoint(L, FApi.free_sqlda, "free_sqlda");
  BindEntryPoint(L, FApi.dbpp_setoption, "dbpp_setoption");
  BindEntryPoint(L, FApi.dbpp_describe_cursor, "dbpp_describe_cursor");
  BindEntryPoint(L, FApi.dbpp_prepare_describe, "dbpp_prepare_describe");
  BindEntryPoint(L, FApi.dbpp_prepare_describe_12, "dbpp_prepare_describe_12");
  BindEntryPoint(L, FApi.dbpp_describe, "dbpp_describe");
  BindEntryPoint(L, FApi.dbpp_dropstmt, "dbpp_dropstmt");
  BindEntryPoint(L, FApi.dbpp_open, "dbpp_open");
  BindEntryPoint(L, FApi.dbpp_close, "dbpp_close");
  BindEntryPoint(L, FApi.dbpp_fetch, "dbpp_fetch");
  BindEntryPoint(L, FApi.dbpp_get_data, "dbpp_get_data");
  BindEntryPoint(L, FApi.dbpp_execute_into, "dbpp_execute_into");
  BindEntryPoint(L, FApi.dbpp_commit, "dbpp_commit");
  BindEntryPoint(L, FApi.dbpp_rollback, "dbpp_rollback");
  BindEntryPoint(L, FApi.dbpp_resume, "dbpp_resume");
  BindEntryPoint(L, FApi.db_cancel_request, "db_cancel_request");
  BindEntryPoint(L, FApi.db_change_char_charset, "db_change_char_charset");
  BindEntryPoint(L, FApi.db_change_nchar_charset, "db_change_nchar_charset");
}

bool TZASABasePlainDriver::HasEntryPoint(const char* Name) const {
  return FLoader->Loaded() && FLoader->GetAddress(Name) != nullptr;
}

// ISO 8859-2, -6 and -9 are the Windows code pages 28592, 28596 and 28599.
void TZASABasePlainDriver::LoadCodePages() {
  AddCodePage(u"TIS-620", 1, ceAnsi, 874);
  AddCodePage(u"Windows-31J", 2, ceAnsi, 932);
  AddCodePage(u"GBK", 3, ceAnsi, 936);
  AddCodePage(u"IBM949", 4, ceAnsi, 949);
  AddCodePage(u"BIG5", 5, ceAnsi, 950);
  AddCodePage(u"EUC_CHINA", 6, ceAnsi, 936);
  AddCodePage(u"UTF-8", 7, ceUTF8, zCP_UTF8, UnicodeString(), 3);
  for (int i = 0; i <= 8; ++i) {
    const int CP = 1250 + i;
    std::u16string Name = u"Windows-";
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

}  // namespace tmx
