// The binding of the Oracle Call Interface: its entry points bound by name
// after loading, one operation per entry point with the interface's own
// parameters, and the table of Oracle character sets with their code pages.
// Everything above reaches the client library only through
// IZOraclePlainDriver.
#pragma once

#include "drivers/oracle/ZPlainOracleConstants.h"
#include "src/dbc/ZPlainDriver.h"

namespace tmx {

// The 56 entry points, in binding order.
#define TMX_OCI_ENTRY_POINTS(X)                                                                             \
  X(OCIInitialize) X(OCIEnvNlsCreate) X(OCIServerAttach) X(OCIServerDetach) X(OCIServerRelease)             \
  X(OCIServerVersion) X(OCISessionBegin) X(OCISessionEnd) X(OCITransStart) X(OCITransCommit)                \
  X(OCITransRollback) X(OCIPing) X(OCIPasswordChange) X(OCIClientVersion) X(OCIHandleAlloc)                 \
  X(OCIHandleFree) X(OCIErrorGet) X(OCIAttrSet) X(OCIAttrGet) X(OCINlsNumericInfoGet) X(OCIStmtPrepare)    \
  X(OCIStmtPrepare2) X(OCIStmtRelease) X(OCIStmtExecute) X(OCIParamGet) X(OCIStmtFetch) X(OCIStmtFetch2)   \
  X(OCIDefineByPos) X(OCIBindByPos) X(OCIBindObject) X(OCIDefineObject) X(OCIResultSetToStmt)              \
  X(OCIDescriptorAlloc) X(OCIDescriptorFree) X(OCILobOpen) X(OCILobRead) X(OCILobTrim) X(OCILobWrite)      \
  X(OCILobCreateTemporary) X(OCILobIsTemporary) X(OCILobFreeTemporary) X(OCILobCharSetForm)                \
  X(OCILobCharSetId) X(OCILobClose) X(OCIIntervalGetYearMonth) X(OCIIntervalGetDaySecond)                  \
  X(OCIDateTimeConstruct) X(OCIDateTimeGetDate) X(OCIDateTimeGetTime) X(OCITypeByRef) X(OCIObjectNew)      \
  X(OCIObjectPin) X(OCIObjectUnpin) X(OCIObjectFree) X(OCIObjectGetTypeRef) X(OCIDescribeAny)

// One slot per entry point, typed with the interface's C signature; empty
// when the library lacks the name.
struct TZOracleApi {
  // The null defaults let LoadApi reset the table by assigning a fresh TZOracleApi. Member names
  // must match the entry point list letter for letter, since the list is used both to pick the
  // member and to form the name looked up. The signatures have to follow the C interface by hand:
  // lookup is by name alone, so a wrong parameter type here would go unnoticed until the call.
  sword (*OCIInitialize)(ub4, void*, void*, void*, void*) = nullptr;
  sword (*OCIEnvNlsCreate)(OCIEnv**, ub4, void*, OCIMallocFunc, OCIReallocFunc, OCIFreeFunc, std::size_t, void**,
                           ub2, ub2) = nullptr;
  sword (*OCIServerAttach)(OCIServer*, OCIError*, const OraText*, sb4, ub4) = nullptr;
  sword (*OCIServerDetach)(OCIServer*, OCIError*, ub4) = nullptr;
  // The driver's ServerRelease checks this slot for null itself, so a library without the function
  // can still be used.
  sword (*OCIServerRelease)(void*, OCIError*, OraText*, ub4, ub1, ub4*) = nullptr;
  sword (*OCIServerVersion)(void*, OCIError*, OraText*, ub4, ub1) = nullptr;
  sword (*OCISessionBegin)(OCISvcCtx*, OCIError*, OCISession*, ub4, ub4) = nullptr;
  sword (*OCISessionEnd)(OCISvcCtx*, OCIError*, OCISession*, ub4) = nullptr;
  sword (*OCITransStart)(OCISvcCtx*, OCIError*, uword, ub4) = nullptr;
  sword (*OCITransCommit)(OCISvcCtx*, OCIError*, ub4) = nullptr;
  sword (*OCITransRollback)(OCISvcCtx*, OCIError*, ub4) = nullptr;
  sword (*OCIPing)(OCISvcCtx*, OCIError*, ub4) = nullptr;
  sword (*OCIPasswordChange)(OCISvcCtx*, OCIError*, const OraText*, ub4, const OraText*, ub4, const OraText*, ub4,
                             ub4) = nullptr;
  // Returns nothing, in contrast to the other slots, which return a sword status.
  void (*OCIClientVersion)(sword*, sword*, sword*, sword*, sword*) = nullptr;
  sword (*OCIHandleAlloc)(const void*, void**, ub4, std::size_t, void**) = nullptr;
  sword (*OCIHandleFree)(void*, ub4) = nullptr;
  sword (*OCIErrorGet)(void*, ub4, OraText*, sb4*, OraText*, ub4, ub4) = nullptr;
  sword (*OCIAttrSet)(void*, ub4, void*, ub4, ub4, OCIError*) = nullptr;
  sword (*OCIAttrGet)(const void*, ub4, void*, ub4*, ub4, OCIError*) = nullptr;
  sword (*OCINlsNumericInfoGet)(void*, OCIError*, sb4*, ub2) = nullptr;
  sword (*OCIStmtPrepare)(OCIStmt*, OCIError*, const OraText*, ub4, ub4, ub4) = nullptr;
  sword (*OCIStmtPrepare2)(OCISvcCtx*, OCIStmt**, OCIError*, const OraText*, ub4, const OraText*, ub4, ub4,
                           ub4) = nullptr;
  sword (*OCIStmtRelease)(OCIStmt*, OCIError*, const OraText*, ub4, ub4) = nullptr;
  sword (*OCIStmtExecute)(OCISvcCtx*, OCIStmt*, OCIError*, ub4, ub4, const OCISnapshot*, OCISnapshot*,
                          ub4) = nullptr;
  // The result is an untyped void**, because the kind of descriptor depends on the handle type
  // passed as the second argument.
  sword (*OCIParamGet)(const void*, ub4, OCIError*, void**, ub4) = nullptr;
  sword (*OCIStmtFetch)(OCIStmt*, OCIError*, ub4, ub2, ub4) = nullptr;
  sword (*OCIStmtFetch2)(OCIStmt*, OCIError*, ub4, ub2, sb4, ub4) = nullptr;
  sword (*OCIDefineByPos)(OCIStmt*, OCIDefine**, OCIError*, ub4, void*, sb4, ub2, void*, ub2*, ub2*,
                          ub4) = nullptr;
  sword (*OCIBindByPos)(OCIStmt*, OCIBind**, OCIError*, ub4, void*, sb4, ub2, void*, ub2*, ub2*, ub4, ub4*,
                        ub4) = nullptr;
  // The object variants of bind and define differ only in their first parameter, so that handle
  // type is what keeps the two apart.
  sword (*OCIBindObject)(OCIBind*, OCIError*, const OCIType*, void**, ub4*, void**, ub4*) = nullptr;
  sword (*OCIDefineObject)(OCIDefine*, OCIError*, const OCIType*, void**, ub4*, void**, ub4*) = nullptr;
  sword (*OCIResultSetToStmt)(OCIResult*, OCIError*) = nullptr;
  sword (*OCIDescriptorAlloc)(const void*, void**, ub4, std::size_t, void**) = nullptr;
  sword (*OCIDescriptorFree)(void*, ub4) = nullptr;
  sword (*OCILobOpen)(OCISvcCtx*, OCIError*, OCILobLocator*, ub1) = nullptr;
  sword (*OCILobRead)(OCISvcCtx*, OCIError*, OCILobLocator*, ub4*, ub4, void*, ub4, void*, OCICallbackLobRead, ub2,
                      ub1) = nullptr;
  sword (*OCILobTrim)(OCISvcCtx*, OCIError*, OCILobLocator*, ub4) = nullptr;
  sword (*OCILobWrite)(OCISvcCtx*, OCIError*, OCILobLocator*, ub4*, ub4, void*, ub4, ub1, void*,
                       OCICallbackLobWrite, ub2, ub1) = nullptr;
  sword (*OCILobCreateTemporary)(OCISvcCtx*, OCIError*, OCILobLocator*, ub2, ub1, ub1, boolean,
                                 OCIDuration) = nullptr;
  // Writes a boolean through the pointer, so the variable behind it must have exactly that type.
  sword (*OCILobIsTemporary)(OCIEnv*, OCIError*, OCILobLocator*, boolean*) = nullptr;
  sword (*OCILobFreeTemporary)(OCISvcCtx*, OCIError*, OCILobLocator*) = nullptr;
  sword (*OCILobCharSetForm)(OCIEnv*, OCIError*, const OCILobLocator*, ub1*) = nullptr;
  sword (*OCILobCharSetId)(OCIEnv*, OCIError*, const OCILobLocator*, ub2*) = nullptr;
  sword (*OCILobClose)(OCISvcCtx*, OCIError*, OCILobLocator*) = nullptr;
  sword (*OCIIntervalGetYearMonth)(void*, OCIError*, sb4*, sb4*, const OCIInterval*) = nullptr;
  sword (*OCIIntervalGetDaySecond)(void*, OCIError*, sb4*, sb4*, sb4*, sb4*, sb4*, const OCIInterval*) = nullptr;
  sword (*OCIDateTimeConstruct)(void*, OCIError*, OCIDateTime*, sb2, ub1, ub1, ub1, ub1, ub1, ub4, OraText*,
                                std::size_t) = nullptr;
  sword (*OCIDateTimeGetDate)(void*, OCIError*, const OCIDateTime*, sb2*, ub1*, ub1*) = nullptr;
  sword (*OCIDateTimeGetTime)(void*, OCIError*, OCIDateTime*, ub1*, ub1*, ub1*, ub4*) = nullptr;
  sword (*OCITypeByRef)(OCIEnv*, OCIError*, const OCIRef*, OCIDuration, OCITypeGetOpt, OCIType**) = nullptr;
  // The boolean before the last parameter receives 1 or 0 from the driver's bool argument.
  sword (*OCIObjectNew)(OCIEnv*, OCIError*, const OCISvcCtx*, OCITypeCode, OCIType*, void*, OCIDuration, boolean,
                        void**) = nullptr;
  sword (*OCIObjectPin)(OCIEnv*, OCIError*, OCIRef*, OCIComplexObject*, OCIPinOpt, OCIDuration, OCILockOpt,
                        void**) = nullptr;
  sword (*OCIObjectUnpin)(OCIEnv*, OCIError*, void*) = nullptr;
  sword (*OCIObjectFree)(OCIEnv*, OCIError*, void*, ub2) = nullptr;
  sword (*OCIObjectGetTypeRef)(OCIEnv*, OCIError*, void*, OCIRef*) = nullptr;
  sword (*OCIDescribeAny)(OCISvcCtx*, OCIError*, void*, ub4, ub1, ub1, ub1, OCIDescribe*) = nullptr;
};

// Inherits IZPlainDriver virtually, so that a class combining this interface with an
// implementation that also inherits it virtually holds one shared base and not two.
class IZOraclePlainDriver : public virtual IZPlainDriver {
 public:
  // Identifies this interface and must differ from the identifier of any other.
  static constexpr TGUID IID = MakeGuid("22404660-C95F-4346-A3DB-7C6DFE15F115");

