// Which tables a statement text makes, drops, alters, renames or empties:
// what a connection learnt of them (keys, columns, indexes) is forgotten
// when the text runs through it.
#pragma once

#include <vector>

#include "platform/classes/Types.h"

namespace tmx {

class IZTokenizer;

struct TZSchemaChange {
  bool Any = false;      // the text changes the schema
  bool Unknown = false;  // ... in a way whose tables cannot be told
  std::vector<UnicodeString> Tables;  // unquoted, without schema or catalog
};

// Whether the text holds one of the words a schema change starts with (a
// cheap look that spares the tokenizer every other statement).
bool MayChangeSchema(const UnicodeString& SQL);

// Reads every statement of the text (split at ";") with the driver's
// tokenizer: CREATE/RECREATE/DROP/ALTER/TRUNCATE TABLE, RENAME TABLE and
// CREATE INDEX ... ON name their tables; any other statement starting with
// one of those words leaves the change Unknown.
TZSchemaChange AnalyseSchemaChange(const UnicodeString& SQL, IZTokenizer* Tokenizer);

// Whether a name (an entry of a cached catalog key: quoted or not, a LIKE
// pattern with Escape or a plain name) may stand for Table. An empty name
// stands for every table.
bool CatalogNameMayBe(const UnicodeString& Name, const UnicodeString& Table, char16_t Escape);

}  // namespace tmx
