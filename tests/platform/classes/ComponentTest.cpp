#include "platform/classes/Component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tmx {
namespace {

std::vector<std::string>* g_log = nullptr;

// Records its destruction and its notifications; may point at another
// component, which it forgets when told of its removal.
class Probe : public TComponent {
 public:
  Probe(TComponent* owner, std::string label) : TComponent(owner), label_(std::move(label)) {}
  ~Probe() override {
    if (g_log) g_log->push_back("~" + label_);
  }

  void Point(Probe* target) {
    if (target_) target_->RemoveFreeNotification(this);
    target_ = target;
    if (target_) target_->FreeNotification(this);
  }
  // The same link asked the other way round: this component asks to be told
  // when `target` is destroyed.
  void Watch(Probe* target) {
    target_ = target;
    FreeNotification(target);
  }
  Probe* Target() const { return target_; }
  const std::string& Label() const { return label_; }

 protected:
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == target_) {
      target_ = nullptr;
      if (g_log) g_log->push_back(label_ + " forgets target");
    }
  }

 private:
  std::string label_;
  Probe* target_ = nullptr;
};

class TComponentTest : public testing::Test {
 protected:
  void SetUp() override { g_log = &log_; }
  void TearDown() override { g_log = nullptr; }
  std::vector<std::string> log_;
};

TEST_F(TComponentTest, OwnerDestroysChildrenLastFirst) {
  auto* owner = new Probe(nullptr, "owner");
  auto* a = new Probe(owner, "a");
  auto* b = new Probe(owner, "b");
  new Probe(a, "a1");
  EXPECT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(owner->Components(1), b);
  EXPECT_EQ(b->ComponentIndex(), 1);
  EXPECT_EQ(a->Owner(), owner);
  EXPECT_THROW(owner->Components(2), EComponentError);
  delete owner;
  EXPECT_EQ(log_, (std::vector<std::string>{"~owner", "~b", "~a", "~a1"}));
}

TEST_F(TComponentTest, DestroyingAChildRemovesItFromItsOwner) {
  Probe owner(nullptr, "owner");
  auto* a = new Probe(&owner, "a");
  auto* b = new Probe(&owner, "b");
  delete a;
  EXPECT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(owner.Components(0), b);
  EXPECT_EQ(b->ComponentIndex(), 0);
}

TEST_F(TComponentTest, InsertAndRemoveMoveOwnership) {
  Probe first(nullptr, "first");
  Probe second(nullptr, "second");
  auto* child = new Probe(&first, "child");
  second.InsertComponent(child);
  EXPECT_EQ(first.ComponentCount(), 0);
  EXPECT_EQ(child->Owner(), &second);
  second.RemoveComponent(child);
  EXPECT_EQ(child->Owner(), nullptr);
  EXPECT_EQ(second.ComponentCount(), 0);
  delete child;
}

TEST_F(TComponentTest, NamesAreIdentifiersUniqueWithinTheOwner) {
  Probe owner(nullptr, "owner");
  auto* a = new Probe(&owner, "a");
  auto* b = new Probe(&owner, "b");
  a->SetName("ZConnection1");
  EXPECT_EQ(owner.FindComponent("zconnection1"), a);
  EXPECT_EQ(owner.FindComponent("none"), nullptr);
  EXPECT_EQ(owner.FindComponent(""), nullptr);
  EXPECT_THROW(b->SetName("ZCONNECTION1"), EComponentError);
  EXPECT_THROW(b->SetName("1abc"), EComponentError);
  EXPECT_THROW(b->SetName("with space"), EComponentError);
  try {
    b->SetName("a-b");
  } catch (const EComponentError& e) {
    EXPECT_STREQ(e.what(), "'a-b' is not a valid component name");
  }
  a->SetName("zconnection1");  // its own name in other letters is fine
  b->SetName("_Query2");
  EXPECT_EQ(b->Name(), "_Query2");
  b->SetName("");
  EXPECT_EQ(b->Name(), "");

  // A named component cannot join an owner that already has that name.
  Probe other(nullptr, "other");
  auto* stranger = new Probe(&other, "stranger");
  stranger->SetName("ZConnection1");
  EXPECT_THROW(owner.InsertComponent(stranger), EComponentError);
  EXPECT_EQ(stranger->Owner(), &other);
  a->SetTag(42);
  EXPECT_EQ(a->Tag(), 42);
}

