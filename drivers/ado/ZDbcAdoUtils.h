// Type conversion and parameter binding of the ADO driver: ADO data types to
// the library's SQL types and back, values to variants, and the binding of a
// statement parameter to the ADO command.
#pragma once

#include "drivers/ado/ZAdoObjects.h"
#include "src/core/ZEncoding.h"
#include "src/dbc/ZDbcIntfs.h"

namespace tmx {

// The library's type of an ADO data type; text types as UTF-16 or 8-bit by
// the controls' code page.
TZSQLType ConvertAdoToSqlType(int AdoType, TZControlsCodePage CtrlsCPType);
// The ADO data type a parameter of SQLType is bound with. Every type has
// one: an unsigned 64-bit value is bound as adUnsignedBigInt, so that its
// value is kept whole.
ado::DataTypeEnum ConvertSqlTypeToAdo(TZSQLType SQLType);
// The ADO direction of a procedure column kind.
ado::ParameterDirectionEnum ZProcedureColumnType2AdoType(int ProcedureColumnType);
// The variant a parameter value of SQLType is bound with; raises
// "Unsupported parameter type" for the types without a binding.
ado::OleVariant ValueToOleVariant(IZClientVariantManager& Manager, const TZVariant& Value, TZSQLType SQLType);
// Sets parameter ParameterIndex (from 1) of Command to Value, creating the
// parameters up to it when the collection is shorter.
void ADOSetInParam(ado::Command& Command, IZClientVariantManager& Manager, int ParameterIndex,
                   TZSQLType SQLType, const TZVariant& Value, ado::ParameterDirectionEnum Direction);
// Runs Command once per row of the array-bound Values (Count rows, each
// parameter's element of that row bound like a scalar value); the rows
// affected in all.
int ADOBindArrayParams(ado::Command& Command, IZClientVariantManager& Manager,
                       const std::vector<TZVariant>& Values, ado::ParameterDirectionEnum Direction,
                       int Count);
// True when the statement text is a query: it begins (after blanks and
// comments) with SELECT, WITH, SHOW, VALUES or a call that returns rows is
// not known in advance, so only those words count.
bool IsSelect(const UnicodeString& SQL);
// A text's UTF-8 form for messages and logs.
RawByteString AdoRaw(const UnicodeString& Text);

}  // namespace tmx
