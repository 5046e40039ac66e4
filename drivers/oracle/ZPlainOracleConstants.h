// The C types, handle kinds, attribute numbers and status codes of the
// Oracle Call Interface that the driver uses, declared by this system from
// the interface's published values (no vendor header is used). Every handle
// and descriptor is opaque to the driver.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

using ub1 = std::uint8_t;
using sb1 = std::int8_t;
using ub2 = std::uint16_t;
using sb2 = std::int16_t;
using ub4 = std::uint32_t;
using sb4 = std::int32_t;
using sword = std::int32_t;
using uword = std::uint32_t;
using boolean = int;
using OraText = unsigned char;

// These types stay incomplete: the compiler keeps their pointers apart, but code can neither
// dereference them nor take their size, so allocating them is left to the client library.
struct OCIEnv;
struct OCIError;
struct OCIServer;
struct OCISvcCtx;
struct OCISession;
struct OCITrans;
struct OCIStmt;
struct OCIDescribe;
struct OCIDefine;
struct OCIBind;
struct OCISnapshot;
struct OCILobLocator;
struct OCIDateTime;
struct OCIInterval;
struct OCIType;
struct OCIRef;
struct OCIComplexObject;
struct OCIResult;

using OCIDuration = ub2;
using OCITypeCode = ub2;
using OCITypeGetOpt = int;
using OCIPinOpt = int;
using OCILockOpt = int;

using OCIMallocFunc = void* (*)(void* ctx, std::size_t size);
using OCIReallocFunc = void* (*)(void* ctx, void* mem, std::size_t size);
using OCIFreeFunc = void (*)(void* ctx, void* mem);
using OCICallbackLobRead = sb4 (*)(void* ctx, const void* bufp, ub4 len, ub1 piece);
using OCICallbackLobWrite = sb4 (*)(void* ctx, void* bufp, ub4* lenp, ub1* piece);

}  // extern "C"

