// The ODBC calls under the ADO object model of drivers/ado/ZAdoObjects.h:
// the handles, column data, the maps between ODBC's and ADO's types and
// isolation levels, and the text forms of dates the data sources read and
// write. Used only by the object model's own sources.
#pragma once

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstdint>
#include <memory>
#include <string>

#include "drivers/ado/ZAdoObjects.h"

namespace tmx::ado {

// The ODBC handles behind a connection or a statement. A statement keeps its
// connection's handles alive and is freed only while the connection is
// still connected (disconnecting frees its statements).
struct OdbcHandles {
  SQLHENV Env = SQL_NULL_HENV;
  SQLHDBC Dbc = SQL_NULL_HDBC;
  SQLHSTMT Stmt = SQL_NULL_HSTMT;
  std::shared_ptr<OdbcHandles> Parent;
  std::shared_ptr<bool> Connected = std::make_shared<bool>(false);

  ~OdbcHandles() {
    if (Stmt != SQL_NULL_HSTMT && Parent && *Parent->Connected) SQLFreeHandle(SQL_HANDLE_STMT, Stmt);
    if (Dbc != SQL_NULL_HDBC) {
      if (*Connected) SQLDisconnect(Dbc);
      SQLFreeHandle(SQL_HANDLE_DBC, Dbc);
    }
    if (Env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, Env);
  }
};

std::string Utf8(const UnicodeString& S);

inline const SQLWCHAR* W(const UnicodeString& S) {
  return reinterpret_cast<const SQLWCHAR*>(S.c_str());
}

inline bool Succeeded(SQLRETURN R) {
  return R == SQL_SUCCESS || R == SQL_SUCCESS_WITH_INFO;
}

// Raises EOleException with Message.
[[noreturn]] void Raise(const std::string& Message);

// Reads a date, a time of day ("HH:MM[:SS[.fff]]") or a date with a time
// into Value as the library's date readers do; false for text that is no
// date or time (empty text included).
bool ParseDateTimeText(const std::string& S, double& Value);
// The ISO text of a date (Kind 0), a time (1) or both (2).
std::string DateTimeText(double V, int Kind);

VARTYPE IntegerKindOf(DataTypeEnum T);
bool IsIntegerType(DataTypeEnum T);
bool IsBinaryType(DataTypeEnum T);
bool IsLongType(DataTypeEnum T);

// Reads a whole column value in chunks; false for SQL NULL.
bool GetWholeData(SQLHSTMT Stmt, SQLUSMALLINT Col, SQLSMALLINT CType, std::string& Out, Connection* Conn);
UnicodeString WideOf(const std::string& Bytes);
template <class T>
bool GetFixed(SQLHSTMT Stmt, SQLUSMALLINT Col, SQLSMALLINT CType, T& Value, Connection* Conn) {
  SQLLEN Ind = 0;
  Conn->Check(SQLGetData(Stmt, Col, CType, &Value, sizeof(T), &Ind), SQL_HANDLE_STMT, Stmt, "SQLGetData");
  return Ind != SQL_NULL_DATA;
}

UnicodeString ColumnText(SQLHSTMT Stmt, SQLUSMALLINT Col, SQLUSMALLINT Field);
SQLLEN ColumnNumber(SQLHSTMT Stmt, SQLUSMALLINT Col, SQLUSMALLINT Field);

SQLUINTEGER OdbcIsolationOf(int AdoLevel);
std::uint32_t AdoIsolationBits(SQLUINTEGER OdbcBits);

}  // namespace tmx::ado
