/*
 * Turns each operation of the Oracle driver into one call through a function pointer looked up in
 * the client library. The constructor names that library and fills the character set table,
 * Initialize runs the base class's initialisation and then switches the library to threaded mode,
 * and LoadApi fills the FApi slots that the later calls read. The operations keep no state of
 * their own: they turn reference parameters into the addresses a C interface expects and pass its
 * status back unchanged. ServerRelease is the exception, since it answers for a missing entry
 * point itself.
 */
#include "drivers/oracle/ZPlainOracleDriver.h"

namespace tmx {

// Passes a slot and its spelled-out name to NeedEntryPoint and leaves the result ready to be
// called: TMX_OCI(OCIPing)(svchp, errhp, mode) becomes NeedEntryPoint(FApi.OCIPing,
// "OCIPing")(svchp, errhp, mode). One token yields both the member and the text, so the two cannot
// drift apart. FApi is used unqualified, so the macro works only where that name is in scope.
#define TMX_OCI(name) NeedEntryPoint(FApi.name, #name)

TZOracle9iPlainDriver::TZOracle9iPlainDriver() {
  // The loader must exist before AddLocation here and before LoadApi, which dereferences it. It
  // starts with an empty list, so the name on the next line is the one location this constructor
  // supplies.
  FLoader = std::make_unique<TZNativeLibraryLoader>(std::vector<UnicodeString>{});
  FLoader->AddLocation(u"libclntsh.so");
  // Although LoadCodePages is virtual, a call from a constructor runs this class's version. A
  // subclass that overrides it must call its own version from its own constructor.
  LoadCodePages();
}

// Builds a new driver rather than copying this one. The clone has its own loader and a table of
// null slots, so its entry points have to be bound before it is used, even if this driver is
// already initialised.
Ref<IZPlainDriver> TZOracle9iPlainDriver::Clone() {
  return MakeRef<TZOracle9iPlainDriver>();
}

void TZOracle9iPlainDriver::LoadApi() {
  // Clears all slots first, so that after a second load from another library no pointer into the
  // earlier one can remain where a name is missing.
  FApi = TZOracleApi();
// Expands once for each name in the entry point list, for example to BindEntryPoint(*FLoader,
// FApi.OCIPing, "OCIPing"). The semicolon belongs inside the macro because the list separates its
// entries with spaces alone.
#define TMX_OCI_BIND(name) BindEntryPoint(*FLoader, FApi.name, #name);
  TMX_OCI_ENTRY_POINTS(TMX_OCI_BIND)
#undef TMX_OCI_BIND
}

void TZOracle9iPlainDriver::Initialize(const UnicodeString& Location) {
  // The base call has to come first: the OCIInitialize slot used below is null until LoadApi has
  // run. The four null arguments below are the context and the memory callbacks, which leaves
  // allocation to the library.
  TZAbstractPlainDriver::Initialize(Location);
  // Threaded mode, called on every initialisation as the library expects.
  TMX_OCI(OCIInitialize)(oci::OCI_THREADED, nullptr, nullptr, nullptr, nullptr);
}

// A row gives the Oracle name, Oracle's numeric character set id, the encoding kind and the code
// page number. The two number columns overlap and must not be mixed up: 850 is the code page of
// WE8PC850 (id 10), but also the id of ZHS16CGB231280 (code page 936).
void TZOracle9iPlainDriver::LoadCodePages() {
  AddCodePage(u"US7ASCII", 1, ceAnsi, 20127);
  AddCodePage(u"US8PC437", 4, ceAnsi, 437);
  AddCodePage(u"WE8PC850", 10, ceAnsi, 850);
  AddCodePage(u"WE8PC858", 28, ceAnsi, 858);
  // The order matters, because the loop below derives both numbers from the position in this
  // array.
  const char16_t* const Iso8859[] = {u"WE8ISO8859P1",  u"EE8ISO8859P2", u"SE8ISO8859P3", u"NEE8ISO8859P4",
                                     u"CL8ISO8859P5",  u"AR8ISO8859P6", u"EL8ISO8859P7", u"IW8ISO8859P8",
                                     u"WE8ISO8859P9", u"NE8ISO8859P10"};
  // Ids and code pages both run consecutively over these ten sets. Index 0 gives id 31 with page
  // 28591, and index 9 gives id 40 with page 28600. The bound 10 has to match the array length,
  // and the cast narrows the int sum to the parameter's 16 bits.
  for (int i = 0; i < 10; ++i) AddCodePage(Iso8859[i], 31 + i, ceAnsi, static_cast<std::uint16_t>(28591 + i));
  // zCP_NONE fills the code page column for sets registered without a page number; the id is still
  // usable on the Oracle side.
  AddCodePage(u"TH8TISASCII", 41, ceAnsi, zCP_NONE);
  AddCodePage(u"VN8MSWIN1258", 45, ceAnsi, 1258);
  AddCodePage(u"WE8ISO8859P15", 46, ceAnsi, 28605);
  AddCodePage(u"BLT8ISO8859P13", 47, ceAnsi, 28603);
  AddCodePage(u"CEL8ISO8859P14", 48, ceAnsi, 28604);
  AddCodePage(u"CL8KOI8U", 51, ceAnsi, 21866);
  AddCodePage(u"AZ8ISO8859P9E", 52, ceAnsi, zCP_NONE);
  AddCodePage(u"EE8PC852", 150, ceAnsi, 852);
  AddCodePage(u"RU8PC866", 152, ceAnsi, 866);
  AddCodePage(u"TR8PC857", 156, ceAnsi, 857);
  AddCodePage(u"EE8MSWIN1250", 170, ceAnsi, 1250);
  AddCodePage(u"CL8MSWIN1251", 171, ceAnsi, 1251);
  AddCodePage(u"ET8MSWIN923", 172, ceAnsi, 923);
  AddCodePage(u"EL8MSWIN1253", 174, ceAnsi, 1253);
  AddCodePage(u"IW8MSWIN1255", 175, ceAnsi, 1255);
  AddCodePage(u"LT8MSWIN921", 176, ceAnsi, 921);
  AddCodePage(u"TR8MSWIN1254", 177, ceAnsi, 1254);
  AddCodePage(u"WE8MSWIN1252", 178, ceAnsi, 1252);
  AddCodePage(u"BLT8MSWIN1257", 179, ceAnsi, 1257);
  AddCodePage(u"BLT8CP921", 191, ceAnsi, 921);
  AddCodePage(u"CL8KOI8R", 196, ceAnsi, 20866);
  AddCodePage(u"BLT8PC775", 197, ceAnsi, 775);
  AddCodePage(u"EL8PC737", 382, ceAnsi, 737);
  AddCodePage(u"AR8ASMO8X", 500, ceAnsi, 708);
  AddCodePage(u"AR8ADOS720", 558, ceAnsi, 720);
  AddCodePage(u"AR8MSWIN1256", 560, ceAnsi, 1256);
  AddCodePage(u"JA16EUC", 830, ceAnsi, 51932);
  // Shift-JIS is Windows code page 932 (50221 would be ISO-2022-JP).
  AddCodePage(u"JA16SJIS", 832, ceAnsi, 932);
  AddCodePage(u"JA16EUCTILDE", 837, ceAnsi, zCP_NONE);
  AddCodePage(u"JA16SJISTILDE", 838, ceAnsi, zCP_NONE);
  // KS C 5601 is the Korean Unified Hangul page 949 (there is no page 601).
  AddCodePage(u"KO16KSC5601", 840, ceAnsi, 949);
  // Code pages are not unique in this table: 949 also belongs to id 840, and 921, 936 and 950
  // occur twice as well. A code page therefore does not identify one Oracle set, while the ids are
  // distinct.
  AddCodePage(u"KO16MSWIN949", 846, ceAnsi, 949);
  AddCodePage(u"ZHS16CGB231280", 850, ceAnsi, 936);
  AddCodePage(u"ZHS16GBK", 852, ceAnsi, 936);
  AddCodePage(u"ZHS32GB18030", 854, ceAnsi, 54936);
  // Traditional-Chinese EUC (CNS 11643), not the Korean page 949.
  AddCodePage(u"ZHT32EUC", 860, ceAnsi, 51950);
  AddCodePage(u"ZHT16BIG5", 865, ceAnsi, 950);
  AddCodePage(u"ZHT16MSWIN950", 867, ceAnsi, 950);
  AddCodePage(u"ZHT16HKSCS", 868, ceAnsi, zCP_NONE);
  // Only the Unicode rows pass the last two arguments. This one names AL32UTF8, the set registered
  // on the next row and the name GetUnicodeCodePageName returns, so renaming one means renaming
  // all three.
  AddCodePage(u"UTF8", 871, ceUTF8, zCP_UTF8, u"AL32UTF8", 4);
  AddCodePage(u"AL32UTF8", 873, ceUTF8, zCP_UTF8, UnicodeString(), 4);
  // The three UTF-16 rows differ in byte order: AL16UTF16 is big-endian and gets zCP_UTF16BE,
  // while this row and AL16UTF16LE share zCP_UTF16.
  AddCodePage(u"UTF16", 1000, ceUTF16, zCP_UTF16, UnicodeString(), 2);
  AddCodePage(u"AL16UTF16", 2000, ceUTF16, zCP_UTF16BE, UnicodeString(), 4);
  AddCodePage(u"AL16UTF16LE", 2002, ceUTF16, zCP_UTF16, UnicodeString(), 4);
}

// No error handle exists yet at this point, so the returned status is all the caller has to judge
// a failure by.
sword TZOracle9iPlainDriver::EnvNlsCreate(OCIEnv*& envhpp, ub4 mode, void* ctxp, OCIMallocFunc malocfp, OCIReallocFunc ralocfp, OCIFreeFunc mfreefp, std::size_t xtramemsz, void** usrmempp, ub2 charset, ub2 ncharset) {
  return TMX_OCI(OCIEnvNlsCreate)(&envhpp, mode, ctxp, malocfp, ralocfp, mfreefp, xtramemsz, usrmempp, charset, ncharset);
}

sword TZOracle9iPlainDriver::ServerAttach(OCIServer* srvhp, OCIError* errhp, const OraText* dblink, sb4 dblink_len, ub4 mode) {
  return TMX_OCI(OCIServerAttach)(srvhp, errhp, dblink, dblink_len, mode);
}

sword TZOracle9iPlainDriver::ServerDetach(OCIServer* srvhp, OCIError* errhp, ub4 mode) {
  return TMX_OCI(OCIServerDetach)(srvhp, errhp, mode);
}

sword TZOracle9iPlainDriver::ServerRelease(void* hndlp, OCIError* errhp, OraText* bufp, ub4 bufsz, ub1 hndltype, ub4* version) {
  // Tests the slot directly instead of using TMX_OCI, so a client library without this entry point
  // gives an ordinary error status. In that case bufp and version stay untouched and errhp
  // receives no record, because the library was never called.
  if (FApi.OCIServerRelease == nullptr) return oci::OCI_ERROR;
  return FApi.OCIServerRelease(hndlp, errhp, bufp, bufsz, hndltype, version);
}

sword TZOracle9iPlainDriver::ServerVersion(void* hndlp, OCIError* errhp, OraText* bufp, ub4 bufsz, ub1 hndltype) {
  return TMX_OCI(OCIServerVersion)(hndlp, errhp, bufp, bufsz, hndltype);
}

sword TZOracle9iPlainDriver::SessionBegin(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 credt, ub4 mode) {
  return TMX_OCI(OCISessionBegin)(svchp, errhp, usrhp, credt, mode);
}

sword TZOracle9iPlainDriver::SessionEnd(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 mode) {
  return TMX_OCI(OCISessionEnd)(svchp, errhp, usrhp, mode);
}

sword TZOracle9iPlainDriver::TransStart(OCISvcCtx* svchp, OCIError* errhp, uword timeout, ub4 flags) {
  return TMX_OCI(OCITransStart)(svchp, errhp, timeout, flags);
}

// Rollback and commit have identical signatures, so the compiler would not notice if the two entry
// point names were exchanged here.
sword TZOracle9iPlainDriver::TransRollback(OCISvcCtx* svchp, OCIError* errhp, ub4 flags) {
  return TMX_OCI(OCITransRollback)(svchp, errhp, flags);
}

sword TZOracle9iPlainDriver::TransCommit(OCISvcCtx* svchp, OCIError* errhp, ub4 flags) {
  return TMX_OCI(OCITransCommit)(svchp, errhp, flags);
}

sword TZOracle9iPlainDriver::Ping(OCISvcCtx* svchp, OCIError* errhp, ub4 mode) {
  return TMX_OCI(OCIPing)(svchp, errhp, mode);
}

sword TZOracle9iPlainDriver::PasswordChange(OCISvcCtx* svchp, OCIError* errhp, const OraText* user_name, ub4 usernm_len, const OraText* opasswd, ub4 opasswd_len, const OraText* npasswd, ub4 npasswd_len, ub4 mode) {
  return TMX_OCI(OCIPasswordChange)(svchp, errhp, user_name, usernm_len, opasswd, opasswd_len, npasswd, npasswd_len, mode);
}

// The one operation without a status; the five numbers come back through the references.
void TZOracle9iPlainDriver::ClientVersion(sword& major_version, sword& minor_version, sword& update_num, sword& patch_num, sword& port_update_num) {
  TMX_OCI(OCIClientVersion)(&major_version, &minor_version, &update_num, &patch_num, &port_update_num);
}

// The address of the caller's variable goes to the library, which writes the new handle there. A
// variable of another pointer type does not bind to void*&, so callers receive a void* and cast
// it.
sword TZOracle9iPlainDriver::HandleAlloc(const void* parenth, void*& hndlpp, ub4 atype, std::size_t xtramem_sz, void** usrmempp) {
  return TMX_OCI(OCIHandleAlloc)(parenth, &hndlpp, atype, xtramem_sz, usrmempp);
}

// The handle is passed by value, so the caller's variable still holds the old address afterwards
// and must not be used again.
sword TZOracle9iPlainDriver::HandleFree(void* hndlp, ub4 atype) {
  return TMX_OCI(OCIHandleFree)(hndlp, atype);
}

sword TZOracle9iPlainDriver::ErrorGet(void* hndlp, ub4 recordno, OraText* sqlstate, sb4& errcodep, OraText* bufp, ub4 bufsiz, ub4 atype) {
  return TMX_OCI(OCIErrorGet)(hndlp, recordno, sqlstate, &errcodep, bufp, bufsiz, atype);
}

sword TZOracle9iPlainDriver::AttrSet(void* trgthndlp, ub4 trghndltyp, void* attributep, ub4 size, ub4 attrtype, OCIError* errhp) {
  return TMX_OCI(OCIAttrSet)(trgthndlp, trghndltyp, attributep, size, attrtype, errhp);
}

sword TZOracle9iPlainDriver::AttrGet(const void* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep, ub4 attrtype, OCIError* errhp) {
  return TMX_OCI(OCIAttrGet)(trgthndlp, trghndltyp, attributep, sizep, attrtype, errhp);
}

sword TZOracle9iPlainDriver::NlsNumericInfoGet(void* envhp, OCIError* errhp, sb4* val, ub2 item) {
  return TMX_OCI(OCINlsNumericInfoGet)(envhp, errhp, val, item);
}

sword TZOracle9iPlainDriver::StmtPrepare(OCIStmt* stmtp, OCIError* errhp, const OraText* stmt, ub4 stmt_len, ub4 language, ub4 mode) {
  return TMX_OCI(OCIStmtPrepare)(stmtp, errhp, stmt, stmt_len, language, mode);
}

// Unlike StmtPrepare, this passes the address of stmtp, since the library supplies the statement
// handle itself.
sword TZOracle9iPlainDriver::StmtPrepare2(OCISvcCtx* svchp, OCIStmt*& stmtp, OCIError* errhp, const OraText* stmt, ub4 stmt_len, const OraText* key, ub4 key_len, ub4 language, ub4 mode) {
  return TMX_OCI(OCIStmtPrepare2)(svchp, &stmtp, errhp, stmt, stmt_len, key, key_len, language, mode);
}

sword TZOracle9iPlainDriver::StmtRelease(OCIStmt* stmtp, OCIError* errhp, const OraText* key, ub4 key_len, ub4 mode) {
  return TMX_OCI(OCIStmtRelease)(stmtp, errhp, key, key_len, mode);
}

sword TZOracle9iPlainDriver::StmtExecute(OCISvcCtx* svchp, OCIStmt* stmtp, OCIError* errhp, ub4 iters, ub4 rowoff, const OCISnapshot* snap_in, OCISnapshot* snap_out, ub4 mode) {
  return TMX_OCI(OCIStmtExecute)(svchp, stmtp, errhp, iters, rowoff, snap_in, snap_out, mode);
}

sword TZOracle9iPlainDriver::ParamGet(const void* hndlp, ub4 htype, OCIError* errhp, void*& parmdpp, ub4 pos) {
  return TMX_OCI(OCIParamGet)(hndlp, htype, errhp, &parmdpp, pos);
}

sword TZOracle9iPlainDriver::StmtFetch(OCIStmt* stmtp, OCIError* errhp, ub4 nrows, ub2 orientation, ub4 mode) {
  return TMX_OCI(OCIStmtFetch)(stmtp, errhp, nrows, orientation, mode);
}

sword TZOracle9iPlainDriver::StmtFetch2(OCIStmt* stmtp, OCIError* errhp, ub4 nrows, ub2 orientation, sb4 fetchOffset, ub4 mode) {
  return TMX_OCI(OCIStmtFetch2)(stmtp, errhp, nrows, orientation, fetchOffset, mode);
}

// defnpp is written during the call, whereas valuep, indp, rlenp and rcodep are kept by the
// library and filled by later fetches.
sword TZOracle9iPlainDriver::DefineByPos(OCIStmt* stmtp, OCIDefine*& defnpp, OCIError* errhp, ub4 position, void* valuep, sb4 value_sz, ub2 dty, void* indp, ub2* rlenp, ub2* rcodep, ub4 mode) {
  return TMX_OCI(OCIDefineByPos)(stmtp, &defnpp, errhp, position, valuep, value_sz, dty, indp, rlenp, rcodep, mode);
}

sword TZOracle9iPlainDriver::BindByPos(OCIStmt* stmtp, OCIBind*& bindpp, OCIError* errhp, ub4 position, void* valuep, sb4 value_sz, ub2 dty, void* indp, ub2* alenp, ub2* rcodep, ub4 maxarr_len, ub4* curelep, ub4 mode) {
  return TMX_OCI(OCIBindByPos)(stmtp, &bindpp, errhp, position, valuep, value_sz, dty, indp, alenp, rcodep, maxarr_len, curelep, mode);
}

sword TZOracle9iPlainDriver::BindObject(OCIBind* bindp, OCIError* errhp, const OCIType* type, void** pgvpp, ub4* pvszsp, void** indpp, ub4* indszp) {
  return TMX_OCI(OCIBindObject)(bindp, errhp, type, pgvpp, pvszsp, indpp, indszp);
}

sword TZOracle9iPlainDriver::ResultSetToStmt(OCIResult* rsetdp, OCIError* errhp) {
  return TMX_OCI(OCIResultSetToStmt)(rsetdp, errhp);
}

sword TZOracle9iPlainDriver::DefineObject(OCIDefine* defnpp, OCIError* errhp, const OCIType* type, void** pgvpp, ub4* pvszsp, void** indpp, ub4* indszp) {
  return TMX_OCI(OCIDefineObject)(defnpp, errhp, type, pgvpp, pvszsp, indpp, indszp);
}

sword TZOracle9iPlainDriver::DescriptorAlloc(const void* parenth, void*& descpp, ub4 htype, std::size_t xtramem_sz, void** usrmempp) {
  return TMX_OCI(OCIDescriptorAlloc)(parenth, &descpp, htype, xtramem_sz, usrmempp);
}

sword TZOracle9iPlainDriver::DescriptorFree(void* descp, ub4 htype) {
  return TMX_OCI(OCIDescriptorFree)(descp, htype);
}

sword TZOracle9iPlainDriver::LobOpen(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub1 mode) {
  return TMX_OCI(OCILobOpen)(svchp, errhp, locp, mode);
}

// amtp goes by address because it works in both directions: the requested amount on entry, the
// amount actually read on return.
sword TZOracle9iPlainDriver::LobRead(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4& amtp, ub4 offset, void* bufp, ub4 bufl, void* ctxp, OCICallbackLobRead cbfp, ub2 csid, ub1 csfrm) {
  return TMX_OCI(OCILobRead)(svchp, errhp, locp, &amtp, offset, bufp, bufl, ctxp, cbfp, csid, csfrm);
}

sword TZOracle9iPlainDriver::LobTrim(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4 newlen) {
  return TMX_OCI(OCILobTrim)(svchp, errhp, locp, newlen);
}

sword TZOracle9iPlainDriver::LobWrite(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4& amtp, ub4 offset, void* bufp, ub4 bufl, ub1 piece, void* ctxp, OCICallbackLobWrite cbfp, ub2 csid, ub1 csfrm) {
  return TMX_OCI(OCILobWrite)(svchp, errhp, locp, &amtp, offset, bufp, bufl, piece, ctxp, cbfp, csid, csfrm);
}

// The C interface has its own boolean type, so the C++ flag is turned into an explicit 1 or 0.
sword TZOracle9iPlainDriver::LobCreateTemporary(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub2 csid, ub1 csfrm, ub1 lobtype, bool cache, OCIDuration duration) {
  return TMX_OCI(OCILobCreateTemporary)(svchp, errhp, locp, csid, csfrm, lobtype, (cache ? 1 : 0), duration);
}

// The out parameter keeps the interface's type boolean rather than bool, because the library
// writes straight through its address.
sword TZOracle9iPlainDriver::LobIsTemporary(OCIEnv* envhp, OCIError* errhp, OCILobLocator* locp, boolean& is_temporary) {
  return TMX_OCI(OCILobIsTemporary)(envhp, errhp, locp, &is_temporary);
}

sword TZOracle9iPlainDriver::LobFreeTemporary(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp) {
  return TMX_OCI(OCILobFreeTemporary)(svchp, errhp, locp);
}

sword TZOracle9iPlainDriver::LobCharSetForm(OCIEnv* envhp, OCIError* errhp, const OCILobLocator* locp, ub1& csfrm) {
  return TMX_OCI(OCILobCharSetForm)(envhp, errhp, locp, &csfrm);
}

sword TZOracle9iPlainDriver::LobCharSetId(OCIEnv* envhp, OCIError* errhp, const OCILobLocator* locp, ub2& csid) {
  return TMX_OCI(OCILobCharSetId)(envhp, errhp, locp, &csid);
}

sword TZOracle9iPlainDriver::LobClose(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp) {
  return TMX_OCI(OCILobClose)(svchp, errhp, locp);
}

sword TZOracle9iPlainDriver::IntervalGetYearMonth(void* hndl, OCIError* err, sb4& yr, sb4& mnth, const OCIInterval* result) {
  return TMX_OCI(OCIIntervalGetYearMonth)(hndl, err, &yr, &mnth, result);
}

// All five results are plain sb4 references, so arguments given in the wrong order compile without
// complaint; the order runs from days down to fractional seconds.
sword TZOracle9iPlainDriver::IntervalGetDaySecond(void* hndl, OCIError* err, sb4& dy, sb4& hr, sb4& mm, sb4& ss, sb4& fsec, const OCIInterval* result) {
  return TMX_OCI(OCIIntervalGetDaySecond)(hndl, err, &dy, &hr, &mm, &ss, &fsec, result);
}

sword TZOracle9iPlainDriver::DateTimeConstruct(void* hndl, OCIError* err, OCIDateTime* datetime, sb2 year, ub1 month, ub1 day, ub1 hour, ub1 min, ub1 sec, ub4 fsec, OraText* timezone, std::size_t timezone_length) {
  return TMX_OCI(OCIDateTimeConstruct)(hndl, err, datetime, year, month, day, hour, min, sec, fsec, timezone, timezone_length);
}

sword TZOracle9iPlainDriver::DateTimeGetDate(void* hndl, OCIError* err, const OCIDateTime* date, sb2& year, ub1& month, ub1& day) {
  return TMX_OCI(OCIDateTimeGetDate)(hndl, err, date, &year, &month, &day);
}

sword TZOracle9iPlainDriver::DateTimeGetTime(void* hndl, OCIError* err, OCIDateTime* datetime, ub1& hour, ub1& minute, ub1& sec, ub4& fsec) {
  return TMX_OCI(OCIDateTimeGetTime)(hndl, err, datetime, &hour, &minute, &sec, &fsec);
}

sword TZOracle9iPlainDriver::TypeByRef(OCIEnv* env, OCIError* err, const OCIRef* type_ref, OCIDuration pin_duration, OCITypeGetOpt get_option, OCIType*& tdo) {
  return TMX_OCI(OCITypeByRef)(env, err, type_ref, pin_duration, get_option, &tdo);
}

// As in LobCreateTemporary, the flag becomes 1 or 0; the new instance is written through the last
// argument.
sword TZOracle9iPlainDriver::ObjectNew(OCIEnv* env, OCIError* err, const OCISvcCtx* svc, OCITypeCode typecode, OCIType* tdo, void* table, OCIDuration duration, bool value, void*& instance) {
  return TMX_OCI(OCIObjectNew)(env, err, svc, typecode, tdo, table, duration, (value ? 1 : 0), &instance);
}

sword TZOracle9iPlainDriver::ObjectPin(OCIEnv* env, OCIError* err, OCIRef* object_ref, OCIComplexObject* corhdl, OCIPinOpt pin_option, OCIDuration pin_duration, OCILockOpt lock_option, void*& object) {
  return TMX_OCI(OCIObjectPin)(env, err, object_ref, corhdl, pin_option, pin_duration, lock_option, &object);
}

sword TZOracle9iPlainDriver::ObjectUnpin(OCIEnv* env, OCIError* err, void* object) {
  return TMX_OCI(OCIObjectUnpin)(env, err, object);
}

sword TZOracle9iPlainDriver::ObjectFree(OCIEnv* env, OCIError* err, void* instance, ub2 flags) {
  return TMX_OCI(OCIObjectFree)(env, err, instance, flags);
}

// type_ref is passed by value, so the caller must supply an existing reference for the library to
// fill. TypeByRef can then turn it into a type descriptor.
sword TZOracle9iPlainDriver::ObjectGetTypeRef(OCIEnv* env, OCIError* err, void* instance, OCIRef* type_ref) {
  return TMX_OCI(OCIObjectGetTypeRef)(env, err, instance, type_ref);
}

sword TZOracle9iPlainDriver::DescribeAny(OCISvcCtx* svchp, OCIError* errhp, void* objptr, ub4 objnm_len, ub1 objptr_typ, ub1 info_level, ub1 objtyp, OCIDescribe* dschp) {
  return TMX_OCI(OCIDescribeAny)(svchp, errhp, objptr, objnm_len, objptr_typ, info_level, objtyp, dschp);
}

}  // namespace tmx