TEST_F(TComponentTest, FreeNotificationAcrossOwners) {
  Probe formA(nullptr, "formA");
  Probe formB(nullptr, "formB");
  auto* connection = new Probe(&formA, "connection");
  auto* query = new Probe(&formB, "query");
  auto* unowned = new Probe(nullptr, "unowned");
  query->Point(connection);
  unowned->Point(connection);
  delete connection;
  EXPECT_EQ(query->Target(), nullptr);
  EXPECT_EQ(unowned->Target(), nullptr);
  EXPECT_EQ(log_,
            (std::vector<std::string>{"~connection", "unowned forgets target", "query forgets target"}));

  // The link goes both ways: destroying the one that pointed unlinks it, so
  // the target does not call a dead component later.
  auto* target = new Probe(nullptr, "target");
  auto* pointer = new Probe(nullptr, "pointer");
  pointer->Point(target);
  delete pointer;
  log_.clear();
  delete target;  // must not touch `pointer`
  EXPECT_EQ(log_, (std::vector<std::string>{"~target"}));
  delete unowned;
}

// Lives only as long as the component it follows.
class Follower : public TComponent {
 public:
  explicit Follower(TComponent* target) : TComponent(nullptr), target_(target) {
    target->FreeNotification(this);
  }

 protected:
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == target_) delete this;
  }

 private:
  TComponent* target_;
};

TEST_F(TComponentTest, AComponentMayDestroyItselfWhenTold) {
  auto* target = new Probe(nullptr, "target");
  new Follower(target);
  new Follower(target);
  delete target;  // each follower destroys itself; nothing touches them afterwards
  EXPECT_EQ(log_, (std::vector<std::string>{"~target"}));
}

TEST_F(TComponentTest, RemoveFreeNotificationStopsTheCall) {
  auto* target = new Probe(nullptr, "target");
  Probe pointer(nullptr, "pointer");
  pointer.Point(target);
  pointer.Point(nullptr);
  delete target;
  EXPECT_EQ(log_, (std::vector<std::string>{"~target"}));
}

TEST_F(TComponentTest, SiblingsHearOfEachOtherThroughTheOwner) {
  Probe owner(nullptr, "owner");
  auto* connection = new Probe(&owner, "connection");
  auto* query = new Probe(&owner, "query");
  query->Point(connection);
  delete connection;
  EXPECT_EQ(query->Target(), nullptr);
}

TEST_F(TComponentTest, SiblingsAreToldWhenTheOwnerDestroysThem) {
  // The query was created first, so the owner destroys the connection before it.
  auto* owner = new Probe(nullptr, "owner");
  auto* query = new Probe(owner, "query");
  auto* connection = new Probe(owner, "connection");
  query->Point(connection);
  delete owner;
  EXPECT_EQ(log_, (std::vector<std::string>{"~owner", "query forgets target", "~connection", "~query"}));
}

TEST_F(TComponentTest, SiblingsAreToldWhicheverWayTheLinkWasAsked) {
  // The watcher asks for the notification itself; the owner destroys the
  // later-created target first and the watcher must drop its pointer.
  auto* owner = new Probe(nullptr, "owner");
  auto* query = new Probe(owner, "query");
  auto* connection = new Probe(owner, "connection");
  query->Watch(connection);
  delete owner;
  EXPECT_EQ(log_, (std::vector<std::string>{"~owner", "query forgets target", "~connection", "~query"}));
}

// Reads its state while being destroyed.
class StateWatcher : public TComponent {
 public:
  StateWatcher(TComponent* owner, TComponentState* seen) : TComponent(owner), seen_(seen) {}
  ~StateWatcher() override { *seen_ = ComponentState(); }

 private:
  TComponentState* seen_;
};

TEST_F(TComponentTest, StateFlags) {
  TComponentState seen = 0;
  auto* owner = new Probe(nullptr, "owner");
  new StateWatcher(owner, &seen);
  owner->SetDesigning(true);
  EXPECT_TRUE(owner->Components(0)->Designing());
  auto* late = new Probe(owner, "late");
  EXPECT_TRUE(late->Designing());  // joins a designed owner
  late->BeginLoading();
  EXPECT_TRUE(late->ComponentState() & csLoading);
  late->Loaded();
  EXPECT_FALSE(late->ComponentState() & csLoading);
  delete owner;
  EXPECT_TRUE(seen & csDestroying);  // children see the owner's destruction
}

}  // namespace
}  // namespace tmx
