/*
 * Exercises intrusive reference counting and interface lookup through Ref, MakeRef, Supports and
 * Implements, then the parsing of GUID text. Square, SelfRegistering and Car raise g_alive in
 * their constructors and lower it in their destructors, so a test can see when an object dies. The
 * fixture zeroes that counter before a test and expects zero after it, so a positive remainder
 * shows a leak and a negative one a second destruction. Conversions that must not compile are
 * checked by static assertions rather than at run time.
 */
#include "platform/classes/RefCounted.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

namespace tmx {
namespace {

// A plain int is enough although one test uses threads: that test creates and destroys its Square
// on the main thread, and the workers only copy references.
int g_alive = 0;

class IShape : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("8F0E3C2A-1B4D-4E5F-9A6B-7C8D9E0F1A2B");
  virtual int Sides() const = 0;
};

class INamed : public virtual IInterface {
 public:
  virtual const char* Name() const = 0;
};

class ISolid : public virtual IInterface {};

// Implements two interfaces that share IInterface as a virtual base.
class Square : public RefCounted, public IShape, public INamed {
 public:
  Square() { ++g_alive; }
  ~Square() override { --g_alive; }
  int Sides() const override { return 4; }
  const char* Name() const override { return "square"; }
};

// Hands out `this` while it is being built, as objects that register
// themselves with a callback do.
class SelfRegistering : public RefCounted, public INamed {
 public:
  // Both local references die before the constructor ends. If the count could reach zero at that
  // point, the object would be deleted while still being built, before MakeRef had hold of it.
  explicit SelfRegistering(std::vector<Ref<INamed>>* registry) {
    ++g_alive;
    Ref<INamed> self(this);
    if (registry) registry->push_back(self);
    Ref<INamed> dropped(this);
  }
  ~SelfRegistering() override { --g_alive; }
  const char* Name() const override { return "self"; }
};

class RefCountedTest : public testing::Test {
 protected:
  void SetUp() override { g_alive = 0; }
  void TearDown() override { EXPECT_EQ(g_alive, 0) << "objects leaked or freed twice"; }
};

TEST_F(RefCountedTest, CountsBalance) {
  Ref<Square> a = MakeRef<Square>();
  EXPECT_EQ(a->RefCount(), 1);
  {
    Ref<Square> b = a;
    Ref<IShape> shape = a;
    Ref<INamed> named(a);
    // Four holders share one count: a, b, and the two interface references. Leaving the block must
    // take it back to 1.
    EXPECT_EQ(a->RefCount(), 4);
    EXPECT_EQ(shape->Sides(), 4);
    EXPECT_STREQ(named->Name(), "square");
  }
  EXPECT_EQ(a->RefCount(), 1);
  EXPECT_EQ(g_alive, 1);
  a = nullptr;
  EXPECT_EQ(g_alive, 0);
}

TEST_F(RefCountedTest, ConstructorHandingOutThisDoesNotFreeTheObject) {
  {
    auto obj = MakeRef<SelfRegistering>(nullptr);
    EXPECT_EQ(g_alive, 1);
    EXPECT_EQ(obj->RefCount(), 1);
  }
  EXPECT_EQ(g_alive, 0);

  std::vector<Ref<INamed>> registry;
  {
    auto obj = MakeRef<SelfRegistering>(&registry);
    EXPECT_EQ(obj->RefCount(), 2);
  }
  EXPECT_EQ(g_alive, 1);  // the registry still holds it
  registry.clear();
  EXPECT_EQ(g_alive, 0);
}

TEST_F(RefCountedTest, MoveCopyAdoptDetach) {
  Ref<Square> a = MakeRef<Square>();
  Square* raw = a.get();
  Ref<Square> moved = std::move(a);
  // Reading the moved-from reference is deliberate: a move has to leave it null, or two references
  // would share one count.
  EXPECT_EQ(a, nullptr);
  EXPECT_FALSE(a);
  EXPECT_EQ(moved->RefCount(), 1);

  Ref<IShape> converted = std::move(moved);  // moving to an interface keeps the count
  EXPECT_EQ(raw->RefCount(), 1);
  EXPECT_EQ(moved, nullptr);

  Ref<IShape> copy;
  copy = converted;
  EXPECT_EQ(raw->RefCount(), 2);
  copy = copy;  // self-assignment keeps the count
  EXPECT_EQ(raw->RefCount(), 2);
  EXPECT_TRUE(copy == converted);

  // Detach empties the reference without lowering the count, so the caller now owes one release.
  // Adopt takes that debt over without adding to it, which is why the count stays 2; an ordinary
  // Ref built from the pointer would have raised it to 3.
  IShape* detached = copy.Detach();
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(raw->RefCount(), 2);  // the detached count is still held
  Ref<IShape> adopted = Ref<IShape>::Adopt(detached);
  EXPECT_EQ(raw->RefCount(), 2);
  adopted.reset();
  EXPECT_EQ(raw->RefCount(), 1);

  // A raw `new` handed to Adopt once is freed with its last reference.
  Ref<Square> fresh = Ref<Square>::Adopt(new Square);
  EXPECT_EQ(fresh->RefCount(), 1);
  // Assigning an empty reference frees the second Square, and the reset below frees the first, so
  // the fixture finds no survivors.
  fresh = Ref<Square>();
  converted.reset();
}

// Conversions go towards a base only: a reference to an interface does not
// silently become one to an implementing class (or to a sibling interface).
static_assert(std::is_convertible_v<Ref<Square>, Ref<IShape>>);
static_assert(std::is_convertible_v<Ref<IShape>, Ref<IInterface>>);
static_assert(!std::is_convertible_v<Ref<IShape>, Ref<Square>>);
static_assert(!std::is_convertible_v<Ref<IShape>, Ref<INamed>>);

TEST_F(RefCountedTest, InterfaceQueriesThroughVirtualInheritance) {
  Ref<IShape> shape = MakeRef<Square>();
  Ref<INamed> named = Supports<INamed>(shape);
  ASSERT_TRUE(named);
  EXPECT_STREQ(named->Name(), "square");
  EXPECT_EQ(Supports<ISolid>(shape), nullptr);
  EXPECT_TRUE(Implements<INamed>(shape.get()));
  EXPECT_FALSE(Implements<ISolid>(shape.get()));

  // Through the common root, the way an untyped reference is queried.
  IInterface* root = named.get();
  EXPECT_EQ(Supports<IShape>(root), shape);
  // Without virtual inheritance IShape and INamed would each bring their own IInterface, and this
  // identity comparison could not work.
  EXPECT_EQ(static_cast<IInterface*>(shape.get()), root);  // one IInterface per object
  EXPECT_EQ(Supports<IShape>(static_cast<IInterface*>(nullptr)), nullptr);
  EXPECT_EQ(dynamic_cast<Square*>(shape.get())->RefCount(), 2);
}

// The inner object of an aggregate: counts on its controller.
class Engine : public AggregatedObject, public INamed {
 public:
  explicit Engine(IInterface* controller) : AggregatedObject(controller) {}
  ~Engine() override = default;
  const char* Name() const override { return "engine"; }
};

class Car : public RefCounted, public IShape {
 public:
  // Bases are constructed before members, so `this` already converts to a valid IInterface pointer
  // when the engine receives it.
  Car() : engine_(std::make_unique<Engine>(this)) { ++g_alive; }
  ~Car() override { --g_alive; }
  int Sides() const override { return 0; }
  Ref<INamed> EngineRef() { return Ref<INamed>(engine_.get()); }

