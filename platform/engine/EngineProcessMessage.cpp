/*
 * Builds process messages that carry either an argument list or a sealed block of shared memory,
 * and delivers them within this process. A send first makes the receiver's message, then posts a
 * task that passes it to the render-process handler or to the browser's client. On the shared
 * memory route a builder owns a writable block, build seals it and moves it into a message, and
 * the receiver's message and the regions taken from it hold that same block, so its bytes are
 * never copied. References move along with the message: each step either passes its reference on
 * or releases it.
 */
#include "platform/engine/EngineProcessMessage.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <fcntl.h>

#include "platform/engine/EngineBrowser.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/EngineRuntime.h"
#include "platform/engine/EngineValues.h"
#include "platform/engine/capi/EngineHandlerObjects.h"

namespace tmx::engine {

namespace {

// A block of memory a message owns: an anonymous memory file, written through a writable mapping while
// the message is built, then sealed against writes and resizing and mapped read-only for the receivers.
class SharedBlock {
 public:
  // An invalid block (no memory) when the system refuses one; the reason is logged.
  SharedBlock(const std::u16string& name, size_t size) : size_(size) {
    // No bytes leaves the members at their defaults, so Writable() is false and the builder
    // reports itself invalid.
    if (size == 0) return;
    // Without MFD_ALLOW_SEALING the kernel would refuse the seals that Seal() adds later;
    // MFD_CLOEXEC keeps the descriptor out of programs started by exec.
    fd_ = memfd_create(ToUtf8(name).c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd_ < 0 || ftruncate(fd_, static_cast<off_t>(size)) != 0) {
      Fail("shared memory");
      return;
    }
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (memory == MAP_FAILED) {
      Fail("shared memory mapping");
      return;
    }
    writable_ = memory;
  }
  // Each resource is tested by itself because a block can die at any stage: before sealing it has
  // the writable mapping and the descriptor, after sealing only the read-only mapping, after a
  // failure neither mapping.
  ~SharedBlock() {
    if (writable_) munmap(writable_, size_);
    if (readable_) munmap(const_cast<void*>(readable_), size_);
    if (fd_ >= 0) close(fd_);
  }
  // A copy would unmap the same memory and close the same descriptor twice, so blocks are shared
  // through shared_ptr instead.
  SharedBlock(const SharedBlock&) = delete;
  SharedBlock& operator=(const SharedBlock&) = delete;

  bool Writable() const { return writable_ != nullptr; }
  void* WritableMemory() const { return writable_; }
  bool Sealed() const { return readable_ != nullptr; }
  const void* ReadableMemory() const { return readable_; }
  size_t size() const { return size_; }

  // Ends writing: the block can no longer change, and is readable only. False when that failed.
  bool Seal() {
    // This also turns away an empty block, a failed one and a second call, since sealing clears
    // writable_.
    if (!writable_) return false;
    // The kernel refuses F_SEAL_WRITE while a writable shared mapping exists, so this must come
    // before fcntl. A pointer got from WritableMemory() is dead from here on.
    munmap(writable_, size_);
    writable_ = nullptr;
    // The shrink seal keeps pages from vanishing under a reader, and F_SEAL_SEAL fixes the set of
    // seals itself.
    if (fcntl(fd_, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
      Fail("shared memory seal");
      return false;
    }
    void* memory = mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd_, 0);
    if (memory == MAP_FAILED) {
      Fail("shared memory read-only mapping");
      return false;
    }
    readable_ = memory;
    // The mapping stays valid without its descriptor; -1 keeps the destructor from closing it
    // again.
    close(fd_);
    fd_ = -1;
    return true;
  }

 private:
  // Logs errno and gives up the descriptor. At each call no mapping is held, so the block ends up
  // neither writable nor sealed.
  void Fail(const char* what) {
    WriteLog(CEF_LOG_ERROR, __FILE__, __LINE__, std::string(what) + ": " + std::strerror(errno));
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  const size_t size_;
  int fd_ = -1;
  void* writable_ = nullptr;
  const void* readable_ = nullptr;
};

// A view on a message's block. Its shared_ptr keeps the memory mapped after the message itself is
// gone.
class SharedRegionImpl : public ApiObject<cef_shared_memory_region_t> {
 public:
  explicit SharedRegionImpl(std::shared_ptr<SharedBlock> block) : block_(std::move(block)) {
    using R = cef_shared_memory_region_t;
    // No check of the block is needed: regions come from messages with a block, and a block
    // reaches a message only after Seal() succeeded.
    Api()->is_valid = Catching([](R* self) -> int { return Me(self) ? 1 : 0; });
    Api()->size = Catching([](R* self) -> size_t { return Me(self) ? Me(self)->block_->size() : 0; });
    Api()->memory = Catching([](R* self) -> void* {
      // Mapped read-only: a write through it faults, as the engine's shared memory does.
      return Me(self) ? const_cast<void*>(Me(self)->block_->ReadableMemory()) : nullptr;
    });
  }

