// The sequence component: the values of a database sequence (generator) and
// the SQL expressions that produce them, through the driver's sequence
// object. A value asked of a sequence that cannot be reached raises: a key
// of 0 would be written silently otherwise.
#pragma once

#include <cstdint>
#include <string>

#include "platform/classes/Component.h"
#include "src/dbc/ZDbcIntfs.h"

namespace tmx {

namespace datasets {
class TZAbstractConnection;
}

class TZSequence : public TComponent {
 public:
  explicit TZSequence(TComponent* AOwner = nullptr);
  ~TZSequence() override;

  // Raise EZDatabaseError without a connected connection component.
  std::int64_t GetNextValue();
  std::int64_t GetCurrentValue();
  // The driver's expressions; "IMPLEMENT" without a sequence object.
  std::string GetNextValueSQL();
  std::string GetCurrentValueSQL();
  // Releases the driver's sequence object (the connection closes).
  void CloseSequence();

  datasets::TZAbstractConnection* Connection() const { return FConnection; }
  void SetConnection(datasets::TZAbstractConnection* Value);
  const std::string& SequenceName() const { return FSequenceName; }
  void SetSequenceName(const std::string& Value);
  int BlockSize() const { return FBlockSize; }
  void SetBlockSize(int Value);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // Creates the sequence object when the connection is connected.
  const Ref<IZSequence>& Sequence();
  // The sequence object, or the reason why there is none as EZDatabaseError.
  IZSequence& RequireSequence();

  datasets::TZAbstractConnection* FConnection = nullptr;
  std::string FSequenceName;
  int FBlockSize = 1;
  Ref<IZSequence> FSequence;
};

}  // namespace tmx
