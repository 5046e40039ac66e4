// The binding of the Firebird / InterBase client library: one plain driver
// per protocol, the library files each tries, the server's character sets
// and one operation per client entry point. Everything above reaches the
// library only through IZInterbasePlainDriver. Records, handles and the
// status vector are those of the installed <ibase.h> (ISC_STATUS is
// pointer-sized on 64-bit Linux).
#pragma once

#include <ibase.h>

#include <array>
#include <cstdint>
#include <string>

#include "src/dbc/ZPlainDriver.h"

namespace tmx {

// Character-set IDs the server knows run from 0 to 69.
inline constexpr int FirebirdCharacterSetCount = 70;
using TZFirebirdCodePageArray = std::array<std::uint16_t, FirebirdCharacterSetCount>;

// The client entry points, one slot per name, in the order the library
// documents them; an empty slot means the loaded library lacks the name.
struct TZFirebird_API {
  // Each decltype slot takes its exact type, calling convention included, from the header's
  // prototype, so a signature change there shows up when compiling. The operand is never
  // evaluated, so naming the function here creates no link dependency on the client library. The
  // leading :: is needed because the member has the same name as the global function.
  decltype(&::isc_sqlcode) isc_sqlcode = nullptr;
  decltype(&::isc_sql_interprete) isc_sql_interprete = nullptr;
  // Spelled out by hand instead of taken from the header, so the compiler does not check it
  // against the library's prototype. The inner pointer is non-const here, while the isc_interprete
  // method takes const ISC_STATUS**; C++ does not convert between the two implicitly, so calling
  // through this slot needs a cast.
  ISC_LONG (*isc_interprete)(ISC_SCHAR*, ISC_STATUS**) = nullptr;
  decltype(&::isc_vax_integer) isc_vax_integer = nullptr;
  decltype(&::isc_portable_integer) isc_portable_integer = nullptr;
  decltype(&::isc_array_gen_sdl) isc_array_gen_sdl = nullptr;
  decltype(&::isc_array_get_slice) isc_array_get_slice = nullptr;
  decltype(&::isc_array_lookup_bounds) isc_array_lookup_bounds = nullptr;
  decltype(&::isc_array_lookup_desc) isc_array_lookup_desc = nullptr;
  decltype(&::isc_array_set_desc) isc_array_set_desc = nullptr;
  decltype(&::isc_array_put_slice) isc_array_put_slice = nullptr;
  decltype(&::isc_blob_info) isc_blob_info = nullptr;
  decltype(&::isc_open_blob2) isc_open_blob2 = nullptr;
  decltype(&::isc_close_blob) isc_close_blob = nullptr;
  decltype(&::isc_cancel_blob) isc_cancel_blob = nullptr;
  decltype(&::isc_get_segment) isc_get_segment = nullptr;
  decltype(&::isc_put_segment) isc_put_segment = nullptr;
  decltype(&::isc_create_blob2) isc_create_blob2 = nullptr;
  decltype(&::isc_decode_date) isc_decode_date = nullptr;
  decltype(&::isc_encode_date) isc_encode_date = nullptr;
  decltype(&::isc_dsql_free_statement) isc_dsql_free_statement = nullptr;
  decltype(&::isc_dsql_execute2) isc_dsql_execute2 = nullptr;
  decltype(&::isc_dsql_execute) isc_dsql_execute = nullptr;
  decltype(&::isc_dsql_set_cursor_name) isc_dsql_set_cursor_name = nullptr;
  decltype(&::isc_dsql_fetch) isc_dsql_fetch = nullptr;
  decltype(&::isc_dsql_sql_info) isc_dsql_sql_info = nullptr;
  decltype(&::isc_dsql_allocate_statement) isc_dsql_allocate_statement = nullptr;
  decltype(&::isc_dsql_alloc_statement2) isc_dsql_alloc_statement2 = nullptr;
  decltype(&::isc_dsql_prepare) isc_dsql_prepare = nullptr;
  decltype(&::isc_dsql_describe_bind) isc_dsql_describe_bind = nullptr;
  decltype(&::isc_dsql_describe) isc_dsql_describe = nullptr;
  decltype(&::isc_dsql_execute_immediate) isc_dsql_execute_immediate = nullptr;
  decltype(&::isc_drop_database) isc_drop_database = nullptr;
  decltype(&::isc_create_database) isc_create_database = nullptr;
  decltype(&::isc_detach_database) isc_detach_database = nullptr;
  decltype(&::isc_attach_database) isc_attach_database = nullptr;
  decltype(&::isc_database_info) isc_database_info = nullptr;
  decltype(&::isc_transaction_info) isc_transaction_info = nullptr;
  decltype(&::isc_start_multiple) isc_start_multiple = nullptr;
  decltype(&::isc_start_transaction) isc_start_transaction = nullptr;
  decltype(&::isc_commit_transaction) isc_commit_transaction = nullptr;
  decltype(&::isc_commit_retaining) isc_commit_retaining = nullptr;
  decltype(&::isc_rollback_transaction) isc_rollback_transaction = nullptr;
  decltype(&::isc_cancel_events) isc_cancel_events = nullptr;
  decltype(&::isc_que_events) isc_que_events = nullptr;
  decltype(&::isc_event_counts) isc_event_counts = nullptr;
  // The library function is variadic, and decltype keeps the ellipsis in the slot's type. Calling
  // it through a fixed-argument pointer type would be undefined behaviour.
  decltype(&::isc_event_block) isc_event_block = nullptr;
  decltype(&::isc_free) isc_free = nullptr;
  decltype(&::isc_rollback_retaining) isc_rollback_retaining = nullptr;
  decltype(&::isc_decode_sql_date) isc_decode_sql_date = nullptr;
  decltype(&::isc_decode_sql_time) isc_decode_sql_time = nullptr;
  decltype(&::isc_decode_timestamp) isc_decode_timestamp = nullptr;
  decltype(&::isc_encode_sql_date) isc_encode_sql_date = nullptr;
  decltype(&::isc_encode_sql_time) isc_encode_sql_time = nullptr;
  decltype(&::isc_encode_timestamp) isc_encode_timestamp = nullptr;
  // Unlike isc_interprete, this call is told the size of the output buffer. IZInterbasePlainDriver
  // has no method of this name, so a holder of that interface finds it only in the table from
  // GetFirebirdAPI.
  decltype(&::fb_interpret) fb_interpret = nullptr;
  decltype(&::isc_get_client_version) isc_get_client_version = nullptr;
  decltype(&::isc_get_client_major_version) isc_get_client_major_version = nullptr;
  decltype(&::isc_get_client_minor_version) isc_get_client_minor_version = nullptr;
};

// Pure interface over the client calls. The methods returning ISC_STATUS take the status vector as
// a0, which must have room for 20 ISC_STATUS elements; the library returns its error code, 0 on
// success. Virtual inheritance lets a class that reaches IZPlainDriver by several virtual paths
// hold a single copy of it.
class IZInterbasePlainDriver : public virtual IZPlainDriver {
 public:
  static constexpr TGUID IID = MakeGuid("AE2C4379-4E47-4752-BC01-D405ACC337F5");