 private:
  static SharedRegionImpl* Me(cef_shared_memory_region_t* self) { return From<SharedRegionImpl>(self); }
  std::shared_ptr<SharedBlock> block_;
};

// The payload is block_ if there is one, otherwise args_, and the getter for the other kind
// returns null. The members are fixed at construction except valid_, which is atomic because a
// send may clear it while another thread asks.
class ProcessMessageImpl : public ApiObject<cef_process_message_t> {
 public:
  ProcessMessageImpl(std::u16string name, NodePtr args, std::shared_ptr<SharedBlock> block, bool read_only)
      : name_(std::move(name)), args_(std::move(args)), block_(std::move(block)), read_only_(read_only) {
    using P = cef_process_message_t;
    P* a = Api();
    a->is_valid = Catching([](P* self) -> int {
      auto* me = Me(self);
      return me && me->valid_.load() ? 1 : 0;
    });
    a->is_read_only = Catching([](P* self) -> int {
      auto* me = Me(self);
      return me && me->read_only_ ? 1 : 0;
    });
    // A writable copy; none of a message whose payload is shared memory.
    a->copy = Catching([](P* self) -> P* {
      return Guarded("cef_process_message_t.copy", static_cast<P*>(nullptr), [&]() -> P* {
        auto* me = Me(self);
        if (!me || !me->valid_.load() || me->block_) return nullptr;
        return (new ProcessMessageImpl(me->name_, me->args_->DeepCopy(), nullptr, false))->Api();
      });
    });
    a->get_name = Catching([](P* self) -> cef_string_userfree_t {
      // The name does not depend on valid_, so it can still be read after the message was sent.
      auto* me = Me(self);
      return me ? NewUserFree(me->name_, true) : nullptr;
    });
    a->get_argument_list = Catching([](P* self) -> cef_list_value_t* {
      return Guarded("cef_process_message_t.get_argument_list", static_cast<cef_list_value_t*>(nullptr),
                     [&]() -> cef_list_value_t* {
                       auto* me = Me(self);
                       if (!me || !me->valid_.load() || me->block_) return nullptr;
                       return NewListStruct(me->args_, true, me->read_only_);
                     });
    });
    a->get_shared_memory_region = Catching([](P* self) -> cef_shared_memory_region_t* {
      auto* me = Me(self);
      if (!me || !me->valid_.load() || !me->block_) return nullptr;
      return (new SharedRegionImpl(me->block_))->Api();
    });
  }

  static ProcessMessageImpl* Me(cef_process_message_t* self) { return From<ProcessMessageImpl>(self); }

  // The receiver's read-only message; the sender's is no longer valid.
  cef_process_message_t* HandOver() {
    // The arguments are copied deeply so that a list the sender still holds cannot reach the
    // receiver's. A sealed block cannot change, so it is shared, and the list beside it is only an
    // empty placeholder.
    valid_.store(false);
    NodePtr copy = block_ ? Node::Make(VTYPE_LIST) : args_->DeepCopy();
    return (new ProcessMessageImpl(name_, copy, block_, true))->Api();
  }

 private:
  const std::u16string name_;
  const NodePtr args_;
  const std::shared_ptr<SharedBlock> block_;
  const bool read_only_;
  std::atomic<bool> valid_{true};
};

class SharedMessageBuilderImpl : public ApiObject<cef_shared_process_message_builder_t> {
 public:
  // name_ is declared before block_ and so is initialized first; the block can take its name from
  // it although the parameter has been moved from.
  SharedMessageBuilderImpl(std::u16string name, size_t size)
      : name_(std::move(name)), block_(std::make_shared<SharedBlock>(name_, size)) {
    using B = cef_shared_process_message_builder_t;
    B* a = Api();
    a->is_valid = Catching([](B* self) -> int { return Writable(self) ? 1 : 0; });
    a->size = Catching([](B* self) -> size_t { return Writable(self) ? Writable(self)->size() : 0; });
    a->memory = Catching([](B* self) -> void* { return Writable(self) ? Writable(self)->WritableMemory() : nullptr; });
    // The message takes the block over; the builder is spent.
    a->build = Catching([](B* self) -> cef_process_message_t* {
      auto* me = From<SharedMessageBuilderImpl>(self);
      if (!me) return nullptr;
      std::lock_guard lock(me->mutex_);
      // The block leaves the builder before it is sealed, so a failed seal spends the builder too,
      // and of two calls to build only the first finds a block.
      auto block = std::move(me->block_);
      if (!block || !block->Seal()) return nullptr;
      return (new ProcessMessageImpl(me->name_, Node::Make(VTYPE_LIST), block, false))->Api();
    });
  }

