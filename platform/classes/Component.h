// The component base: owner and owned children, names, and free notification
// between components that point at each other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/classes/Exception.h"
#include "platform/classes/Object.h"

namespace tmx {

class EComponentError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EComponentError"; }
};

enum TOperation { opInsert, opRemove };

// Component state flags (a set: combine with |).
using TComponentState = unsigned;
constexpr TComponentState csLoading = 0x0001;
constexpr TComponentState csDestroying = 0x0008;
constexpr TComponentState csDesigning = 0x0010;
constexpr TComponentState csFreeNotification = 0x0400;

// Owned components are created with `new` and handed to their owner, which
// destroys them (the last inserted first) when it is destroyed. Destroying a
// component removes it from its owner and tells every component that asked
// for a free notification (and, through the owner, its siblings) by a call of
// Notification(component, opRemove), so that they drop their pointers to it.
//
// A subclass that wants csDestroying set while its own destructor runs calls
// Destroying() first.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const noexcept { return owner_; }

  const std::string& Name() const noexcept { return name_; }
  // A name is empty or an identifier (letters, digits, "_", not starting with
  // a digit), unique among the owner's components without regard to letter
  // case; otherwise EComponentError is raised.
  virtual void SetName(const std::string& name);

  std::intptr_t Tag() const noexcept { return tag_; }
  void SetTag(std::intptr_t tag) noexcept { tag_ = tag; }

  int ComponentCount() const noexcept { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const;
  // Position in the owner's list, or -1 without an owner.
  int ComponentIndex() const;
  // The owned component with that name (letter case ignored), or null.
  TComponent* FindComponent(const std::string& name) const;

  // Takes `component` over from its current owner (if any).
  void InsertComponent(TComponent* component);
  // Gives `component` up without destroying it; it is left without owner.
  void RemoveComponent(TComponent* component);
  // Destroys the owned components, the last one first.
  void DestroyComponents();

  // Asks to be told (through Notification) when `component` is destroyed, and
  // tells `component` when this one is.
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

  TComponentState ComponentState() const noexcept { return state_; }
  bool Designing() const noexcept { return (state_ & csDesigning) != 0; }
  // Marks this component and its children as being designed (not running).
  void SetDesigning(bool value);
  // The owner calls this once the component's properties have been set up.
  void BeginLoading() noexcept { state_ |= csLoading; }
  virtual void Loaded();
  void Destroying() noexcept;

 protected:
  // Told when `component` is inserted into or removed from this component's
  // owner tree, or destroyed after a FreeNotification. The base forgets its
  // notification link and passes the call on to the owned components.
  virtual void Notification(TComponent* component, TOperation operation);

 private:
  void ValidateRename(TComponent* component, const std::string& currentName,
                      const std::string& newName) const;

  TComponent* owner_ = nullptr;
  std::string name_;
  std::intptr_t tag_ = 0;
  TComponentState state_ = 0;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;
};

}  // namespace tmx