 private:
  // The car alone deletes its engine. References to the engine count on the car, so they keep both
  // alive together.
  std::unique_ptr<Engine> engine_;
};

TEST_F(RefCountedTest, AggregatedObjectKeepsItsControllerAlive) {
  Ref<INamed> engine;
  {
    auto car = MakeRef<Car>();
    engine = car->EngineRef();
    EXPECT_EQ(car->RefCount(), 2);
  }
  EXPECT_EQ(g_alive, 1);
  EXPECT_STREQ(engine->Name(), "engine");
  // AddRef returns the new count: one held by `engine` plus this one. The Release below must pair
  // with it, or the reset would leave the car alive.
  EXPECT_EQ(dynamic_cast<AggregatedObject*>(engine.get())->Controller()->AddRef(), 2);
  dynamic_cast<AggregatedObject*>(engine.get())->Controller()->Release();
  engine.reset();
  EXPECT_EQ(g_alive, 0);
}

TEST_F(RefCountedTest, CountIsAtomicAcrossThreads) {
  auto obj = MakeRef<Square>();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        Ref<IShape> copy = obj;
        Ref<INamed> other = Supports<INamed>(copy);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(obj->RefCount(), 1);
}

TEST(GuidTest, MakeGuidParsesTheTextForm) {
  constexpr TGUID g = MakeGuid("8F0E3C2A-1B4D-4E5F-9A6B-7C8D9E0F1A2B");
  static_assert(g.D1 == 0x8F0E3C2A && g.D2 == 0x1B4D && g.D3 == 0x4E5F);
  static_assert(g.D4[0] == 0x9A && g.D4[1] == 0x6B && g.D4[7] == 0x2B);
  static_assert(g == IShape::IID);
  constexpr TGUID lower = MakeGuid("8f0e3c2a-1b4d-4e5f-9a6b-7c8d9e0f1a2b");
  static_assert(lower == g);
  static_assert(!(MakeGuid("00000000-0000-0000-0000-000000000001") == TGUID{}));
  EXPECT_EQ(g.D4[5], 0x0F);
}

TEST(GuidTest, MalformedTextRaisesAtRunTime) {
  char text[37] = "8F0E3C2A-1B4D-4E5F-9A6B-7C8D9E0F1A2B";
  text[0] = 'G';
  EXPECT_THROW(MakeGuid(text), EConvertError);
  // The first dash is replaced by a valid hex digit and the length stays 36, so only a check of
  // the dash positions can refuse this text.
  char dashes[37] = "8F0E3C2A11B4D-4E5F-9A6B-7C8D9E0F1A2B";
  EXPECT_THROW(MakeGuid(dashes), EConvertError);
}

}  // namespace
}  // namespace tmx
