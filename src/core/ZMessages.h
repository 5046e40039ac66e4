// The message table of the database library: every error and caption text,
// in English, one constant per message.
//
// Texts with placeholders are filled in with "%s" for text and "%d" for
// integers, in the order in which the placeholders appear.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tmx {

// The code page of the message texts (US-ASCII).
inline constexpr std::uint16_t MessageCodePage = 20127;

// clang-format off
#define TMX_ZMESSAGES(X) \
  X(SSQLError1, "SQL Error: %s") \
  X(SSQLError2, "SQL Error: %s Code: %d") \
  X(SSQLError3, "SQL Error: %s Code: %d SQL: %s") \
  X(SSQLError4, "SQL Error: %s Code: %d Message: %s") \
  X(SListCapacityError, "List capacity out of bounds (%d)") \
  X(SListCountError, "List count out of bounds (%d)") \
  X(SListIndexError, "List index out of bounds (%d)") \
  X(SClonningIsNotSupported, "Clonning is not supported by this class") \
  X(SImmutableOpIsNotAllowed, "The operation is not allowed on not changeable collections") \
  X(SStackIsEmpty, "Stack is empty") \
  X(SVariableWasNotFound, "Variable \"%s\" was not found") \
  X(SFunctionWasNotFound, "Function \"%s\" was not found") \
  X(SInternalError, "Internal error") \
  X(SSyntaxErrorNear, "Syntax error near \"%s\"") \
  X(SSyntaxError, "Syntax error") \
  X(SUnknownSymbol, "Unknown symbol \"%s\"") \
  X(SUnexpectedExprEnd, "Unexpected end of expression") \
  X(SRightBraceExpected, ") expected") \
  X(SParametersError, "%d parameters were expected but %d were found") \
  X(SParamValueExceeded, "value of param %d exceeded") \
  X(SExpectedMoreParams, "More than two parameters are expected") \
  X(SInvalidVarByteArray, "Invalid VarByte array") \
  X(SVariableAlreadyExists, "Variable \"%s\" already exists") \
  X(STypesMismatch, "Types mismatch") \
  X(SUnsupportedVariantType, "Unsupported variant type") \
  X(SUnsupportedOperation, "Unsupported operation") \
  X(STokenizerIsNotDefined, "Tokenizer is not defined") \
  X(SLibraryNotFound, "None of the dynamic libraries can be found or is not loadable: %s " \
    "!\n\rUse TZConnection.LibraryLocation if the location is invalid.") \
  X(SLibraryNotCompatible, "Client-Library %s found but could not be loaded. Check compile-target " \
    "and library compatibility!") \
  X(SEncodeDateIsNotSupported, "This version does not support isc_encode_sql_date") \
  X(SEncodeTimeIsNotSupported, "This version does not support isc_encode_sql_time") \
  X(SEncodeTimestampIsNotSupported, "This version does not support isc_encode_sql_timestamp") \
  X(SDecodeDateIsNotSupported, "This version does not support isc_decode_sql_date") \
  X(SDecodeTimeIsNotSupported, "This version does not support isc_decode_sql_time") \
  X(SDecodeTimestampIsNotSupported, "This version does not support isc_decode_sql_timestamp") \
  X(SCanNotRetrieveResultSetData, "Cannot retrieve Resultset data") \
  X(SRowBufferIsNotAssigned, "Row buffer is not assigned") \
  X(SColumnIsNotAccessable, "Column with index %d is not accessable") \
  X(SConvertionIsNotPossible, "Convertion is not possible for column %d from %s to %s") \
  X(SCanNotAccessBlobRecord, "Cannot access blob record in column %d with type %s") \
  X(SRowDataIsNotAvailable, "Row data is not available") \
  X(SResolverIsNotSpecified, "Resolver is not specified for this ResultSet") \
  X(SResultsetIsAlreadyOpened, "Resultset is already open") \
  X(SCanNotUpdateEmptyRow, "Cannot update an empty row") \
  X(SCanNotUpdateDeletedRow, "Cannot update a deleted row") \
  X(SCanNotDeleteEmptyRow, "Cannot delete an empty row") \
  X(SCannotUseCommit, "You cannot use COMMIT in AUTOCOMMIT mode") \
  X(SCannotUseRollBack, "You cannot use ROLLBACK in AUTOCOMMIT mode") \
  X(SCanNotUpdateComplexQuery, "Cannot update a complex query with more then one table") \
  X(SCanNotUpdateThisQueryType, "Cannot update this query type") \
  X(SDriverWasNotFound, "Requested database driver was not found") \
  X(SCanNotConnectToServer, "Cannot connect to SQL server") \
  X(STableIsNotSpecified, "Table is not specified") \
  X(SLiveResultSetsAreNotSupported, "Live query is not supported by this class") \
  X(SInvalidInputParameterCount, "Input parameter count is less then expected") \
  X(SIsolationIsNotSupported, "Transaction isolation level is not supported") \
  X(SColumnWasNotFound, "Column with name \"%s\" was not found") \
  X(SWrongTypeForBlobParameter, "Wrong type for Blob parameter") \
  X(SIncorrectConnectionURL, "Incorrect connection URL: %s") \
  X(SUnsupportedProtocol, "Unsupported protocol: %s") \
  X(SUnsupportedByDriver, "Driver can not support this feature natively: [%s]") \
  X(SConnectionIsNotOpened, "Connection is not opened yet") \
  X(SInvalidOpInAutoCommit, "Invalid operation in AutoCommit mode") \
  X(SInvalidOpInNonAutoCommit, "Invalid operation in non AutoCommit mode") \
  X(SInvalidOpPrepare, "Prepare transaction only possible on matching first(!) Starttransaction") \
  X(SConnectionIsNotAssigned, "Database connection component is not assigned") \
  X(SQueryIsEmpty, "SQL Query is empty") \
  X(SCanNotExecuteMoreQueries, "Cannot execute more then one query") \
  X(SOperationIsNotAllowed1, "Operation is not allowed in FORWARD ONLY mode") \
  X(SOperationIsNotAllowed2, "Operation is not allowed in READ ONLY mode") \
  X(SOperationIsNotAllowed3, "Operation is not allowed in %s mode") \
  X(SOperationIsNotAllowed4, "Operation is not allowed for closed dataset") \
  X(SNoMoreRecords, "No more records in the Resultset") \
  X(SCanNotOpenResultSet, "Can not open a Resultset") \
  X(SCanNotOpenDataSetWhenDestroying, "Cannot open a dataset when the componentstate is dsDestroying") \
  X(SCircularLink, "Datasource makes a circular link") \
  X(SBookmarkWasNotFound, "Bookmark was not found") \
  X(SIncorrectSearchFieldsNumber, "Incorrect number of search field values") \
  X(SInvalidOperationInTrans, "Invalid operation in explicit transaction mode") \
  X(SIncorrectSymbol, "Incorrect symbol in field list \"%s\".") \
  X(SIncorrectToken, "Incorrect token followed by \":\"") \
  X(SIncorrectParamChar, "Invalid value for ParamChar") \
  X(SSelectedTransactionIsolation, "Selected transaction isolation level is not supported") \
  X(SDriverNotSupported, "Driver not supported %s") \
  X(SPattern2Long, "Pattern is too long") \
  X(SDriverNotCapableOutParameters, "Driver is not capable to handle parameters") \
  X(SStatementIsNotAllowed, "Statement is not allowed") \
  X(SStoredProcIsNotAllowed, "The stored proc is not allowed") \
  X(SCannotPerformOperation, "Can not perform operation on closed Resultset") \
  X(SInvalidState, "Invalid state") \
  X(SErrorConvertion, "Convertion error") \
  X(SDataTypeDoesNotSupported, "Data type is not supported") \
  X(SUnsupportedParameterType, "Unsupported parameter type") \
  X(SUnsupportedDataType, "Unsupported data type") \
  X(SErrorConvertionField, "Conversion error for field \"%s\" to SQLType \"%s\"") \
  X(SBadOCI, "Bad OCI version [%s]. Version 8.0.3 or older is required") \
  X(SConnect2AsUser, "Connect to \"%s\" as user \"%s\"") \
  X(SUnknownError, "Unknown error") \
  X(SFieldNotFound1, "Field \"%s\" was not found") \
  X(SFieldNotFound2, "Field %d was not found") \
  X(SLoginPromptFailure, "Can not find default login prompt dialog. Please install a login " \
    "dialog hook in your main program.") \
  X(SPropertyQuery, "The Query may last a while on large databases!") \
  X(SPropertyTables, "You should limit it by Catalog and/or Schema.") \
  X(SPropertyColumns, "You should limit it by Catalog, Schema and/or TableName.") \
  X(SPropertyProcedures, "You should limit it by Catalog and/or Schema.") \
  X(SPropertySequences, "You should limit it by Catalog and/or Schema.") \
  X(SPropertyExecute, "Should the Query be executed anyway?") \
  X(SFormTest, "Tramontix SQL Editor Test") \
  X(SButtonClose, "&Close") \
  X(SFormEditor, "Tramontix SQL Editor") \
  X(STabSheetSelect, "Select SQL") \
  X(SMenuLoad, "Load") \
  X(SMenuSave, "Save") \
  X(SButtonGenerate, "&Generate") \
  X(SButtonCheck, "C&heck") \
  X(SButtonTest, "&Test") \
  X(SButtonOk, "&OK") \
  X(SButtonCancel, "&Cancel") \
  X(STableAlias, "T&able alias") \
  X(SReplaceSQL, "&Replace SQL") \
  X(SDialogOpenTitle, "Open SQL File") \
  X(SDialogSaveTitle, "Save SQL File") \
  X(SSQLEditor, "SQL Editor") \
  X(SDatabaseDialog, "Open existing database") \
  X(SUpdateSQLNoResult, "Update Refresh SQL delivered no resultset") \
  X(SUpdateSQLRefreshStatementcount, "Update Refresh SQL Statement count must be 1") \
  X(SNeedField, "Field %s is required, but not supplied.") \
  X(SFailedtoInitPrepStmt, "Prepared statement failed to initialize") \
  X(SFailedtoPrepareStmt, "Statement failed during prepare process") \
  X(SFailedToBindAllValues, "Application failed to pre-bind all values") \
  X(SAttemptExecOnBadPrep, "Attempt made to execute a statement before a successful preparation.") \
  X(SBindingFailure, "Failed to bind parameter set") \
  X(SPreparedStmtExecFailure, "Prepared statement failed to execute") \
  X(SBoundVarStrIndexMissing, "Bound variable text index \"%s\" does not exist") \
  X(SBindVarOutOfRange, "Bound variable index out of range: %d") \
  X(SFailedToBindResults, "Application failed to bind to the result set") \
  X(SPreviousResultStillOpen, "Previous resultset of this statement is still open") \
  X(SRefreshRowOnlySupportedWithUpdateObject, "The refreshrow method is only supported with an update " \
    "object") \
  X(SMustBeInBrowseMode, "Operation is only allowed in dsBROWSE state") \
  X(SUnKnownParamDataType, "Unknown Param.DataType") \
  X(SFieldReadOnly, "Readonly field can't be assigned a value: %s") \
  X(SInvalidUpdateCount, "%d record(s) updated. Only one record should have been updated.") \
  X(SRowBufferWidthExceeded, "Row buffer width exceeded. Try using fewer or longer columns in SQL query.")