  // Returns the table by value: 59 pointers, or 472 bytes on a 64-bit platform. The copy is a
  // snapshot, so one taken before the library is loaded keeps its empty slots. Test a slot for
  // null before calling through it.
  virtual TZFirebird_API GetFirebirdAPI() = 0;
  // The reference points into the driver and is valid only while the driver lives. The index is
  // the server's character-set ID, 0 to 69; operator[] does not check the range.
  virtual const TZFirebirdCodePageArray& GetCodePageArray() = 0;
  // The handle behind a3 must be zero on entry, or the library rejects the call. A name length of
  // 0 in a1 means that a2 is null-terminated. a4 and a5 are the length and bytes of the database
  // parameter block, which carries items such as user name and password.
  virtual ISC_STATUS isc_attach_database(ISC_STATUS* a0, short a1, const ISC_SCHAR* a2, isc_db_handle* a3,
                                         short a4, const ISC_SCHAR* a5) = 0;
  // On success the library sets the handle to zero, so the same variable can be used for a new
  // attach.
  virtual ISC_STATUS isc_detach_database(ISC_STATUS* a0, isc_db_handle* a1) = 0;
  // Deletes the database itself, not just the connection, and needs a handle that is already
  // attached.
  virtual ISC_STATUS isc_drop_database(ISC_STATUS* a0, isc_db_handle* a1) = 0;
  virtual ISC_STATUS isc_create_database(ISC_STATUS* a0, short a1, const ISC_SCHAR* a2, isc_db_handle* a3,
                                         short a4, const ISC_SCHAR* a5, short a6) = 0;
  // a2 and a3 give the list of requested items, a4 and a5 the result buffer. Each value in the
  // result is an item byte, a two-byte length with the low byte first, then the data;
  // isc_vax_integer decodes the length. A buffer that is too small is reported inside the result
  // by isc_info_truncated, so check for that item as well as for the returned status.
  virtual ISC_STATUS isc_database_info(ISC_STATUS* a0, isc_db_handle* a1, short a2, const ISC_SCHAR* a3,
                                       short a4, ISC_SCHAR* a5) = 0;
  virtual ISC_STATUS isc_array_gen_sdl(ISC_STATUS* a0, const ISC_ARRAY_DESC* a1, ISC_SHORT* a2, ISC_UCHAR* a3,
                                       ISC_SHORT* a4) = 0;
  // a6 works in both directions: on entry it holds the size of the buffer a5 in bytes, on return
  // the number of bytes the slice took.
  virtual ISC_STATUS isc_array_get_slice(ISC_STATUS* a0, isc_db_handle* a1, isc_tr_handle* a2, ISC_QUAD* a3,
                                         const ISC_ARRAY_DESC* a4, void* a5, ISC_LONG* a6) = 0;
  // Fills in the dimension bounds as well as the element type and size; isc_array_lookup_desc
  // leaves the bounds to the caller.
  virtual ISC_STATUS isc_array_lookup_bounds(ISC_STATUS* a0, isc_db_handle* a1, isc_tr_handle* a2,
                                             const ISC_SCHAR* a3, const ISC_SCHAR* a4,
                                             ISC_ARRAY_DESC* a5) = 0;
  virtual ISC_STATUS isc_array_lookup_desc(ISC_STATUS* a0, isc_db_handle* a1, isc_tr_handle* a2,
                                           const ISC_SCHAR* a3, const ISC_SCHAR* a4, ISC_ARRAY_DESC* a5) = 0;
  // Builds the descriptor from the caller's values alone. It takes no database or transaction
  // handle, so nothing is checked against the real column.
  virtual ISC_STATUS isc_array_set_desc(ISC_STATUS* a0, const ISC_SCHAR* a1, const ISC_SCHAR* a2,
                                        const short* a3, const short* a4, const short* a5,
                                        ISC_ARRAY_DESC* a6) = 0;
  // The array ID in a3 is updated by the call. The new ID must then be written to the row with an
  // INSERT or UPDATE, otherwise the stored data is not attached to any record.
  virtual ISC_STATUS isc_array_put_slice(ISC_STATUS* a0, isc_db_handle* a1, isc_tr_handle* a2, ISC_QUAD* a3,
                                         const ISC_ARRAY_DESC* a4, void* a5, ISC_LONG* a6) = 0;
  // Releases memory that the library itself allocated, such as the two buffers from
  // isc_event_block. Such memory must not go to delete or free, since the library may use another
  // heap.
  virtual ISC_LONG isc_free(ISC_SCHAR* a0) = 0;
  // Reduces a status vector to one SQLCODE, for example -803 for a duplicate key. That number can
  // be passed to isc_sql_interprete for its text; the narrowing to short there loses nothing, as
  // SQLCODEs are small.
  virtual ISC_LONG isc_sqlcode(const ISC_STATUS* a0) = 0;
  virtual void isc_sql_interprete(short a0, ISC_SCHAR* a1, short a2) = 0;
  // The library function is variadic and reads one group of database handle, parameter length and
  // parameter block for each database counted in a2. This signature carries exactly one group, so
  // a2 must be 1; a larger count would make the library read arguments that were not passed. Use
  // isc_start_multiple to span several databases.
  virtual ISC_STATUS isc_start_transaction(ISC_STATUS* a0, isc_tr_handle* a1, short a2, isc_db_handle* a3,
                                           unsigned short a4, const ISC_SCHAR* a5) = 0;
  // a3 points to an array of a2 ISC_TEB entries, each holding a database handle address and its
  // parameter block. Unlike the variadic form, it allows the number of databases to be decided at
  // run time.
  virtual ISC_STATUS isc_start_multiple(ISC_STATUS* a0, isc_tr_handle* a1, short a2, void* a3) = 0;
  virtual ISC_STATUS isc_rollback_transaction(ISC_STATUS* a0, isc_tr_handle* a1) = 0;
  // The retaining forms end the current work but keep the transaction handle usable, so the next
  // statement needs no new start. The plain commit and rollback set the handle to zero, after
  // which a new transaction must be started.
  virtual ISC_STATUS isc_rollback_retaining(ISC_STATUS* a0, isc_tr_handle* a1) = 0;
  virtual ISC_STATUS isc_commit_retaining(ISC_STATUS* a0, isc_tr_handle* a1) = 0;
  virtual ISC_STATUS isc_commit_transaction(ISC_STATUS* a0, isc_tr_handle* a1) = 0;
  virtual ISC_STATUS isc_dsql_allocate_statement(ISC_STATUS* a0, isc_db_handle* a1, isc_stmt_handle* a2) = 0;
  // Differs from isc_dsql_allocate_statement in that the library remembers the address of the
  // handle and clears it when the database is detached. The variable behind a2 must therefore stay
  // in place as long as the attachment does.
  virtual ISC_STATUS isc_dsql_alloc_statement2(ISC_STATUS* a0, isc_db_handle* a1, isc_stmt_handle* a2) = 0;
  // Describes the output columns of a prepared statement. The caller sets sqln to the number of
  // entries it allocated, and the library sets sqld to the number needed. With sqln 1 and five
  // columns, sqld comes back as 5: reallocate with XSQLDA_LENGTH(5), set sqln to 5 and describe
  // again.
  virtual ISC_STATUS isc_dsql_describe(ISC_STATUS* a0, isc_stmt_handle* a1, unsigned short a2,
                                       XSQLDA* a3) = 0;
  // Same sizing rule as isc_dsql_describe, but for the input parameters, the question marks in the
  // statement.
  virtual ISC_STATUS isc_dsql_describe_bind(ISC_STATUS* a0, isc_stmt_handle* a1, unsigned short a2,
                                            XSQLDA* a3) = 0;
  // a4 supplies the input parameters and is null when there are none. For a SELECT this only opens
  // the cursor; rows arrive through isc_dsql_fetch.
  virtual ISC_STATUS isc_dsql_execute(ISC_STATUS* a0, isc_tr_handle* a1, isc_stmt_handle* a2,
                                      unsigned short a3, const XSQLDA* a4) = 0;
  // With an output area in a5 the single result row is returned at once and no cursor is opened,
  // which suits EXECUTE PROCEDURE. A query that may yield several rows needs isc_dsql_execute and
  // isc_dsql_fetch instead.
  virtual ISC_STATUS isc_dsql_execute2(ISC_STATUS* a0, isc_tr_handle* a1, isc_stmt_handle* a2,
                                       unsigned short a3, const XSQLDA* a4, const XSQLDA* a5) = 0;
  // Prepares and executes in one step without a statement handle, so it suits statements that run
  // once and return no rows. a3 is the text length, 0 for null-terminated text, and a5 the SQL
  // dialect.
  virtual ISC_STATUS isc_dsql_execute_immediate(ISC_STATUS* a0, isc_db_handle* a1, isc_tr_handle* a2,
                                                unsigned short a3, const ISC_SCHAR* a4, unsigned short a5,
                                                const XSQLDA* a6) = 0;
  // Returns 0 when a row was read and 100 when there are no more; other values are errors.
  // Treating every nonzero result as a failure would turn the normal end of a result set into an
  // error.
  virtual ISC_STATUS isc_dsql_fetch(ISC_STATUS* a0, isc_stmt_handle* a1, unsigned short a2,
                                    const XSQLDA* a3) = 0;
  // a2 chooses the effect: DSQL_close closes the cursor but leaves the statement prepared for
  // another execute, while DSQL_drop releases the statement and its handle. A cursor must be
  // closed before its statement is executed again.
  virtual ISC_STATUS isc_dsql_free_statement(ISC_STATUS* a0, isc_stmt_handle* a1, unsigned short a2) = 0;
  // The handle must have been allocated first. If a6 is given, the output columns are described in
  // the same call, under the sizing rule of isc_dsql_describe; null skips that step.
  virtual ISC_STATUS isc_dsql_prepare(ISC_STATUS* a0, isc_tr_handle* a1, isc_stmt_handle* a2,
                                      unsigned short a3, const ISC_SCHAR* a4, unsigned short a5,
                                      XSQLDA* a6) = 0;
  virtual ISC_STATUS isc_dsql_set_cursor_name(ISC_STATUS* a0, isc_stmt_handle* a1, const ISC_SCHAR* a2,
                                              unsigned short a3) = 0;
  virtual ISC_STATUS isc_dsql_sql_info(ISC_STATUS* a0, isc_stmt_handle* a1, short a2, const ISC_SCHAR* a3,
                                       short a4, ISC_SCHAR* a5) = 0;
  // a4 is the blob ID read from a row, and the handle in a3 must be zero on entry. Segments are
  // then read until the end and the handle is closed.
  virtual ISC_STATUS isc_open_blob2(ISC_STATUS* a0, isc_db_handle* a1, isc_tr_handle* a2, isc_blob_handle* a3,
                                    ISC_QUAD* a4, ISC_USHORT a5, const ISC_UCHAR* a6) = 0;
  // Here the blob ID in a4 is an output. Write the segments, close the blob, then store the ID in
  // a row; until then no record refers to it.
  virtual ISC_STATUS isc_create_blob2(ISC_STATUS* a0, isc_db_handle* a1, isc_tr_handle* a2,
                                      isc_blob_handle* a3, ISC_QUAD* a4, short a5, const ISC_SCHAR* a6) = 0;
  virtual ISC_STATUS isc_blob_info(ISC_STATUS* a0, isc_blob_handle* a1, short a2, const ISC_SCHAR* a3,
                                   short a4, ISC_SCHAR* a5) = 0;
  // Closing a newly created blob completes it, while isc_cancel_blob discards what was written.
  // After a failed write, cancel is the right way to release the handle.
  virtual ISC_STATUS isc_close_blob(ISC_STATUS* a0, isc_blob_handle* a1) = 0;
  virtual ISC_STATUS isc_cancel_blob(ISC_STATUS* a0, isc_blob_handle* a1) = 0;
  // A nonzero result is not always an error: isc_segment means that the segment was longer than
  // the buffer and the next call continues it, and isc_segstr_eof marks the end of the blob. a2
  // receives the bytes actually read, which may be fewer than the buffer size in a3.
  virtual ISC_STATUS isc_get_segment(ISC_STATUS* a0, isc_blob_handle* a1, unsigned short* a2,
                                     unsigned short a3, ISC_SCHAR* a4) = 0;
  // The length is an unsigned short, so one call writes at most 65535 bytes. A value of 100000
  // bytes needs at least two calls, for example 65535 and then 34465.
  virtual ISC_STATUS isc_put_segment(ISC_STATUS* a0, isc_blob_handle* a1, unsigned short a2,
                                     const ISC_SCHAR* a3) = 0;
  // Compares the old counts in a2 with the new ones in a3, stores the differences in a0 and copies
  // the new block over the old one. An event that went from 2 to 5 gives 3, and the next
  // comparison starts from 5. The first notification after queueing only sets the starting counts
  // and does not report real events.
  virtual void isc_event_counts(ISC_ULONG* a0, short a1, ISC_UCHAR* a2, const ISC_UCHAR* a3) = 0;
  virtual ISC_STATUS isc_cancel_events(ISC_STATUS* a0, isc_db_handle* a1, ISC_LONG* a2) = 0;
  // Each request yields one notification, so it must be queued again to keep listening. The
  // callback runs asynchronously, outside the calling thread's control, so a6 and what it points
  // to must stay valid until it has fired or isc_cancel_events has ended the request. a2 receives
  // the ID needed for cancelling.
  virtual ISC_STATUS isc_que_events(ISC_STATUS* a0, isc_db_handle* a1, ISC_LONG* a2, short a3,
                                    const ISC_UCHAR* a4, ISC_EVENT_CALLBACK a5, void* a6) = 0;
  // The void* in the date and time methods points to a C struct tm, with years counted from 1900
  // and months from 0. March 2024 is thus tm_year 124 and tm_mon 2.
  virtual void isc_decode_date(const ISC_QUAD* a0, void* a1) = 0;
  virtual void isc_encode_date(const void* a0, ISC_QUAD* a1) = 0;
  // Reads a1 bytes with the low byte first, whatever the host's byte order: 04 00 gives 4.
  // isc_portable_integer does the same but returns 64 bits, so it can take values up to eight
  // bytes long.
  virtual ISC_LONG isc_vax_integer(const ISC_SCHAR* a0, short a1) = 0;
  virtual ISC_INT64 isc_portable_integer(const ISC_UCHAR* a0, short a1) = 0;
  virtual void isc_decode_sql_date(const ISC_DATE* a0, void* a1) = 0;
  // ISC_TIME counts ten-thousandths of a second, but struct tm has no field below a second, so
  // fractions are lost. Read them from the raw value with a remainder by 10000 where they matter.
  virtual void isc_decode_sql_time(const ISC_TIME* a0, void* a1) = 0;
  virtual void isc_decode_timestamp(const ISC_TIMESTAMP* a0, void* a1) = 0;
  virtual void isc_encode_sql_date(const void* a0, ISC_DATE* a1) = 0;
  // Yields whole seconds only: 01:00:00 becomes 3600 * 10000 = 36000000. A fraction must be added
  // to the result by the caller.
  virtual void isc_encode_sql_time(const void* a0, ISC_TIME* a1) = 0;
  virtual void isc_encode_timestamp(const void* a0, ISC_TIMESTAMP* a1) = 0;
  // Copies the next message of the status vector into Buffer (at least 1024
  // bytes) and advances StatusVector; 0 at the end.
  virtual ISC_LONG isc_interprete(ISC_SCHAR* Buffer, const ISC_STATUS** StatusVector) = 0;
  // The names are passed as the library's variable argument list.
  virtual ISC_LONG isc_event_block(ISC_UCHAR** EventBuffer, ISC_UCHAR** ResultBuffer, ISC_USHORT Count,
                                   const char* const* Names) = 0;
  // The client's version text, "unknown" when the library cannot tell.
  virtual std::string isc_get_client_version() = 0;
  // 0 when the library lacks either number function.
  virtual int isc_get_client_major_version() = 0;
  // 0 is ambiguous here, as a release such as 3.0 also has minor number 0. Check the major number
  // first to tell whether the version is known.
  virtual int isc_get_client_minor_version() = 0;
};

// Shared by every protocol below: it owns the function table and the code-page array and
// implements the client calls once. The protocol classes differ in their constructors, names,
// character sets and Clone.
class TZFirebirdBaseDriver : public TZAbstractPlainDriver, public virtual IZInterbasePlainDriver {
 public:
  TZFirebird_API GetFirebirdAPI() override { return FApi; }
  const TZFirebirdCodePageArray& GetCodePageArray() override { return FCodePageArray; }
  ISC_STATUS isc_attach_database(ISC_STATUS* a0, short a1, const ISC_SCHAR* a2, isc_db_handle* a3, short a4,
                                 const ISC_SCHAR* a5) override;
  ISC_STATUS isc_detach_database(ISC_STATUS* a0, isc_db_handle* a1) override;
  ISC_STATUS isc_drop_database(ISC_STATUS* a0, isc_db_handle* a1) override;
  ISC_STATUS isc_create_database(ISC_STATUS* a0, short a1, const ISC_SCHAR* a2, isc_db_handle* a3, short a4,
                                 const ISC_SCHAR* a5, short a6) override;
  ISC_STATUS isc_database_info(ISC_STATUS* a0, isc_db_handle* a1, short a2, const ISC_SCHAR* a3, short a4,
                               ISC_SCHAR* a5) override;
  ISC_STATUS isc_array_gen_sdl(ISC_STATUS* a0, const ISC_ARRAY_DESC* a1, ISC_SHORT* a2, ISC_UCHAR* a3,
                               ISC_SHORT* a4) override;
  ISC_STATUS isc_array_get_slice(ISC_STATUS* a0, isc_db_handle* a1, isc_tr_handle* a2, ISC_QUAD* a3,
                                 const ISC_ARRAY_DESC* a4, void* a5, ISC_LONG* a6) override;
  ISC_STATUS isc_array_lookup_bounds(ISC_STATUS* a0, isc_db_handle* a1, isc_tr_handle* a2,
                                     const ISC_SCHAR* a3, const ISC_SCHAR* a4, ISC_ARRAY_DESC* a5) override;
  ISC_STATUS isc_array_lookup_desc(ISC_STATUS* a0, isc_db_handle* a1, isc_tr_handle* a2, const ISC_SCHAR* a3,
                                   const ISC_SCHAR* a4, ISC_ARRAY_DESC* a5) override;
  ISC_STATUS isc_array_set_desc(ISC_STATUS* a0, const ISC_SCHAR* a1, const ISC_SCHAR* a2, const short* a3,
                                const short* a4, const short* a5, ISC_ARRAY_DESC* a6) override;
  ISC_STATUS isc_array_put_slice(ISC_STATUS* a0, isc_db_handle* a1, isc_tr_handle* a2, ISC_QUAD* a3,
                                 const ISC_ARRAY_DESC* a4, void* a5, ISC_LONG* a6) override;
  ISC_LONG isc_free(ISC_SCHAR* a0) override;
  ISC_LONG isc_sqlcode(const ISC_STATUS* a0) override;
  void isc_sql_interprete(short a0, ISC_SCHAR* a1, short a2) override;
  ISC_STATUS isc_start_transaction(ISC_STATUS* a0, isc_tr_handle* a1, short a2, isc_db_handle* a3,
                                   unsigned short a4, const ISC_SCHAR* a5) override;
  ISC_STATUS isc_start_multiple(ISC_STATUS* a0, isc_tr_handle* a1, short a2, void* a3) override;
  ISC_STATUS isc_rollback_transaction(ISC_STATUS* a0, isc_tr_handle* a1) override;
  ISC_STATUS isc_rollback_retaining(ISC_STATUS* a0, isc_tr_handle* a1) override;
  ISC_STATUS isc_commit_retaining(ISC_STATUS* a0, isc_tr_handle* a1) override;
  ISC_STATUS isc_commit_transaction(ISC_STATUS* a0, isc_tr_handle* a1) override;
  ISC_STATUS isc_dsql_allocate_statement(ISC_STATUS* a0, isc_db_handle* a1, isc_stmt_handle* a2) override;
  ISC_STATUS isc_dsql_alloc_statement2(ISC_STATUS* a0, isc_db_handle* a1, isc_stmt_handle* a2) override;
  ISC_STATUS isc_dsql_describe(ISC_STATUS* a0, isc_stmt_handle* a1, unsigned short a2, XSQLDA* a3) override;
  ISC_STATUS isc_dsql_describe_bind(ISC_STATUS* a0, isc_stmt_handle* a1, unsigned short a2,
                                    XSQLDA* a3) override;
  ISC_STATUS isc_dsql_execute(ISC_STATUS* a0, isc_tr_handle* a1, isc_stmt_handle* a2, unsigned short a3,
                              const XSQLDA* a4) override;
  ISC_STATUS isc_dsql_execute2(ISC_STATUS* a0, isc_tr_handle* a1, isc_stmt_handle* a2, unsigned short a3,
                               const XSQLDA* a4, const XSQLDA* a5) override;
  ISC_STATUS isc_dsql_execute_immediate(ISC_STATUS* a0, isc_db_handle* a1, isc_tr_handle* a2,
                                        unsigned short a3, const ISC_SCHAR* a4, unsigned short a5,
                                        const XSQLDA* a6) override;
  ISC_STATUS isc_dsql_fetch(ISC_STATUS* a0, isc_stmt_handle* a1, unsigned short a2,
                            const XSQLDA* a3) override;
  ISC_STATUS isc_dsql_free_statement(ISC_STATUS* a0, isc_stmt_handle* a1, unsigned short a2) override;
  ISC_STATUS isc_dsql_prepare(ISC_STATUS* a0, isc_tr_handle* a1, isc_stmt_handle* a2, unsigned short a3,
                              const ISC_SCHAR* a4, unsigned short a5, XSQLDA* a6) override;
  ISC_STATUS isc_dsql_set_cursor_name(ISC_STATUS* a0, isc_stmt_handle* a1, const ISC_SCHAR* a2,
                                      unsigned short a3) override;
  ISC_STATUS isc_dsql_sql_info(ISC_STATUS* a0, isc_stmt_handle* a1, short a2, const ISC_SCHAR* a3, short a4,
                               ISC_SCHAR* a5) override;
  ISC_STATUS isc_open_blob2(ISC_STATUS* a0, isc_db_handle* a1, isc_tr_handle* a2, isc_blob_handle* a3,
                            ISC_QUAD* a4, ISC_USHORT a5, const ISC_UCHAR* a6) override;
  ISC_STATUS isc_create_blob2(ISC_STATUS* a0, isc_db_handle* a1, isc_tr_handle* a2, isc_blob_handle* a3,
                              ISC_QUAD* a4, short a5, const ISC_SCHAR* a6) override;
  ISC_STATUS isc_blob_info(ISC_STATUS* a0, isc_blob_handle* a1, short a2, const ISC_SCHAR* a3, short a4,
                           ISC_SCHAR* a5) override;
  ISC_STATUS isc_close_blob(ISC_STATUS* a0, isc_blob_handle* a1) override;
  ISC_STATUS isc_cancel_blob(ISC_STATUS* a0, isc_blob_handle* a1) override;
  ISC_STATUS isc_get_segment(ISC_STATUS* a0, isc_blob_handle* a1, unsigned short* a2, unsigned short a3,
                             ISC_SCHAR* a4) override;
  ISC_STATUS isc_put_segment(ISC_STATUS* a0, isc_blob_handle* a1, unsigned short a2,
                             const ISC_SCHAR* a3) override;
  void isc_event_counts(ISC_ULONG* a0, short a1, ISC_UCHAR* a2, const ISC_UCHAR* a3) override;
  ISC_STATUS isc_cancel_events(ISC_STATUS* a0, isc_db_handle* a1, ISC_LONG* a2) override;
  ISC_STATUS isc_que_events(ISC_STATUS* a0, isc_db_handle* a1, ISC_LONG* a2, short a3, const ISC_UCHAR* a4,
                            ISC_EVENT_CALLBACK a5, void* a6) override;
  void isc_decode_date(const ISC_QUAD* a0, void* a1) override;
  void isc_encode_date(const void* a0, ISC_QUAD* a1) override;
  ISC_LONG isc_vax_integer(const ISC_SCHAR* a0, short a1) override;
  ISC_INT64 isc_portable_integer(const ISC_UCHAR* a0, short a1) override;
  void isc_decode_sql_date(const ISC_DATE* a0, void* a1) override;
  void isc_decode_sql_time(const ISC_TIME* a0, void* a1) override;
  void isc_decode_timestamp(const ISC_TIMESTAMP* a0, void* a1) override;
  void isc_encode_sql_date(const void* a0, ISC_DATE* a1) override;
  void isc_encode_sql_time(const void* a0, ISC_TIME* a1) override;
  void isc_encode_timestamp(const void* a0, ISC_TIMESTAMP* a1) override;
  // Not part of IZInterbasePlainDriver, hence no override. Code that holds only the interface can
  // reach this entry point through the table from GetFirebirdAPI.
  ISC_STATUS isc_transaction_info(ISC_STATUS* a0, isc_tr_handle* a1, short a2, const ISC_SCHAR* a3, short a4,
                                  ISC_SCHAR* a5);
  // The caller's pointer itself is moved, so pass the address of a copy and keep the original to
  // read the status vector again.
  ISC_LONG isc_interprete(ISC_SCHAR* Buffer, const ISC_STATUS** StatusVector) override;
  // Names must hold at least Count entries. The two buffers are allocated by the library and are
  // released with isc_free; the returned length is the one isc_que_events and isc_event_counts
  // expect.
  ISC_LONG isc_event_block(ISC_UCHAR** EventBuffer, ISC_UCHAR** ResultBuffer, ISC_USHORT Count,
                           const char* const* Names) override;
  std::string isc_get_client_version() override;
  int isc_get_client_major_version() override;
  int isc_get_client_minor_version() override;

