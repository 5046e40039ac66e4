// Database and transaction parameter blocks: byte strings of a version byte
// and tagged entries that the client library takes for an attachment and a
// transaction, built from "isc_dpb_..." and "isc_tpb_..." property lines.
#pragma once

#include <ibase.h>

#include <cstdint>
#include <span>
#include <string>

#include "platform/classes/Classes.h"
#include "src/core/ZEncoding.h"
#include "src/dbc/ZDbcIntfs.h"

namespace tmx {

class IZInterbasePlainDriver;

enum TZIbParamValueType { pvtNotImpl, pvtNone, pvtByteZ, pvtNum, pvtString };

struct TZIbParam {
  const char* Name;
  TZIbParamValueType ValueType;
  std::uint8_t Number;
};

// The transaction existence block isc_start_multiple takes, in the native
// layout: the database handle's address, the TPB's length and address. It
// points into a TPB string that must outlive it.
struct TISC_TEB {
  isc_db_handle* db_handle = nullptr;
  ISC_LONG tpb_length = 0;
  const ISC_SCHAR* tpb_address = nullptr;
};

std::span<const TZIbParam> DatabaseParams();
std::span<const TZIbParam> TransactionParams();

// The first row named exactly Name, or nullptr.
const TZIbParam* FindPBParam(const std::string& Name, std::span<const TZIbParam> Table);

// Splits a property line at its first blank, "=", TAB, LF or CR: the name
// lower-cased and trimmed, the value trimmed. Without a split point the whole
// line is the name, unchanged.
void ExtractParamNameAndValue(const std::string& Line, std::string& Name, std::string& Value);

// Appends the length byte and the little-endian bytes of Value (1, 2 or 4).
void NumToPB(RawByteString& Block, std::int32_t Value);

// The generic builder: the version byte, then one entry per line whose name
// begins with FilterPrefix. An unknown name raises "Unknown PB parameter";
// a text value over 255 bytes raises, since its length byte cannot hold it.
RawByteString BuildPB(const TStrings& Properties, std::uint8_t Version, const std::string& FilterPrefix,
                      std::span<const TZIbParam> Table, std::uint16_t CP);
RawByteString GenerateDPB(const TStrings& Properties, std::uint16_t CP);
RawByteString GenerateTPB(const TStrings& Properties, std::uint16_t CP);
void GenerateTEB(isc_db_handle* DbHandle, const RawByteString& TPB, TISC_TEB& TEB);

// The TPB lines of one transaction kind: isolation, record-version option,
// wait mode and access mode for the level, the user's "isc_tpb_" lines of
// Properties merged in as the level allows (see the .cpp).
void ComposeTPBLines(bool AutoCommit, bool ReadOnly, TZTransactIsolationLevel Level, int ServerVersion,
                     const TStrings& Properties, TStrings& Result);

}  // namespace tmx