// clang-format on

#define TMX_ZMESSAGE_DECLARE(Name, Text) inline constexpr const char* Name = Text;
// Expands the list once into constants; the message table expands the same list into its rows, so
// one new X line adds both. For example, X(SStackIsEmpty, "Stack is empty") becomes an inline
// constexpr pointer named SStackIsEmpty. Names must be unique within the namespace, or this line
// fails to compile as a redefinition. Each entry except the last must end in a backslash, since
// the list is a single macro. Callers pass some texts straight to printf-style functions, as
// TZSortedList::CheckIndex does with SListIndexError, so a changed placeholder needs a matching
// change in the arguments there.
TMX_ZMESSAGES(TMX_ZMESSAGE_DECLARE)
#undef TMX_ZMESSAGE_DECLARE

// One message with its identifier.
struct TZMessageEntry {
  // The identifier as text, made by the # operator from the constant's own name, so the row of
  // SListIndexError holds "SListIndexError". Renaming a constant therefore changes this string
  // too, which matters to code that looks messages up by name. Names are unique because each one
  // also declares a constant. The pointer refers to a string literal, which lives as long as the
  // program and must not be freed.
  const char* Name;
  // The same pointer as the constant holds, with placeholders such as "%s" still unfilled. It
  // cannot serve as a key, because entries may share a text: SPropertyTables, SPropertyProcedures
  // and SPropertySequences have identical wording. The rows are initialized by position as name,
  // then text, and both fields have the same type, so swapping the two declarations would still
  // compile but exchange their contents.
  const char* Text;
};

// Every message in declaration order.
std::span<const TZMessageEntry> MessageTable();

}  // namespace tmx