  // The default for InterBase 6 and Firebird 1.0 and 1.5, embedded 1.5 included. The 2.0, 2.1 and
  // 2.5 classes override it with UTF8, which the server offers from 2.0 on.
  UnicodeString GetUnicodeCodePageName() override { return u"UNICODE_FSS"; }

 protected:
  // Protected, so only a protocol class can be created, never the bare base.
  TZFirebirdBaseDriver();

  void LoadApi() override;
  // Virtual because later protocols know more character sets. While this base's constructor runs,
  // a call to it reaches this version and not an override, so a protocol's own list can only be
  // loaded from that protocol's constructor or later.
  void LoadCodePages() override;
  // Registers the character sets and fills the ID to code-page array.
  void LoadCodePagesAndArray();
  // Each protocol's own group of character sets, added after its parent's.
  void Add15CodePages();
  // The 2.0, 2.1 and 2.5 classes derive directly from this base and not from one another, so C++
  // inheritance does not pass on an earlier version's LoadCodePages. Keeping the groups here lets
  // each override combine those it needs.
  void Add20CodePages();
  void Add21CodePages();
  void Add25CodePages();

  TZFirebird_API FApi;
  // Value-initialised, so an ID that no character set fills reads as 0 and not as garbage.
  TZFirebirdCodePageArray FCodePageArray{};
};

// Generates a protocol class that changes nothing but its constructor, Clone and names; the
// constructor is only declared and needs its own definition. Clone builds a fresh driver and
// copies no state. The macro has no place for further overrides, so classes that change the
// character sets are written out. The closing semicolon comes from the place of use.
#define TMX_FIREBIRD_PLAIN_DRIVER(Class, Parent, Protocol, Description) \
  class Class : public Parent {                                         \
   public:                                                              \
    Class();                                                            \
    Ref<IZPlainDriver> Clone() override { return MakeRef<Class>(); }    \
    UnicodeString GetProtocol() override { return Protocol; }           \
    UnicodeString GetDescription() override { return Description; }     \
  }

TMX_FIREBIRD_PLAIN_DRIVER(TZInterbase6PlainDriver, TZFirebirdBaseDriver, u"interbase-6",
                          u"Native Plain Driver for Interbase 6");
TMX_FIREBIRD_PLAIN_DRIVER(TZFirebird10PlainDriver, TZFirebirdBaseDriver, u"firebird-1.0",
                          u"Native Plain Driver for Firebird 1.0");

class TZFirebird15PlainDriver : public TZFirebirdBaseDriver {
 public:
  TZFirebird15PlainDriver();
  Ref<IZPlainDriver> Clone() override { return MakeRef<TZFirebird15PlainDriver>(); }
  UnicodeString GetProtocol() override { return u"firebird-1.5"; }
  UnicodeString GetDescription() override { return u"Native Plain Driver for Firebird 1.5"; }

