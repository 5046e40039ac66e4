// The binding of the SQL Anywhere embedded-SQL client library: the plain
// drivers of its versions (library file, protocol), the entry points bound
// by name after loading, one operation per entry point the driver calls,
// and the client character sets. Everything above reaches the library only
// through IZASAPlainDriver.
#pragma once

#include <cstdint>

#include "drivers/sqlanywhere/ZPlainASAConstants.h"
#include "src/dbc/ZPlainDriver.h"

namespace tmx {

// Callback kinds of db_register_callback.
enum ZASA_db_callback_index {
  // No enumerator has an explicit value, so numbering starts at 0 here and follows the order of
  // the lines, up to 9 for DB_CALLBACK_DEBUG_MESSAGE. These numbers go to the library as they are;
  // inserting or reordering a line would register callbacks under a different kind.
  DB_CALLBACK_START,
  DB_CALLBACK_WAIT,
  DB_CALLBACK_FINISH,
  DB_CALLBACK_ASYNC_RESPONSE,
  DB_CALLBACK_TRANSLATE_IN,
  DB_CALLBACK_TRANSLATE_OUT,
  DB_CALLBACK_UNKNOWN_EVENT,
  DB_CALLBACK_MESSAGE,
  DB_CALLBACK_CONN_DROPPED,
  DB_CALLBACK_DEBUG_MESSAGE,
  // Comes out as 10, the number of kinds above it, and is not a kind to register. It stays correct
  // only as long as it remains last.
  DB_MAX_CALLBACK
};
using TZASASQLCallback = void (*)();

// Most operations return nothing, and their outcome is left in the sqlca passed as first argument,
// above all in sqlCode. As the next call on the same record overwrites it, a caller has to check
// for errors before making another call. The descriptor operations without a sqlca argument, such
// as db_alloc_sqlda, have no such report and answer only through their return value, if they have
// one.
class IZASAPlainDriver : public virtual IZPlainDriver {
 public:
  // Identifies this interface when it is asked for by IID, so it must stay unique among the
  // interfaces and must not be shared with a changed copy.
  static constexpr TGUID IID = MakeGuid("86AFDDD6-D401-4A30-B3BE-4AC5095E13F0");