namespace tmx::oci {

// Status codes.
constexpr sword OCI_SUCCESS = 0;
// The call has taken effect and a diagnostic waits on the error handle, so treating every nonzero
// status as a failure would reject completed work.
constexpr sword OCI_SUCCESS_WITH_INFO = 1;
constexpr sword OCI_NEED_DATA = 99;
// Ends a fetch, but the last rows may arrive together with it: with 10 rows per fetch and 25 in
// the result, the third fetch returns this status and 5 rows.
constexpr sword OCI_NO_DATA = 100;
constexpr sword OCI_ERROR = -1;
constexpr sword OCI_INVALID_HANDLE = -2;
// In nonblocking mode the call is unfinished and has to be repeated with the same arguments until
// another status arrives.
constexpr sword OCI_STILL_EXECUTING = -3123;
constexpr sword OCI_CONTINUE = -24200;

// Modes.
constexpr ub4 OCI_DEFAULT = 0;
// Environment modes are bits that combine, so threaded plus object mode is 1 | 2 = 3. Other calls
// reuse the same numbers for their own arguments, as OCI_CRED_RDBMS and OCI_NTV_SYNTAX do.
constexpr ub4 OCI_THREADED = 1;
constexpr ub4 OCI_OBJECT = 2;
constexpr ub4 OCI_DESCRIBE_ONLY = 16;
constexpr ub4 OCI_COMMIT_ON_SUCCESS = 32;
constexpr ub4 OCI_STMT_CACHE = 64;
constexpr ub4 OCI_CRED_RDBMS = 1;
constexpr ub4 OCI_NTV_SYNTAX = 1;
constexpr ub4 OCI_TRANS_READWRITE = 512;
constexpr ub4 OCI_TRANS_SERIALIZABLE = 1024;
constexpr ub2 OCI_FETCH_NEXT = 2;

// Handle types.
constexpr ub4 OCI_HTYPE_ENV = 1;
constexpr ub4 OCI_HTYPE_ERROR = 2;
constexpr ub4 OCI_HTYPE_SVCCTX = 3;
constexpr ub4 OCI_HTYPE_STMT = 4;
constexpr ub4 OCI_HTYPE_BIND = 5;
constexpr ub4 OCI_HTYPE_DEFINE = 6;
constexpr ub4 OCI_HTYPE_DESCRIBE = 7;
constexpr ub4 OCI_HTYPE_SERVER = 8;
constexpr ub4 OCI_HTYPE_SESSION = 9;
constexpr ub4 OCI_HTYPE_TRANS = 10;

// Descriptor types.
constexpr ub4 OCI_DTYPE_LOB = 50;
constexpr ub4 OCI_DTYPE_PARAM = 53;
constexpr ub4 OCI_DTYPE_INTERVAL_YM = 62;
constexpr ub4 OCI_DTYPE_INTERVAL_DS = 63;
constexpr ub4 OCI_DTYPE_TIMESTAMP = 68;

// Attributes.
constexpr ub4 OCI_ATTR_DATA_SIZE = 1;
constexpr ub4 OCI_ATTR_DATA_TYPE = 2;
constexpr ub4 OCI_ATTR_DISP_SIZE = 3;
constexpr ub4 OCI_ATTR_NAME = 4;
constexpr ub4 OCI_ATTR_PRECISION = 5;
constexpr ub4 OCI_ATTR_SCALE = 6;
// An attribute number has meaning only together with the handle type: 6 is the scale on a column
// descriptor but the server on a service context. The same applies to the two attributes numbered
// 9.
constexpr ub4 OCI_ATTR_SERVER = 6;
constexpr ub4 OCI_ATTR_SESSION = 7;
constexpr ub4 OCI_ATTR_TRANS = 8;
constexpr ub4 OCI_ATTR_ROW_COUNT = 9;
constexpr ub4 OCI_ATTR_SCHEMA_NAME = 9;
constexpr ub4 OCI_ATTR_PREFETCH_ROWS = 11;
constexpr ub4 OCI_ATTR_PREFETCH_MEMORY = 13;
constexpr ub4 OCI_ATTR_PARAM_COUNT = 18;
constexpr ub4 OCI_ATTR_USERNAME = 22;
constexpr ub4 OCI_ATTR_PASSWORD = 23;
constexpr ub4 OCI_ATTR_STMT_TYPE = 24;
constexpr ub4 OCI_ATTR_ENV_CHARSET_ID = 31;
constexpr ub4 OCI_ATTR_CHARSET_FORM = 32;
constexpr ub4 OCI_ATTR_REF_TDO = 110;
constexpr ub4 OCI_ATTR_PARAM = 124;
constexpr ub4 OCI_ATTR_STMTCACHESIZE = 176;
// Counts the latest fetch alone, while OCI_ATTR_ROW_COUNT accumulates for a query: after fetches
// of 10, 10 and 5 rows they read 5 and 25.
constexpr ub4 OCI_ATTR_ROWS_FETCHED = 197;
constexpr ub4 OCI_ATTR_TYPECODE = 216;
constexpr ub4 OCI_ATTR_COLLECTION_TYPECODE = 217;
constexpr ub4 OCI_ATTR_COLLECTION_ELEMENT = 227;
constexpr ub4 OCI_ATTR_NUM_TYPE_ATTRS = 228;
constexpr ub4 OCI_ATTR_LIST_TYPE_ATTRS = 229;
constexpr ub4 OCI_ATTR_IS_FINAL_TYPE = 279;
constexpr ub4 OCI_ATTR_DEFAULT_LOBPREFETCH_SIZE = 438;

// An item number for the character set information call, not a handle attribute.
constexpr ub2 OCI_NLS_CHARSET_MAXBYTESZ = 91;

// Statement types.
constexpr ub2 OCI_STMT_SELECT = 1;
constexpr ub2 OCI_STMT_UPDATE = 2;
constexpr ub2 OCI_STMT_DELETE = 3;
constexpr ub2 OCI_STMT_INSERT = 4;
constexpr ub2 OCI_STMT_CREATE = 5;
constexpr ub2 OCI_STMT_DROP = 6;
constexpr ub2 OCI_STMT_ALTER = 7;
constexpr ub2 OCI_STMT_BEGIN = 8;
constexpr ub2 OCI_STMT_DECLARE = 9;

// Internal (described) and external (defined, bound) data types.
constexpr ub2 SQLT_CHR = 1;
constexpr ub2 SQLT_NUM = 2;
constexpr ub2 SQLT_INT = 3;
constexpr ub2 SQLT_FLT = 4;
// Zero-terminated, so a bound length has to include the terminator: "abc" takes 4 bytes here and 3
// as SQLT_CHR.
constexpr ub2 SQLT_STR = 5;
constexpr ub2 SQLT_LNG = 8;
constexpr ub2 SQLT_VCS = 9;
constexpr ub2 SQLT_RID = 11;
// Seven bytes with offsets of 100 on century and year and of 1 on the time fields: 2024-03-05
// 14:30:00 is 120, 124, 3, 5, 15, 31, 1.
constexpr ub2 SQLT_DAT = 12;
constexpr ub2 SQLT_BFLOAT = 21;
constexpr ub2 SQLT_BDOUBLE = 22;
constexpr ub2 SQLT_BIN = 23;
constexpr ub2 SQLT_LBI = 24;
// The data follows a four-byte length that the buffer must also hold; SQLT_VCS has a two-byte
// length instead.
constexpr ub2 SQLT_LVC = 94;
constexpr ub2 SQLT_LVB = 95;
constexpr ub2 SQLT_AFC = 96;
constexpr ub2 SQLT_AVC = 97;
constexpr ub2 SQLT_IBFLOAT = 100;
constexpr ub2 SQLT_IBDOUBLE = 101;
constexpr ub2 SQLT_RDD = 104;
constexpr ub2 SQLT_NTY = 108;
constexpr ub2 SQLT_CLOB = 112;
constexpr ub2 SQLT_BLOB = 113;
constexpr ub2 SQLT_BFILEE = 114;
constexpr ub2 SQLT_CFILEE = 115;
constexpr ub2 SQLT_VST = 155;
constexpr ub2 SQLT_DATE = 184;
constexpr ub2 SQLT_TIME = 185;
constexpr ub2 SQLT_TIME_TZ = 186;
constexpr ub2 SQLT_TIMESTAMP = 187;
constexpr ub2 SQLT_TIMESTAMP_TZ = 188;
constexpr ub2 SQLT_INTERVAL_YM = 189;
constexpr ub2 SQLT_INTERVAL_DS = 190;
constexpr ub2 SQLT_TIMESTAMP_LTZ = 232;

// Object type codes.
constexpr ub2 OCI_TYPECODE_OPAQUE = 58;
constexpr ub2 OCI_TYPECODE_OBJECT = 108;
constexpr ub2 OCI_TYPECODE_NAMEDCOLLECTION = 122;
constexpr ub2 OCI_TYPECODE_VARRAY = 247;
constexpr ub2 OCI_TYPECODE_TABLE = 248;

// Large objects.
constexpr ub1 OCI_LOB_READONLY = 1;
constexpr ub1 OCI_LOB_READWRITE = 2;
constexpr ub1 OCI_TEMP_BLOB = 1;
constexpr ub1 OCI_TEMP_CLOB = 2;
// A value passed in one call uses this code. Otherwise the order is first, any number of next,
// then last, so three buffers go out as 1, 2, 3.
constexpr ub1 OCI_ONE_PIECE = 0;
constexpr ub1 OCI_FIRST_PIECE = 1;
constexpr ub1 OCI_NEXT_PIECE = 2;
constexpr ub1 OCI_LAST_PIECE = 3;
constexpr ub1 SQLCS_IMPLICIT = 1;
// The form has to match the data: NCLOB needs this one, CLOB the implicit form.
constexpr ub1 SQLCS_NCHAR = 2;

// Durations, pins and describes.
constexpr OCIDuration OCI_DURATION_DEFAULT = 8;
constexpr OCIDuration OCI_DURATION_SESSION = 10;
constexpr OCIDuration OCI_DURATION_TRANS = 11;
constexpr OCITypeGetOpt OCI_TYPEGET_ALL = 1;
constexpr OCIPinOpt OCI_PIN_LATEST = 5;
constexpr OCILockOpt OCI_LOCK_NONE = 1;
constexpr ub1 OCI_OTYPE_PTR = 3;
constexpr ub1 OCI_PTYPE_TYPE = 6;

}  // namespace tmx::oci