 protected:
  void LoadCodePages() override;
};
// Deriving from the 1.5 client class passes on its character sets and its Unicode name. The
// protocol strings differ by one letter, firebirdd against firebird, so a lookup must compare the
// whole name.
TMX_FIREBIRD_PLAIN_DRIVER(TZFirebirdD15PlainDriver, TZFirebird15PlainDriver, u"firebirdd-1.5",
                          u"Native Plain Driver for Firebird Embedded 1.5");

class TZFirebird20PlainDriver : public TZFirebirdBaseDriver {
 public:
  TZFirebird20PlainDriver();
  Ref<IZPlainDriver> Clone() override { return MakeRef<TZFirebird20PlainDriver>(); }
  UnicodeString GetProtocol() override { return u"firebird-2.0"; }
  UnicodeString GetDescription() override { return u"Native Plain Driver for Firebird 2.0"; }
  UnicodeString GetUnicodeCodePageName() override { return u"UTF8"; }

 protected:
  // Replaces the base version instead of adding to it, unless the override itself calls the shared
  // steps.
  void LoadCodePages() override;
};
TMX_FIREBIRD_PLAIN_DRIVER(TZFirebirdD20PlainDriver, TZFirebird20PlainDriver, u"firebirdd-2.0",
                          u"Native Plain Driver for Firebird Embedded 2.0");

class TZFirebird21PlainDriver : public TZFirebirdBaseDriver {
 public:
  TZFirebird21PlainDriver();
  Ref<IZPlainDriver> Clone() override { return MakeRef<TZFirebird21PlainDriver>(); }
  UnicodeString GetProtocol() override { return u"firebird-2.1"; }
  UnicodeString GetDescription() override { return u"Native Plain Driver for Firebird 2.1"; }
  UnicodeString GetUnicodeCodePageName() override { return u"UTF8"; }