  // Buffer is memory of the caller and MaxSize its size. The text belongs to the error state held
  // in sqlca, so it has to be fetched before another call replaces that state.
  virtual char* sqlerror_message(TZASASQLCA* sqlca, char* Buffer, int MaxSize) = 0;
  virtual int db_init(TZASASQLCA* sqlca) = 0;
  virtual int db_fini(TZASASQLCA* sqlca) = 0;
  // Params is one zero-terminated string holding all connection settings, and the result is not
  // returned but has to be read from sqlca.
  virtual void db_string_connect(TZASASQLCA* sqlca, const char* Params) = 0;
  virtual void db_string_disconnect(TZASASQLCA* sqlca, const char* Params) = 0;
  // NumVar is unsigned 32-bit, while the descriptor stores its counts sqln and sqld as signed
  // 16-bit values, so a descriptor cannot describe more than 32767 variables. The result is the
  // library's pointer, handed on unchecked, and is to be given back through db_free_sqlda.
  virtual PASASQLDA db_alloc_sqlda(std::uint32_t NumVar) = 0;
  // The value buffers behind sqlData are owned by the driver. Their pointers are stored in this
  // descriptor, so the buffers must be released before it is freed, while they can still be
  // reached.
  virtual void db_free_sqlda(PASASQLDA Parameter) = 0;
  // There is no text argument for the option's value; it travels in Descriptor, while User and
  // Option are plain names.
  virtual void db_setoption(TZASASQLCA* sqlca, int Temporary, const char* User, const char* Option,
                            PASASQLDA Descriptor) = 0;
  // Works on a cursor by name, whereas db_describe works on a prepared statement by number.
  // WhatToDesc takes the SQLDA_DESCRIBE_ values, for instance SQLDA_DESCRIBE_OUTPUT for the result
  // columns.
  virtual void db_describe_cursor(TZASASQLCA* sqlca, const char* CursorName, PASASQLDA Descriptor,
                                  std::uint32_t WhatToDesc) = 0;
  // Through dbpp_prepare_describe, else its later form with a trailing 0;
  // nothing when the library has neither.
  virtual void db_prepare_describe(TZASASQLCA* sqlca, const char* ProgName, std::int16_t* StatementNum,
                                   const char* SqlStatement, PASASQLDA Descriptor, std::uint32_t WhatToDesc,
                                   std::uint16_t LongNames) = 0;
  // WhatToDesc has 16 bits here but 32 in db_describe_cursor and db_prepare_describe. The
  // SQLDA_DESCRIBE_ constants are declared with 32 bits, yet the largest, 2563, still fits; a
  // constant above 65535 would lose its upper bits.
  virtual void db_describe(TZASASQLCA* sqlca, const char* ProgName, std::int16_t* StatementNum,
                           PASASQLDA Descriptor, std::uint16_t WhatToDesc) = 0;
  // StatementNum must point to the number that the prepare call stored for this statement. Once
  // the statement is dropped, that number must no longer be used to open or execute it.
  virtual void db_dropstmt(TZASASQLCA* sqlca, const char* StatementName, const char* ProgName,
                           std::int16_t* StatementNum) = 0;
  // Binds a cursor name to a prepared statement, so a prepare has to come first. CursorOptions is
  // a set of bits: CUR_READONLY with CUR_INSENSITIVE, for example, is 0x22 | 0x400 = 0x422.
  virtual void db_open(TZASASQLCA* sqlca, const char* CursorName, const char* ProgName, std::int16_t* StatementNum,
                       PASASQLDA Descriptor, std::int16_t BlockSize, std::int16_t IsolationLvl,
                       std::uint16_t CursorOptions) = 0;
  virtual void db_close(TZASASQLCA* sqlca, const char* CursorName) = 0;
  // Offset selects how to position, with CUR_ABSOLUTE or CUR_RELATIVE, and RelPositon is the
  // signed row count that goes with it. CUR_RELATIVE with 1 moves to the next row, and with -1 to
  // the previous one. Having no row there is reported as SQLE_NOTFOUND in sqlCode, which is
  // positive and so not an error code.
  virtual void db_fetch(TZASASQLCA* sqlca, const char* CursorName, std::uint16_t Offset, std::int32_t RelPositon,
                        PASASQLDA Descriptor, std::int16_t BlockSize, std::uint16_t Options) = 0;
  // Reads part of one column of the current row, starting at Offset, which lets a long value be
  // fetched in pieces. A row must have been fetched on the cursor before.
  virtual void db_get_data(TZASASQLCA* sqlca, const char* CursorName, std::uint16_t ColumnNumber,
                           std::int32_t Offset, PASASQLDA Descriptor) = 0;
  // Takes two descriptors of the same type: Descriptor carries the values going in and
  // ResultDescriptor receives those coming out. Exchanging them would compile without complaint.
  virtual void db_execute_into(TZASASQLCA* sqlca, const char* Statement, const char* ProgName,
                               std::int16_t* StatementNum, PASASQLDA Descriptor, PASASQLDA ResultDescriptor) = 0;
  virtual void db_commit(TZASASQLCA* sqlca, std::int32_t TransLevel) = 0;
  virtual void db_rollback(TZASASQLCA* sqlca, std::int32_t TransLevel) = 0;
  // Continues a procedure whose cursor has delivered one result set. When there is no further one,
  // sqlCode becomes SQLE_PROCEDURE_COMPLETE, which is 105 and thus has to be told apart from both
  // success and errors.
  virtual void db_resume(TZASASQLCA* sqlca, const char* CursorName) = 0;
  virtual int db_cancel_request(TZASASQLCA* sqlca) = 0;
  // The two charset calls return the library's unsigned 16-bit value as it is, without the
  // widening to int that db_init and db_fini apply.
  virtual std::uint16_t db_change_char_charset(TZASASQLCA* sqlca, const char* CharSet) = 0;
  virtual std::uint16_t db_change_nchar_charset(TZASASQLCA* sqlca, const char* CharSet) = 0;
  // The entry points the driver itself does not call.
  virtual int db_find_engine(TZASASQLCA* sqlca, const char* Params) = 0;
  virtual int db_start_engine(TZASASQLCA* sqlca, const char* Params) = 0;
  virtual int db_stop_engine(TZASASQLCA* sqlca, const char* Params) = 0;
  virtual int db_start_database(TZASASQLCA* sqlca, const char* Params) = 0;
  virtual int db_stop_database(TZASASQLCA* sqlca, const char* Params) = 0;
  // Both fill calls return a descriptor pointer, and a caller has to look at that result, because
  // no sqlca is passed that could report a failure.
  virtual PASASQLDA db_fill_sqlda(PASASQLDA Parameter) = 0;
  virtual PASASQLDA db_fill_s_sqlda(PASASQLDA Parameter, std::uint32_t MaxLength) = 0;
  virtual void db_free_sqlda_noind(PASASQLDA Parameter) = 0;
  virtual void db_free_filled_sqlda(PASASQLDA Parameter) = 0;
  virtual void db_setconnect(TZASASQLCA* sqlca, const char* ConnStr) = 0;
  virtual void db_disconnect(TZASASQLCA* sqlca, const char* ConnStr) = 0;
  virtual void db_prepare_into(TZASASQLCA* sqlca, const char* ProgName, std::int16_t* StatementNum,
                               const char* SqlStatement, PASASQLDA Descriptor1, PASASQLDA Descriptor2,
                               std::uint16_t WhatToDesc) = 0;
  // Declares the cursor separately from opening it. StatementName and StatementNum are both
  // offered here, while db_open accepts the number only.
  virtual void db_declare(TZASASQLCA* sqlca, const char* CursorName, const char* StatementName,
                          const char* ProgName, std::int16_t* StatementNum, std::uint16_t Options) = 0;
  // Extends db_fetch by ArrayWidth, the number of rows wanted in one call. The descriptor must
  // then provide variables for that many rows, not just for one.
  virtual void db_fetch_array(TZASASQLCA* sqlca, const char* CursorName, std::uint16_t Offset,
                              std::int32_t RelPositon, PASASQLDA Descriptor, std::int16_t BlockSize,
                              std::uint16_t Options, std::uint16_t ArrayWidth) = 0;
  virtual void db_delete(TZASASQLCA* sqlca, const char* CursorName) = 0;
  virtual void db_update(TZASASQLCA* sqlca, const char* CursorName, PASASQLDA Descriptor) = 0;
  virtual void db_put_into(TZASASQLCA* sqlca, const char* CursorName, PASASQLDA Descriptor,
                           PASASQLDA ResultDescriptor) = 0;
  virtual void db_put_array(TZASASQLCA* sqlca, const char* CursorName, PASASQLDA Descriptor,
                            PASASQLDA ResultDescriptor, std::uint16_t Rows) = 0;
  virtual void db_select(TZASASQLCA* sqlca, const char* ProgName, std::int16_t* StatementNum,
                         PASASQLDA Descriptor, PASASQLDA ResultDescriptor) = 0;
  // Returns no statement number, so there is nothing to drop afterwards, in contrast to the
  // statements made by db_prepare_describe.
  virtual void db_execute_imm(TZASASQLCA* sqlca, const char* Statement) = 0;
  virtual void db_explain(TZASASQLCA* sqlca, const char* CursorName, PASASQLDA Descriptor) = 0;
  virtual void db_register_callback(TZASASQLCA* sqlca, ZASA_db_callback_index CBIdx, TZASASQLCallback Proc) = 0;
};

// The entry points the driver calls, in the library's C calling convention.
struct TZASAApi {
  // The order of the members is free, because binding goes by name and not by position. The
  // signatures are not: the compiler cannot check them against the library, and a wrong parameter
  // type would corrupt the call at run time. The null defaults let an entry point that was not
  // found be recognised.
  char* (*sqlerror_message)(TZASASQLCA*, char*, int) = nullptr;
  // Returns 16 bits, although the interface method returns int. The slot keeps the library's own
  // type so that just the defined part of the return register is read.
  std::uint16_t (*db_init)(TZASASQLCA*) = nullptr;
  std::uint16_t (*db_fini)(TZASASQLCA*) = nullptr;
  void (*db_string_connect)(TZASASQLCA*, const char*) = nullptr;
  void (*db_string_disconnect)(TZASASQLCA*, const char*) = nullptr;
  PASASQLDA (*alloc_sqlda)(unsigned) = nullptr;
  void (*free_sqlda)(PASASQLDA) = nullptr;
  void (*dbpp_setoption)(TZASASQLCA*, int, const char*, const char*, PASASQLDA) = nullptr;
  void (*dbpp_describe_cursor)(TZASASQLCA*, const char*, PASASQLDA, std::uint32_t) = nullptr;
  void (*dbpp_prepare_describe)(TZASASQLCA*, char*, const char*, std::int16_t*, const char*, char*, PASASQLDA,
                                std::uint32_t, std::uint16_t) = nullptr;
  // Same as dbpp_prepare_describe up to LongNames, with one more 32-bit argument at the end. The
  // two need separate slots because a call with the wrong argument count has undefined behaviour.
  void (*dbpp_prepare_describe_12)(TZASASQLCA*, char*, const char*, std::int16_t*, const char*, char*,
                                   PASASQLDA, std::uint32_t, std::uint16_t, std::uint32_t) = nullptr;
  void (*dbpp_describe)(TZASASQLCA*, char*, const char*, std::int16_t*, PASASQLDA, std::uint16_t) = nullptr;
  void (*dbpp_dropstmt)(TZASASQLCA*, const char*, const char*, std::int16_t*) = nullptr;
  void (*dbpp_open)(TZASASQLCA*, const char*, char*, const char*, std::int16_t*, PASASQLDA, std::int16_t,
                    std::int16_t, std::uint16_t) = nullptr;
  void (*dbpp_close)(TZASASQLCA*, const char*) = nullptr;
  void (*dbpp_fetch)(TZASASQLCA*, const char*, std::uint16_t, std::int32_t, PASASQLDA, std::int16_t,
                     std::uint16_t) = nullptr;
  void (*dbpp_get_data)(TZASASQLCA*, const char*, std::uint16_t, std::int32_t, PASASQLDA, std::int16_t) = nullptr;
  void (*dbpp_execute_into)(TZASASQLCA*, const char*, const char*, std::int16_t*, PASASQLDA, PASASQLDA) = nullptr;
  void (*dbpp_commit)(TZASASQLCA*, std::int32_t) = nullptr;
  void (*dbpp_rollback)(TZASASQLCA*, std::int32_t) = nullptr;
  void (*dbpp_resume)(TZASASQLCA*, const char*) = nullptr;
  int (*db_cancel_request)(TZASASQLCA*) = nullptr;
  std::uint16_t (*db_change_char_charset)(TZASASQLCA*, const char*) = nullptr;
  std::uint16_t (*db_change_nchar_charset)(TZASASQLCA*, const char*) = nullptr;
  // This and the next four slots return unsigned, and the methods in front of them cast the result
  // to int.
  unsigned (*db_find_engine)(TZASASQLCA*, const char*) = nullptr;
  unsigned (*db_start_engine)(TZASASQLCA*, const char*) = nullptr;
  unsigned (*db_stop_engine)(TZASASQLCA*, const char*) = nullptr;
  unsigned (*db_start_database)(TZASASQLCA*, const char*) = nullptr;
  unsigned (*db_stop_database)(TZASASQLCA*, const char*) = nullptr;
  PASASQLDA (*fill_sqlda)(PASASQLDA) = nullptr;
  PASASQLDA (*fill_s_sqlda)(PASASQLDA, unsigned) = nullptr;
  void (*free_filled_sqlda)(PASASQLDA) = nullptr;
  void (*free_sqlda_noind)(PASASQLDA) = nullptr;
  void (*dbpp_setconnect)(TZASASQLCA*, const char*) = nullptr;
  void (*dbpp_disconnect)(TZASASQLCA*, const char*) = nullptr;
  void (*dbpp_prepare_into)(TZASASQLCA*, char*, const char*, std::int16_t*, const char*, PASASQLDA, PASASQLDA,
                            std::uint16_t) = nullptr;
  void (*dbpp_select)(TZASASQLCA*, char*, const char*, std::int16_t*, PASASQLDA, PASASQLDA) = nullptr;
  void (*dbpp_declare)(TZASASQLCA*, const char*, const char*, const char*, std::int16_t*, std::uint16_t) = nullptr;
  void (*dbpp_delete)(TZASASQLCA*, const char*, char*, char*) = nullptr;
  void (*dbpp_update)(TZASASQLCA*, const char*, PASASQLDA) = nullptr;
  void (*dbpp_put_into)(TZASASQLCA*, const char*, PASASQLDA, PASASQLDA) = nullptr;
  void (*dbpp_put_array)(TZASASQLCA*, const char*, PASASQLDA, PASASQLDA, std::uint16_t) = nullptr;
  void (*dbpp_execute_imm)(TZASASQLCA*, const char*, std::uint16_t) = nullptr;
  void (*dbpp_explain)(TZASASQLCA*, const char*, std::uint16_t, PASASQLDA) = nullptr;
  void (*dbpp_fetch_array)(TZASASQLCA*, const char*, std::uint16_t, std::int32_t, PASASQLDA, std::int16_t,
                           std::uint16_t, std::uint16_t) = nullptr;
  // The kind is declared as int and not as ZASA_db_callback_index, which keeps the width of the
  // argument independent of the type a compiler chooses for the enumeration.
  void (*db_register_a_callback)(TZASASQLCA*, int, TZASASQLCallback) = nullptr;
};


// Implements the operations once for all versions, since these differ in library file, protocol
// and description but share the entry points. The constructor is protected, so objects are made
// through the version classes, which supply GetProtocol, GetDescription and Clone.
class TZASABasePlainDriver : public TZAbstractPlainDriver, public virtual IZASAPlainDriver {
 public:
  char* sqlerror_message(TZASASQLCA* sqlca, char* Buffer, int MaxSize) override;
  int db_init(TZASASQLCA* sqlca) override;
  int db_fini(TZASASQLCA* sqlca) override;
  void db_string_connect(TZASASQLCA* sqlca, const char* Params) override;
  void db_string_disconnect(TZASASQLCA* sqlca, const char* Params) override;
  PASASQLDA db_alloc_sqlda(std::uint32_t NumVar) override;
  void db_free_sqlda(PASASQLDA Parameter) override;
  void db_setoption(TZASASQLCA* sqlca, int Temporary, const char* User, const char* Option,
                    PASASQLDA Descriptor) override;
  void db_describe_cursor(TZASASQLCA* sqlca, const char* CursorName, PASASQLDA Descriptor,
                          std::uint32_t WhatToDesc) override;
  void db_prepare_describe(TZASASQLCA* sqlca, const char* ProgName, std::int16_t* StatementNum,
                           const char* SqlStatement, PASASQLDA Descriptor, std::uint32_t WhatToDesc,
                           std::uint16_t LongNames) override;
  void db_describe(TZASASQLCA* sqlca, const char* ProgName, std::int16_t* StatementNum, PASASQLDA Descriptor,
                   std::uint16_t WhatToDesc) override;
  void db_dropstmt(TZASASQLCA* sqlca, const char* StatementName, const char* ProgName,
                   std::int16_t* StatementNum) override;
  void db_open(TZASASQLCA* sqlca, const char* CursorName, const char* ProgName, std::int16_t* StatementNum,
               PASASQLDA Descriptor, std::int16_t BlockSize, std::int16_t IsolationLvl,
               std::uint16_t CursorOptions) override;
  void db_close(TZASASQLCA* sqlca, const char* CursorName) override;
  void db_fetch(TZASASQLCA* sqlca, const char* CursorName, std::uint16_t Offset, std::int32_t RelPositon,
                PASASQLDA Descriptor, std::int16_t BlockSize, std::uint16_t Options) override;
  void db_get_data(TZASASQLCA* sqlca, const char* CursorName, std::uint16_t ColumnNumber, std::int32_t Offset,
                   PASASQLDA Descriptor) override;
  void db_execute_into(TZASASQLCA* sqlca, const char* Statement, const char* ProgName, std::int16_t* StatementNum,
                       PASASQLDA Descriptor, PASASQLDA ResultDescriptor) override;
  void db_commit(TZASASQLCA* sqlca, std::int32_t TransLevel) override;
  void db_rollback(TZASASQLCA* sqlca, std::int32_t TransLevel) override;
  void db_resume(TZASASQLCA* sqlca, const char* CursorName) override;
  int db_cancel_request(TZASASQLCA* sqlca) override;
  std::uint16_t db_change_char_charset(TZASASQLCA* sqlca, const char* CharSet) override;
  std::uint16_t db_change_nchar_charset(TZASASQLCA* sqlca, const char* CharSet) override;
  int db_find_engine(TZASASQLCA* sqlca, const char* Params) override;
  int db_start_engine(TZASASQLCA* sqlca, const char* Params) override;
  int db_stop_engine(TZASASQLCA* sqlca, const char* Params) override;
  int db_start_database(TZASASQLCA* sqlca, const char* Params) override;
  int db_stop_database(TZASASQLCA* sqlca, const char* Params) override;
  PASASQLDA db_fill_sqlda(PASASQLDA Parameter) override;
  PASASQLDA db_fill_s_sqlda(PASASQLDA Parameter, std::uint32_t MaxLength) override;
  void db_free_sqlda_noind(PASASQLDA Parameter) override;
  void db_free_filled_sqlda(PASASQLDA Parameter) override;
  void db_setconnect(TZASASQLCA* sqlca, const char* ConnStr) override;
  void db_disconnect(TZASASQLCA* sqlca, const char* ConnStr) override;
  void db_prepare_into(TZASASQLCA* sqlca, const char* ProgName, std::int16_t* StatementNum, const char* SqlStatement,
                       PASASQLDA Descriptor1, PASASQLDA Descriptor2, std::uint16_t WhatToDesc) override;
  void db_declare(TZASASQLCA* sqlca, const char* CursorName, const char* StatementName, const char* ProgName,
                  std::int16_t* StatementNum, std::uint16_t Options) override;
  void db_fetch_array(TZASASQLCA* sqlca, const char* CursorName, std::uint16_t Offset, std::int32_t RelPositon,
                      PASASQLDA Descriptor, std::int16_t BlockSize, std::uint16_t Options,
                      std::uint16_t ArrayWidth) override;
  void db_delete(TZASASQLCA* sqlca, const char* CursorName) override;
  void db_update(TZASASQLCA* sqlca, const char* CursorName, PASASQLDA Descriptor) override;
  void db_put_into(TZASASQLCA* sqlca, const char* CursorName, PASASQLDA Descriptor,
                   PASASQLDA ResultDescriptor) override;
  void db_put_array(TZASASQLCA* sqlca, const char* CursorName, PASASQLDA Descriptor, PASASQLDA ResultDescriptor,
                    std::uint16_t Rows) override;
  void db_select(TZASASQLCA* sqlca, const char* ProgName, std::int16_t* StatementNum, PASASQLDA Descriptor,
                 PASASQLDA ResultDescriptor) override;
  void db_execute_imm(TZASASQLCA* sqlca, const char* Statement) override;
  void db_explain(TZASASQLCA* sqlca, const char* CursorName, PASASQLDA Descriptor) override;
  void db_register_callback(TZASASQLCA* sqlca, ZASA_db_callback_index CBIdx, TZASASQLCallback Proc) override;

