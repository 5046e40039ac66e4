/*
 * Maintains a tree in which an owner deletes its children, and tells interested components when
 * another one comes or goes. Insertions and removals pass through Notification, which travels down
 * the owner's tree. Components under different owners are linked through freeNotifies_, kept on
 * both sides so that either may die first. Destruction marks the whole subtree, tells the linked
 * components, deletes the children and finally leaves the owner.
 */
#include "platform/classes/Component.h"

#include <algorithm>

#include "platform/classes/SysUtils.h"

namespace tmx {

namespace {

bool IsIdentifierStart(unsigned char c) {
  return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Accepts ASCII letters, digits and underscores, with no digit in front: "Edit1" passes, "1Edit"
// and the empty name do not.
bool IsValidIdent(const std::string& name) {
  if (name.empty() || !IsIdentifierStart(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return IsIdentifierStart(static_cast<unsigned char>(c)) || (c >= '0' && c <= '9');
  });
}

void Erase(std::vector<TComponent*>& list, TComponent* item) {
  const auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}

}  // namespace

TComponent::TComponent(TComponent* owner) {
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Marks the whole subtree before any notification goes out, so handlers can see from the state
  // that these components are going away.
  Destroying();
  // Tell everyone who asked; each answer may change the list, so take one at a time.
  while (!freeNotifies_.empty()) {
    TComponent* other = freeNotifies_.back();
    // The link is removed on both sides before the call, so neither can reach the other through it
    // afterwards.
    freeNotifies_.pop_back();
    Erase(other->freeNotifies_, this);
    other->Notification(this, opRemove);  // may destroy `other`: not touched after
  }
  DestroyComponents();
  if (owner_) owner_->RemoveComponent(this);
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount())
    throw EComponentError("List index out of bounds (" + std::to_string(index) + ")");
  return components_[static_cast<size_t>(index)];
}

int TComponent::ComponentIndex() const {
  if (!owner_) return -1;
  const auto& siblings = owner_->components_;
  return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  // Unnamed components are not found by name, and several may share one owner.
  if (name.empty()) return nullptr;
  for (TComponent* c : components_)
    if (SameText(c->name_, name)) return c;
  return nullptr;
}

void TComponent::ValidateRename(TComponent* component, const std::string& currentName,
                                const std::string& newName) const {
  // A change of letter case only, such as "Edit1" to "EDIT1", cannot clash with a sibling and
  // passes.
  if (newName.empty() || SameText(currentName, newName)) return;
  TComponent* existing = FindComponent(newName);
  if (existing && existing != component)
    throw EComponentError("A component named " + newName + " already exists");
}

void TComponent::SetName(const std::string& name) {
  if (name == name_) return;
  if (!name.empty() && !IsValidIdent(name))
    throw EComponentError("'" + name + "' is not a valid component name");
  if (owner_) owner_->ValidateRename(this, name_, name);
  name_ = name;
}

void TComponent::InsertComponent(TComponent* component) {
  if (!component || component->owner_ == this) return;
  // The name is checked before the component leaves its old owner, so a clash raises with both
  // owners unchanged. The empty current name makes the check apply to any name it carries.
  ValidateRename(component, std::string(), component->name_);
  if (component->owner_) component->owner_->RemoveComponent(component);
  components_.push_back(component);
  component->owner_ = this;
  if (Designing()) component->SetDesigning(true);
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  if (!component || component->owner_ != this) return;
  // Sent while the component is still in the list, so it hears of its own removal along with its
  // siblings.
  Notification(component, opRemove);
  Erase(components_, component);
  component->owner_ = nullptr;
}

// Deletes the last child first and rereads the list each round, since a child's destructor may
// remove others.
void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* child = components_.back();
    // Siblings that asked for a free notification hear of the removal.
    if (child->state_ & csFreeNotification) {
      RemoveComponent(child);
    } else {
      components_.pop_back();
      // With no owner set, the child's destructor skips RemoveComponent and no notification is
      // sent for it.
      child->owner_ = nullptr;
    }
    delete child;
  }
}

void TComponent::FreeNotification(TComponent* component) {
  if (!component || component == this) return;
  // Components of one owner hear of each other through the owner already.
  if (!owner_ || component->owner_ != owner_) {
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end()) {
      // Recorded before the mirrored call: that call comes back here, finds the entry and ends the
      // recursion.
      freeNotifies_.push_back(component);
      component->FreeNotification(this);
    }
  }
  // Either one may be destroyed first, also by their common owner: both must
  // then be removed through RemoveComponent so that the other hears of it.
  state_ |= csFreeNotification;
  component->state_ |= csFreeNotification;
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  if (!component) return;
  const auto it = std::find(freeNotifies_.begin(), freeNotifies_.end(), component);
  if (it == freeNotifies_.end()) return;
  // Erased before the mirrored call, which then finds nothing left to remove on this side and
  // stops.
  freeNotifies_.erase(it);
  component->RemoveFreeNotification(this);
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component) RemoveFreeNotification(component);
  // Children may remove themselves while hearing this: walk a copy.
  const std::vector<TComponent*> children = components_;
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    // A child may have been removed or deleted by an earlier handler; its pointer is only compared
    // here, and followed only if it is still listed.
    if (std::find(components_.begin(), components_.end(), *it) != components_.end())
      (*it)->Notification(component, operation);
  }
}

void TComponent::SetDesigning(bool value) {
  if (value)
    state_ |= csDesigning;
  else
    state_ &= ~csDesigning;
  for (TComponent* child : components_) child->SetDesigning(value);
}

void TComponent::Loaded() {
  state_ &= ~csLoading;
}

void TComponent::Destroying() noexcept {
  // An already marked component returns at once, so children destroyed later do not walk their
  // subtrees again.
  if (state_ & csDestroying) return;
  state_ |= csDestroying;
  for (TComponent* child : components_) child->Destroying();
}

}  // namespace tmx