 protected:
  void LoadCodePages() override;
};
TMX_FIREBIRD_PLAIN_DRIVER(TZFirebirdD21PlainDriver, TZFirebird21PlainDriver, u"firebirdd-2.1",
                          u"Native Plain Driver for Firebird Embedded 2.1");

class TZFirebird25PlainDriver : public TZFirebirdBaseDriver {
 public:
  TZFirebird25PlainDriver();
  Ref<IZPlainDriver> Clone() override { return MakeRef<TZFirebird25PlainDriver>(); }
  UnicodeString GetProtocol() override { return u"firebird-2.5"; }
  UnicodeString GetDescription() override { return u"Native Plain Driver for Firebird 2.5"; }
  UnicodeString GetUnicodeCodePageName() override { return u"UTF8"; }

 protected:
  void LoadCodePages() override;
};
// Inherits UTF8 and the 2.5 character sets, and is in turn the parent of the embedded 3.0 driver,
// so a change here affects both.
TMX_FIREBIRD_PLAIN_DRIVER(TZFirebirdD25PlainDriver, TZFirebird25PlainDriver, u"firebirdd-2.5",
                          u"Native Plain Driver for Firebird Embedded 2.5");

// The 3.0 protocols share the 2.5 library lists and character sets.
class TZFirebird30PlainDriver : public TZFirebird25PlainDriver {
 public:
  // Must be overridden even though nothing else about the driver changes: the inherited Clone
  // would return a 2.5 driver that reports firebird-2.5. No constructor is declared, so the
  // implicit one runs the 2.5 constructor.
  Ref<IZPlainDriver> Clone() override { return MakeRef<TZFirebird30PlainDriver>(); }
  UnicodeString GetProtocol() override { return u"firebird-3.0"; }
  UnicodeString GetDescription() override { return u"Native Plain Driver for Firebird 3.0"; }
};
// Derives from the embedded 2.5 class and not from TZFirebird30PlainDriver, because the
// constructor it inherits from decides which libraries are tried. A cast to
// TZFirebird30PlainDriver therefore fails for this driver; the nearest shared base is
// TZFirebird25PlainDriver.
class TZFirebirdD30PlainDriver : public TZFirebirdD25PlainDriver {
 public:
  Ref<IZPlainDriver> Clone() override { return MakeRef<TZFirebirdD30PlainDriver>(); }
  UnicodeString GetProtocol() override { return u"firebirdd-3.0"; }
  UnicodeString GetDescription() override { return u"Native Plain Driver for Firebird Embedded 3.0"; }
};

#undef TMX_FIREBIRD_PLAIN_DRIVER

}  // namespace tmx
