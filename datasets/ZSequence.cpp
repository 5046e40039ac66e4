/*
 * Keeps a sequence's name, block size and connection, and creates the driver's sequence object
 * from them on demand. Both value and SQL calls go through that lazy step, so the object can be
 * dropped and built again later. Attaching to a connection registers the component there and asks
 * for removal notices, and detaching undoes both.
 */
#include "datasets/ZSequence.h"

#include "datasets/ZAbstractConnection.h"
#include "datasets/ZDatasetUtils.h"
#include "src/core/ZEncoding.h"
#include "src/core/ZMessages.h"

namespace tmx {

TZSequence::TZSequence(TComponent* AOwner) : TComponent(AOwner) {}

TZSequence::~TZSequence() {
  Destroying();
  if (FConnection) FConnection->UnregisterSequence(this);
}

void TZSequence::SetConnection(datasets::TZAbstractConnection* Value) {
  if (Value == FConnection) return;
  // The object came from the old connection, so it must not outlive the switch.
  FSequence.reset();
  if (FConnection) {
    FConnection->UnregisterSequence(this);
    RemoveFreeNotification(FConnection);
  }
  FConnection = Value;
  if (!FConnection) return;
  FConnection->RegisterSequence(this);
  FreeNotification(FConnection);
  try {
    // Called for its effect: on a connected connection a refusal surfaces here, while on a closed
    // one nothing is created and the attachment stands.
    Sequence();
  } catch (...) {
    // A driver without sequences refuses: the component stays unattached
    // rather than registered with a connection it did not take.
    FConnection->UnregisterSequence(this);
    RemoveFreeNotification(FConnection);
    FConnection = nullptr;
    throw;
  }
}

void TZSequence::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FConnection) {
    FConnection = nullptr;
    FSequence.reset();
  }
}

const Ref<IZSequence>& TZSequence::Sequence() {
  // While no object exists, each call tries again, so a connection opened later is picked up.
  if (!FSequence && FConnection && FConnection->DbcConnection())
    FSequence = FConnection->DbcConnection()->CreateSequence(U16(FSequenceName), FBlockSize);
  return FSequence;
}

IZSequence& TZSequence::RequireSequence() {
  if (!FConnection) throw EZDatabaseError(SConnectionIsNotAssigned);
  if (!Sequence()) throw EZDatabaseError(SConnectionIsNotOpened);
  return *FSequence;
}

std::int64_t TZSequence::GetNextValue() {
  return RequireSequence().GetNextValue();
}
std::int64_t TZSequence::GetCurrentValue() {
  return RequireSequence().GetCurrentValue();
}

std::string TZSequence::GetNextValueSQL() {
  if (!Sequence()) return "IMPLEMENT";
  return U8(FSequence->GetNextValueSQL());
}

std::string TZSequence::GetCurrentValueSQL() {
  if (!Sequence()) return "IMPLEMENT";
  return U8(FSequence->GetCurrentValueSQL());
}

void TZSequence::CloseSequence() {
  // Name, block size and connection stay, so the next value or SQL call can create a new object.
  FSequence.reset();
}

void TZSequence::SetSequenceName(const std::string& Value) {
  FSequenceName = Value;
  // Without an object the name is only stored, and creation passes it on.
  if (FSequence) FSequence->SetName(U16(Value));
}

void TZSequence::SetBlockSize(int Value) {
  FBlockSize = Value;
  if (FSequence) FSequence->SetBlockSize(Value);
}

}  // namespace tmx