 private:
  // Null once build has taken the block, or when the block never got memory; the callbacks above
  // then answer 0 or null.
  static SharedBlock* Writable(cef_shared_process_message_builder_t* self) {
    auto* me = From<SharedMessageBuilderImpl>(self);
    if (!me) return nullptr;
    std::lock_guard lock(me->mutex_);
    return me->block_ && me->block_->Writable() ? me->block_.get() : nullptr;
  }

  const std::u16string name_;
  std::mutex mutex_;
  std::shared_ptr<SharedBlock> block_;
};

// The message a receiver gets: ours handed over, or one of another origin shared as it is.
cef_process_message_t* ForReceiver(cef_process_message_t* message) {
  // Either way the caller owns one reference to the result.
  if (auto* ours = ProcessMessageImpl::Me(message)) return ours->HandOver();
  return Share(message);
}

// Consumes one reference to the message: released here when nobody can receive it, otherwise
// passed on with the call.
void DeliverToRenderSide(BrowserState& state, cef_process_message_t* message) {
  Adopt<cef_render_process_handler_t> handler(Runtime::Get().RenderProcessHandler());
  if (!handler || !handler->on_process_message_received) return ReleaseStruct(message);
  handler->on_process_message_received(handler.get(), state.BrowserOut(), state.FrameOut(), PID_BROWSER,
                                       message);
}

void DeliverToBrowserSide(BrowserState& state, cef_process_message_t* message) {
  cef_client_t* client = state.client();
  if (!client || !client->on_process_message_received) return ReleaseStruct(message);
  client->on_process_message_received(client, state.BrowserOut(), state.FrameOut(), PID_RENDERER, message);
}

}  // namespace

void SendProcessMessage(const std::shared_ptr<BrowserState>& state, cef_process_id_t target,
                        cef_process_message_t* message) {
  // Adopted before the checks, so that each early return drops the sender's reference too.
  Adopt<cef_process_message_t> sent(message);
  Backend* backend = Runtime::Get().backend();
  if (!state || !message || !backend || !backend->CarriesProcessMessages()) return;
  // Done during the send, not in the task: our message turns invalid at once, and later changes by
  // the sender cannot show up at the receiver.
  auto received = StructRef<cef_process_message_t>::Adopting(ForReceiver(message));
  Runtime::Get().Post(
      TID_UI,
      [state, target, received] {
        // The browser may have closed between the send and this task.
        if (state->phase() == BrowserState::Phase::kClosed) return;
        GuardedVoid("on_process_message_received", [&] {
          // The task keeps its own reference in received, so the delivery function, which consumes
          // one, needs another.
          cef_process_message_t* m = Share(received.get());
          target == PID_RENDERER ? DeliverToRenderSide(*state, m) : DeliverToBrowserSide(*state, m);
        });
      },
      0);
}

}  // namespace tmx::engine

using namespace tmx::engine;

extern "C" {

// A new message is writable and starts with an empty argument list.
CEF_EXPORT cef_process_message_t* cef_process_message_create(const cef_string_t* name) {
  return Guarded("cef_process_message_create", static_cast<cef_process_message_t*>(nullptr), [&] {
    return (new ProcessMessageImpl(ToU16(name), Node::Make(VTYPE_LIST), nullptr, false))->Api();
  });
}

// A builder whose memory the program writes before building the message; invalid for no bytes or when
// the system gives no memory.
CEF_EXPORT cef_shared_process_message_builder_t* cef_shared_process_message_builder_create(
    const cef_string_t* name, size_t byte_size) {
  return Guarded("cef_shared_process_message_builder_create",
                 static_cast<cef_shared_process_message_builder_t*>(nullptr),
                 [&] { return (new SharedMessageBuilderImpl(ToU16(name), byte_size))->Api(); });
}

}  // extern "C"
