// The query component that programs place on their forms: the editable SQL
// dataset with its properties published.
#pragma once

#include "datasets/ZAbstractDataset.h"

namespace tmx {

class TZQuery : public TZAbstractDataset {
 public:
  explicit TZQuery(TComponent* AOwner = nullptr) : TZAbstractDataset(AOwner) {}
};

}  // namespace tmx