  // Whether the loaded library exports the named entry point.
  bool HasEntryPoint(const char* Name) const;

 protected:
  // The loader with an empty list of names; the subclass adds its file.
  TZASABasePlainDriver();
  // Adds the Linux file names of the client library of Version.
  void AddLibraryNames(int Version);
  // Requires FLoader to hold the loaded library. Until it has run the slots of FApi are null, and
  // running it again replaces all of them.
  void LoadApi() override;
  void LoadCodePages() override;
  // Must name an entry that LoadCodePages registers, spelled the same way; there it is number 7.
  UnicodeString GetUnicodeCodePageName() override { return u"UTF-8"; }

  // Belongs to this object alone and is not shared between drivers, so a clone or a second driver
  // binds its own set of pointers. They are valid only while the library behind FLoader stays
  // loaded.
  TZASAApi FApi;
};

// Differs from the other version classes just in the number given to AddLibraryNames, the
// protocol, the description and the type that Clone creates. A new version needs all four, and a
// Clone copied without adapting its type would silently return a driver for another version.
class TZASA7PlainDriver : public TZASABasePlainDriver {
 public:
  TZASA7PlainDriver();
  UnicodeString GetProtocol() override { return u"ASA7"; }
  UnicodeString GetDescription() override { return u"Native Plain Driver for Sybase ASA 7.0 DBLib"; }
  Ref<IZPlainDriver> Clone() override;
};

class TZASA8PlainDriver : public TZASABasePlainDriver {
 public:
  TZASA8PlainDriver();
  UnicodeString GetProtocol() override { return u"ASA8"; }
  UnicodeString GetDescription() override { return u"Native Plain Driver for Sybase ASA 8.0 DBLib"; }
  Ref<IZPlainDriver> Clone() override;
};

class TZASA9PlainDriver : public TZASABasePlainDriver {
 public:
  TZASA9PlainDriver();
  UnicodeString GetProtocol() override { return u"ASA9"; }
  UnicodeString GetDescription() override { return u"Native Plain Driver for Sybase ASA 9.0 DBLib"; }
  Ref<IZPlainDriver> Clone() override;
};

class TZASA12PlainDriver : public TZASABasePlainDriver {
 public:
  TZASA12PlainDriver();
  // The protocol tells the versions apart, so it has to be different in each of these classes.
  UnicodeString GetProtocol() override { return u"ASA12"; }
  UnicodeString GetDescription() override { return u"Native Plain Driver for Sybase ASA 12.0 DBLib"; }
  Ref<IZPlainDriver> Clone() override;
};

}  // namespace tmx