  // First step of a connection, as the other handles are allocated under the environment it
  // delivers. charset and ncharset are Oracle ids such as 873 for AL32UTF8, not code page numbers.
  virtual sword EnvNlsCreate(OCIEnv*& envhpp, ub4 mode, void* ctxp, OCIMallocFunc malocfp, OCIReallocFunc ralocfp,
                             OCIFreeFunc mfreefp, std::size_t xtramemsz, void** usrmempp, ub2 charset,
                             ub2 ncharset) = 0;
  // The length counts the bytes of dblink, which need not end in a zero. Here and in the calls
  // below, errhp collects the details of a failure, to be read with ErrorGet.
  virtual sword ServerAttach(OCIServer* srvhp, OCIError* errhp, const OraText* dblink, sb4 dblink_len,
                             ub4 mode) = 0;
  // Counterpart of ServerAttach; end the session with SessionEnd first, while the server can still
  // be reached.
  virtual sword ServerDetach(OCIServer* srvhp, OCIError* errhp, ub4 mode) = 0;
  // Gives the version both as text in bufp and as a number through version. It returns OCI_ERROR
  // when the library has no such entry point, so callers need ServerVersion as a fallback.
  virtual sword ServerRelease(void* hndlp, OCIError* errhp, OraText* bufp, ub4 bufsz, ub1 hndltype,
                              ub4* version) = 0;
  virtual sword ServerVersion(void* hndlp, OCIError* errhp, OraText* bufp, ub4 bufsz, ub1 hndltype) = 0;
  // Needs a service context whose server handle has already been attached and set with AttrSet;
  // credt selects how the user is authenticated.
  virtual sword SessionBegin(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 credt, ub4 mode) = 0;
  virtual sword SessionEnd(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 mode) = 0;
  virtual sword TransStart(OCISvcCtx* svchp, OCIError* errhp, uword timeout, ub4 flags) = 0;
  // Ends the current transaction of the service context; TransCommit takes the same arguments.
  virtual sword TransRollback(OCISvcCtx* svchp, OCIError* errhp, ub4 flags) = 0;
  virtual sword TransCommit(OCISvcCtx* svchp, OCIError* errhp, ub4 flags) = 0;
  virtual sword Ping(OCISvcCtx* svchp, OCIError* errhp, ub4 mode) = 0;
  // Old password first, then the new one, each followed by its length in bytes. Both pairs have
  // the same types, so a swap is not caught at compile time.
  virtual sword PasswordChange(OCISvcCtx* svchp, OCIError* errhp, const OraText* user_name, ub4 usernm_len,
                               const OraText* opasswd, ub4 opasswd_len, const OraText* npasswd, ub4 npasswd_len,
                               ub4 mode) = 0;
  // Describes the client library, not the server, and needs no handle or connection.
  virtual void ClientVersion(sword& major_version, sword& minor_version, sword& update_num, sword& patch_num,
                             sword& port_update_num) = 0;
  // atype selects the kind of handle, and the same value has to be given to HandleFree. xtramem_sz
  // and usrmempp request additional user memory along with it; 0 and null leave that out.
  virtual sword HandleAlloc(const void* parenth, void*& hndlpp, ub4 atype, std::size_t xtramem_sz,
                            void** usrmempp) = 0;
  virtual sword HandleFree(void* hndlp, ub4 atype) = 0;
  // Reads one diagnostic record at a time. recordno starts at 1 and is raised until the status
  // reports no more data. hndlp is untyped because it may be an error or an environment handle, as
  // told by atype.
  virtual sword ErrorGet(void* hndlp, ub4 recordno, OraText* sqlstate, sb4& errcodep, OraText* bufp, ub4 bufsiz,
                         ub4 atype) = 0;
  // attributep points to the value for scalar attributes, but is the handle itself when the
  // attribute is a handle. size matters for strings, whose length cannot be derived from attrtype.
  virtual sword AttrSet(void* trgthndlp, ub4 trghndltyp, void* attributep, ub4 size, ub4 attrtype,
                        OCIError* errhp) = 0;
  // attributep must point to a variable of exactly the type attrtype implies, since the library
  // writes through it unchecked. sizep receives a length for string attributes and may be null for
  // the others.
  virtual sword AttrGet(const void* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep, ub4 attrtype,
                        OCIError* errhp) = 0;
  virtual sword NlsNumericInfoGet(void* envhp, OCIError* errhp, sb4* val, ub2 item) = 0;
  // Works on a statement handle the caller obtained from HandleAlloc, which is later returned with
  // HandleFree. The text is not sent to the server here, so many SQL errors show up only in
  // StmtExecute.
  virtual sword StmtPrepare(OCIStmt* stmtp, OCIError* errhp, const OraText* stmt, ub4 stmt_len, ub4 language,
                            ub4 mode) = 0;
  // Delivers the statement handle itself and can take it from the statement cache, where key
  // serves as an optional tag. Such a handle goes back through StmtRelease and must not be given
  // to HandleFree.
  virtual sword StmtPrepare2(OCISvcCtx* svchp, OCIStmt*& stmtp, OCIError* errhp, const OraText* stmt,
                             ub4 stmt_len, const OraText* key, ub4 key_len, ub4 language, ub4 mode) = 0;
  // Pairs with StmtPrepare2 only; key can tag the statement for a later search in the cache.
  virtual sword StmtRelease(OCIStmt* stmtp, OCIError* errhp, const OraText* key, ub4 key_len, ub4 mode) = 0;
  // For statements other than queries, the count of executions is iters minus rowoff: with iters
  // 10 and rowoff 4, bind array elements 4 to 9 are used, six in all. For a query, iters 0
  // executes without fetching, so columns can be described and defined afterwards.
  virtual sword StmtExecute(OCISvcCtx* svchp, OCIStmt* stmtp, OCIError* errhp, ub4 iters, ub4 rowoff,
                            const OCISnapshot* snap_in, OCISnapshot* snap_out, ub4 mode) = 0;
  // Positions count from 1. The descriptor delivered in parmdpp is read with AttrGet and belongs
  // to the caller, who returns it with DescriptorFree.
  virtual sword ParamGet(const void* hndlp, ub4 htype, OCIError* errhp, void*& parmdpp, ub4 pos) = 0;
  // Fills the buffers registered with DefineByPos. The end of the rows is reported as a no-data
  // status, which is not a failure, and with nrows above 1 that final call may still have
  // delivered some rows.
  virtual sword StmtFetch(OCIStmt* stmtp, OCIError* errhp, ub4 nrows, ub2 orientation, ub4 mode) = 0;
  // Adds fetchOffset, which counts only for absolute and relative orientation and may be negative
  // when moving backwards.
  virtual sword StmtFetch2(OCIStmt* stmtp, OCIError* errhp, ub4 nrows, ub2 orientation, sb4 fetchOffset,
                           ub4 mode) = 0;
  // Registers the output buffers of one column, counted from 1. The library keeps the addresses,
  // so the memory has to stay in place until the last fetch. A define handle delivered in defnpp
  // belongs to the statement and goes with it.
  virtual sword DefineByPos(OCIStmt* stmtp, OCIDefine*& defnpp, OCIError* errhp, ub4 position, void* valuep,
                            sb4 value_sz, ub2 dty, void* indp, ub2* rlenp, ub2* rcodep, ub4 mode) = 0;
  // Registers the memory of one placeholder, counted from 1. Values are read at StmtExecute and
  // not here, so the buffers must still be valid then. maxarr_len and curelep serve PL/SQL arrays;
  // otherwise they are 0 and null.
  virtual sword BindByPos(OCIStmt* stmtp, OCIBind*& bindpp, OCIError* errhp, ub4 position, void* valuep,
                          sb4 value_sz, ub2 dty, void* indp, ub2* alenp, ub2* rcodep, ub4 maxarr_len, ub4* curelep,
                          ub4 mode) = 0;
  // Completes a bind of a named object type, so BindByPos has to run first to produce bindp. type
  // is the descriptor that TypeByRef can deliver.
  virtual sword BindObject(OCIBind* bindp, OCIError* errhp, const OCIType* type, void** pgvpp, ub4* pvszsp,
                           void** indpp, ub4* indszp) = 0;
  // No new pointer is returned: after success the caller goes on using rsetdp as a statement
  // handle for defining and fetching.
  virtual sword ResultSetToStmt(OCIResult* rsetdp, OCIError* errhp) = 0;
  // Second step after DefineByPos for object columns, in the same way as BindObject follows
  // BindByPos.
  virtual sword DefineObject(OCIDefine* defnpp, OCIError* errhp, const OCIType* type, void** pgvpp, ub4* pvszsp,
                             void** indpp, ub4* indszp) = 0;
  // Allocates descriptors such as LOB locators and date-times, not handles. What comes from here
  // goes back through DescriptorFree with the same htype; HandleFree does not accept it.
  virtual sword DescriptorAlloc(const void* parenth, void*& descpp, ub4 htype, std::size_t xtramem_sz,
                                void** usrmempp) = 0;
  virtual sword DescriptorFree(void* descp, ub4 htype) = 0;
  // An opened LOB has to be closed again with LobClose.
  virtual sword LobOpen(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub1 mode) = 0;
  // offset counts from 1, and bufl is the buffer size in bytes. amtp counts characters for
  // character LOBs and bytes for binary ones, so with multibyte text it can be smaller than the
  // bytes placed in bufp. Reset it before each new read, as the call overwrites it.
  virtual sword LobRead(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4& amtp, ub4 offset, void* bufp,
                        ub4 bufl, void* ctxp, OCICallbackLobRead cbfp, ub2 csid, ub1 csfrm) = 0;
  // Only shortens the value; newlen may not exceed the present length.
  virtual sword LobTrim(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4 newlen) = 0;
  // amtp and offset follow the units of LobRead. piece tells whether bufp holds the whole value or
  // its first, a middle or the last part; a value started in parts has to be finished with the
  // last one.
  virtual sword LobWrite(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4& amtp, ub4 offset, void* bufp,
                         ub4 bufl, ub1 piece, void* ctxp, OCICallbackLobWrite cbfp, ub2 csid, ub1 csfrm) = 0;
  // Needs a locator already allocated with DescriptorAlloc. The temporary value lives until
  // LobFreeTemporary or the end of duration; freeing the locator alone is not a substitute.
  virtual sword LobCreateTemporary(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub2 csid, ub1 csfrm,
                                   ub1 lobtype, bool cache, OCIDuration duration) = 0;
  virtual sword LobIsTemporary(OCIEnv* envhp, OCIError* errhp, OCILobLocator* locp, boolean& is_temporary) = 0;
  virtual sword LobFreeTemporary(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp) = 0;
  // Delivers the form to pass as csfrm to LobRead and LobWrite, which tells database text from
  // national character text.
  virtual sword LobCharSetForm(OCIEnv* envhp, OCIError* errhp, const OCILobLocator* locp, ub1& csfrm) = 0;
  // The result is an Oracle id in the numbering of the driver's character set table, for example
  // 871 for UTF8.
  virtual sword LobCharSetId(OCIEnv* envhp, OCIError* errhp, const OCILobLocator* locp, ub2& csid) = 0;
  virtual sword LobClose(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp) = 0;
  // The fields are signed, because an interval can be negative.
  virtual sword IntervalGetYearMonth(void* hndl, OCIError* err, sb4& yr, sb4& mnth, const OCIInterval* result) = 0;
  virtual sword IntervalGetDaySecond(void* hndl, OCIError* err, sb4& dy, sb4& hr, sb4& mm, sb4& ss, sb4& fsec,
                                     const OCIInterval* result) = 0;
  // year is signed to allow years before the common era, and fsec counts nanoseconds: half a
  // second is 500000000. timezone_length is the byte length of timezone.
  virtual sword DateTimeConstruct(void* hndl, OCIError* err, OCIDateTime* datetime, sb2 year, ub1 month, ub1 day,
                                  ub1 hour, ub1 min, ub1 sec, ub4 fsec, OraText* timezone,
                                  std::size_t timezone_length) = 0;
  virtual sword DateTimeGetDate(void* hndl, OCIError* err, const OCIDateTime* date, sb2& year, ub1& month,
                                ub1& day) = 0;
  // Delivers the time half only; DateTimeGetDate supplies year, month and day of the same
  // descriptor.
  virtual sword DateTimeGetTime(void* hndl, OCIError* err, OCIDateTime* datetime, ub1& hour, ub1& minute,
                                ub1& sec, ub4& fsec) = 0;
  // Turns a type reference, such as one filled by ObjectGetTypeRef, into the descriptor that
  // BindObject, DefineObject and ObjectNew take. pin_duration limits how long tdo stays valid.
  virtual sword TypeByRef(OCIEnv* env, OCIError* err, const OCIRef* type_ref, OCIDuration pin_duration,
                          OCITypeGetOpt get_option, OCIType*& tdo) = 0;
  // value chooses between a plain value and a referenceable object. The instance is returned
  // through ObjectFree.
  virtual sword ObjectNew(OCIEnv* env, OCIError* err, const OCISvcCtx* svc, OCITypeCode typecode, OCIType* tdo,
                          void* table, OCIDuration duration, bool value, void*& instance) = 0;
  // Brings the object behind a reference into the client's object cache and holds it there. Each
  // successful pin needs its own ObjectUnpin, and the pointer in object should not be used after
  // that.
  virtual sword ObjectPin(OCIEnv* env, OCIError* err, OCIRef* object_ref, OCIComplexObject* corhdl,
                          OCIPinOpt pin_option, OCIDuration pin_duration, OCILockOpt lock_option,
                          void*& object) = 0;
  virtual sword ObjectUnpin(OCIEnv* env, OCIError* err, void* object) = 0;
  virtual sword ObjectFree(OCIEnv* env, OCIError* err, void* instance, ub2 flags) = 0;
  virtual sword ObjectGetTypeRef(OCIEnv* env, OCIError* err, void* instance, OCIRef* type_ref) = 0;
  // objptr_typ says what objptr is: a name, whose byte length is objnm_len, a reference or a type
  // descriptor. The result lands in dschp, a handle allocated beforehand with HandleAlloc and then
  // read through AttrGet and ParamGet.
  virtual sword DescribeAny(OCISvcCtx* svchp, OCIError* errhp, void* objptr, ub4 objnm_len, ub1 objptr_typ,
                            ub1 info_level, ub1 objtyp, OCIDescribe* dschp) = 0;
};

// Takes loading and code page handling from the abstract driver and adds the Oracle operations.
// The virtual base lets both sides meet in one IZPlainDriver where the abstract driver inherits it
// virtually too.
class TZOracle9iPlainDriver : public TZAbstractPlainDriver, public virtual IZOraclePlainDriver {
 public:
  // Prepares the loader and the character sets but binds nothing; the operations need Initialize
  // first.
  TZOracle9iPlainDriver();

