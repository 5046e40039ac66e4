// Process messages: a name and a list of arguments. Here every browser lives in the program's own
// process, so a message is only ever built, copied and read; none crosses a process boundary.
#include "platform/engine/EngineValues.h"

namespace tmx::engine {

namespace {

class ProcessMessageImpl : public ApiObject<cef_process_message_t> {
 public:
  ProcessMessageImpl(std::u16string name, NodePtr args) : name_(std::move(name)), args_(std::move(args)) {
    using P = cef_process_message_t;
    P* a = Api();
    a->is_valid = Catching([](P* self) -> int { return Me(self) ? 1 : 0; });
    a->is_read_only = Catching([](P* self) -> int {
      auto* me = Me(self);
      return me && me->read_only_ ? 1 : 0;
    });
    a->copy = Catching([](P* self) -> P* {
      return Guarded("cef_process_message_t.copy", static_cast<P*>(nullptr), [&]() -> P* {
        auto* me = Me(self);
        return me ? (new ProcessMessageImpl(me->name_, me->args_->DeepCopy()))->Api() : nullptr;
      });
    });
    a->get_name = Catching([](P* self) -> cef_string_userfree_t {
      auto* me = Me(self);
      return me ? NewUserFree(me->name_, true) : nullptr;
    });
    a->get_argument_list = Catching([](P* self) -> cef_list_value_t* {
      return Guarded("cef_process_message_t.get_argument_list", static_cast<cef_list_value_t*>(nullptr),
                     [&]() -> cef_list_value_t* {
                       auto* me = Me(self);
                       return me ? NewListStruct(me->args_, true, me->read_only_) : nullptr;
                     });
    });
    // Messages here never carry shared memory.
    a->get_shared_memory_region = Catching([](P*) -> struct _cef_shared_memory_region_t* { return nullptr; });
  }

  static ProcessMessageImpl* Me(cef_process_message_t* self) { return From<ProcessMessageImpl>(self); }

  std::u16string name_;
  NodePtr args_;
  bool read_only_ = false;
};

}  // namespace

}  // namespace tmx::engine

using namespace tmx::engine;

extern "C" CEF_EXPORT cef_process_message_t* cef_process_message_create(const cef_string_t* name) {
  return Guarded("cef_process_message_create", static_cast<cef_process_message_t*>(nullptr),
                 [&] { return (new ProcessMessageImpl(ToU16(name), Node::Make(VTYPE_LIST)))->Api(); });
}
