// The memory stream through which a blob or memo field of a query dataset
// is read and written. It shows the large object's own buffer while reading
// and, when opened for writing, hands its content back to the large object
// when it is destroyed.
#pragma once

#include "platform/classes/Streams.h"
#include "platform/dataset/DataTypes.h"
#include "platform/dataset/Fields.h"
#include "src/dbc/ZDbcIntfs.h"

namespace tmx {

class TZBlobStream : public TMemoryStream {
 public:
  TZBlobStream(TField* Field, Ref<IZBlob> Blob, TBlobStreamMode Mode, PZConSettings ConSettings);
  ~TZBlobStream() override;

 private:
  void ShowBlob();
  void WriteBack();
  // The code page in which a memo's text is stored in a character object.
  std::uint16_t MemoCodePage();

  TField* FField;
  Ref<IZBlob> FBlob;
  TBlobStreamMode FMode;
  PZConSettings FConSettings;
};

}  // namespace tmx