  // A fixed text that does not depend on the loaded library, so it can be read before Initialize.
  UnicodeString GetProtocol() override { return u"oracle-9i"; }
  UnicodeString GetDescription() override { return u"Native Plain Driver for Oracle 9i"; }
  Ref<IZPlainDriver> Clone() override;
  // The default argument is chosen by the static type of the caller's pointer, so a call through a
  // base type uses the default declared there.
  void Initialize(const UnicodeString& Location = UnicodeString()) override;

  sword EnvNlsCreate(OCIEnv*& envhpp, ub4 mode, void* ctxp, OCIMallocFunc malocfp, OCIReallocFunc ralocfp,
                     OCIFreeFunc mfreefp, std::size_t xtramemsz, void** usrmempp, ub2 charset,
                     ub2 ncharset) override;
  sword ServerAttach(OCIServer* srvhp, OCIError* errhp, const OraText* dblink, sb4 dblink_len, ub4 mode) override;
  sword ServerDetach(OCIServer* srvhp, OCIError* errhp, ub4 mode) override;
  sword ServerRelease(void* hndlp, OCIError* errhp, OraText* bufp, ub4 bufsz, ub1 hndltype,
                      ub4* version) override;
  sword ServerVersion(void* hndlp, OCIError* errhp, OraText* bufp, ub4 bufsz, ub1 hndltype) override;
  sword SessionBegin(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 credt, ub4 mode) override;
  sword SessionEnd(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 mode) override;
  sword TransStart(OCISvcCtx* svchp, OCIError* errhp, uword timeout, ub4 flags) override;
  sword TransRollback(OCISvcCtx* svchp, OCIError* errhp, ub4 flags) override;
  sword TransCommit(OCISvcCtx* svchp, OCIError* errhp, ub4 flags) override;
  sword Ping(OCISvcCtx* svchp, OCIError* errhp, ub4 mode) override;
  sword PasswordChange(OCISvcCtx* svchp, OCIError* errhp, const OraText* user_name, ub4 usernm_len,
                       const OraText* opasswd, ub4 opasswd_len, const OraText* npasswd, ub4 npasswd_len,
                       ub4 mode) override;
  void ClientVersion(sword& major_version, sword& minor_version, sword& update_num, sword& patch_num,
                     sword& port_update_num) override;
  sword HandleAlloc(const void* parenth, void*& hndlpp, ub4 atype, std::size_t xtramem_sz,
                    void** usrmempp) override;
  sword HandleFree(void* hndlp, ub4 atype) override;
  sword ErrorGet(void* hndlp, ub4 recordno, OraText* sqlstate, sb4& errcodep, OraText* bufp, ub4 bufsiz,
                 ub4 atype) override;
  sword AttrSet(void* trgthndlp, ub4 trghndltyp, void* attributep, ub4 size, ub4 attrtype,
                OCIError* errhp) override;
  sword AttrGet(const void* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep, ub4 attrtype,
                OCIError* errhp) override;
  sword NlsNumericInfoGet(void* envhp, OCIError* errhp, sb4* val, ub2 item) override;
  sword StmtPrepare(OCIStmt* stmtp, OCIError* errhp, const OraText* stmt, ub4 stmt_len, ub4 language,
                    ub4 mode) override;
  sword StmtPrepare2(OCISvcCtx* svchp, OCIStmt*& stmtp, OCIError* errhp, const OraText* stmt, ub4 stmt_len,
                     const OraText* key, ub4 key_len, ub4 language, ub4 mode) override;
  sword StmtRelease(OCIStmt* stmtp, OCIError* errhp, const OraText* key, ub4 key_len, ub4 mode) override;
  sword StmtExecute(OCISvcCtx* svchp, OCIStmt* stmtp, OCIError* errhp, ub4 iters, ub4 rowoff,
                    const OCISnapshot* snap_in, OCISnapshot* snap_out, ub4 mode) override;
  sword ParamGet(const void* hndlp, ub4 htype, OCIError* errhp, void*& parmdpp, ub4 pos) override;
  sword StmtFetch(OCIStmt* stmtp, OCIError* errhp, ub4 nrows, ub2 orientation, ub4 mode) override;
  sword StmtFetch2(OCIStmt* stmtp, OCIError* errhp, ub4 nrows, ub2 orientation, sb4 fetchOffset,
                   ub4 mode) override;
  sword DefineByPos(OCIStmt* stmtp, OCIDefine*& defnpp, OCIError* errhp, ub4 position, void* valuep, sb4 value_sz,
                    ub2 dty, void* indp, ub2* rlenp, ub2* rcodep, ub4 mode) override;
  sword BindByPos(OCIStmt* stmtp, OCIBind*& bindpp, OCIError* errhp, ub4 position, void* valuep, sb4 value_sz,
                  ub2 dty, void* indp, ub2* alenp, ub2* rcodep, ub4 maxarr_len, ub4* curelep, ub4 mode) override;
  sword BindObject(OCIBind* bindp, OCIError* errhp, const OCIType* type, void** pgvpp, ub4* pvszsp, void** indpp,
                   ub4* indszp) override;
  sword ResultSetToStmt(OCIResult* rsetdp, OCIError* errhp) override;
  sword DefineObject(OCIDefine* defnpp, OCIError* errhp, const OCIType* type, void** pgvpp, ub4* pvszsp,
                     void** indpp, ub4* indszp) override;
  sword DescriptorAlloc(const void* parenth, void*& descpp, ub4 htype, std::size_t xtramem_sz,
                        void** usrmempp) override;
  sword DescriptorFree(void* descp, ub4 htype) override;
  sword LobOpen(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub1 mode) override;
  sword LobRead(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4& amtp, ub4 offset, void* bufp, ub4 bufl,
                void* ctxp, OCICallbackLobRead cbfp, ub2 csid, ub1 csfrm) override;
  sword LobTrim(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4 newlen) override;
  sword LobWrite(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4& amtp, ub4 offset, void* bufp,
                 ub4 bufl, ub1 piece, void* ctxp, OCICallbackLobWrite cbfp, ub2 csid, ub1 csfrm) override;
  sword LobCreateTemporary(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub2 csid, ub1 csfrm,
                           ub1 lobtype, bool cache, OCIDuration duration) override;
  sword LobIsTemporary(OCIEnv* envhp, OCIError* errhp, OCILobLocator* locp, boolean& is_temporary) override;
  sword LobFreeTemporary(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp) override;
  sword LobCharSetForm(OCIEnv* envhp, OCIError* errhp, const OCILobLocator* locp, ub1& csfrm) override;
  sword LobCharSetId(OCIEnv* envhp, OCIError* errhp, const OCILobLocator* locp, ub2& csid) override;
  sword LobClose(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp) override;
  sword IntervalGetYearMonth(void* hndl, OCIError* err, sb4& yr, sb4& mnth, const OCIInterval* result) override;
  sword IntervalGetDaySecond(void* hndl, OCIError* err, sb4& dy, sb4& hr, sb4& mm, sb4& ss, sb4& fsec,
                             const OCIInterval* result) override;
  sword DateTimeConstruct(void* hndl, OCIError* err, OCIDateTime* datetime, sb2 year, ub1 month, ub1 day, ub1 hour,
                          ub1 min, ub1 sec, ub4 fsec, OraText* timezone, std::size_t timezone_length) override;
  sword DateTimeGetDate(void* hndl, OCIError* err, const OCIDateTime* date, sb2& year, ub1& month,
                        ub1& day) override;
  sword DateTimeGetTime(void* hndl, OCIError* err, OCIDateTime* datetime, ub1& hour, ub1& minute, ub1& sec,
                        ub4& fsec) override;
  sword TypeByRef(OCIEnv* env, OCIError* err, const OCIRef* type_ref, OCIDuration pin_duration,
                  OCITypeGetOpt get_option, OCIType*& tdo) override;
  sword ObjectNew(OCIEnv* env, OCIError* err, const OCISvcCtx* svc, OCITypeCode typecode, OCIType* tdo,
                  void* table, OCIDuration duration, bool value, void*& instance) override;
  sword ObjectPin(OCIEnv* env, OCIError* err, OCIRef* object_ref, OCIComplexObject* corhdl, OCIPinOpt pin_option,
                  OCIDuration pin_duration, OCILockOpt lock_option, void*& object) override;
  sword ObjectUnpin(OCIEnv* env, OCIError* err, void* object) override;
  sword ObjectFree(OCIEnv* env, OCIError* err, void* instance, ub2 flags) override;
  sword ObjectGetTypeRef(OCIEnv* env, OCIError* err, void* instance, OCIRef* type_ref) override;
  sword DescribeAny(OCISvcCtx* svchp, OCIError* errhp, void* objptr, ub4 objnm_len, ub1 objptr_typ,
                    ub1 info_level, ub1 objtyp, OCIDescribe* dschp) override;

  // Gives read access to the raw slots without the NeedEntryPoint step, so callers must test a
  // slot for null before calling it. The reference shows later rebinding by LoadApi and is valid
  // only as long as the driver lives.
  const TZOracleApi& Api() const { return FApi; }

 protected:
  // Replaces the whole table, so it must not run while another thread is calling through the
  // slots.
  void LoadApi() override;
  // Runs from the constructor, before any library is loaded, and so must not call an entry point.
  void LoadCodePages() override;
  // Has to name a set that LoadCodePages registers; AL32UTF8 is there under id 873.
  UnicodeString GetUnicodeCodePageName() override { return u"AL32UTF8"; }

 private:
  // Belongs to this driver object alone: null in all slots until LoadApi has run, and not carried
  // over by Clone.
  TZOracleApi FApi;
};

}  // namespace tmx
