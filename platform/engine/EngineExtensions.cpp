/*
 * Keeps the loaded extensions as objects in one map for the whole process. LoadExtension checks
 * the back end and the manifest, makes the object, enters it under its context and identifier, and
 * then tells the handler. The lookups read the same map under its lock. Unload takes the entry
 * out, tells the handler and gives up the map's reference, while the program may go on holding the
 * object, which then says it is not loaded.
 */
#include "platform/engine/EngineExtensions.h"

#include <functional>
#include <map>
#include <mutex>

#include "platform/engine/EngineObject.h"
#include "platform/engine/EngineRuntime.h"

namespace tmx::engine {

namespace {

class ExtensionImpl;

// The loaded extensions of every context, one reference each until unloaded.
struct Registry {
  // Guards the map and also the loaded_ flag of each extension, so that the two change together.
  std::mutex lock;
  // The context is part of the key, so the same folder can be loaded once in each context.
  std::map<std::pair<int, std::u16string>, ExtensionImpl*> loaded;
};

// A static inside a function is built on first use, and the language makes that first use
// thread-safe.
Registry& Extensions() {
  static Registry registry;
  return registry;
}

// An identifier of 32 letters from 'a' to 'p', the same for the same folder.
std::u16string IdentifierOf(const std::u16string& root) {
  std::u16string id;
  // Each round turns the hash into letters, lowest four bits first: a hash ending in 0x2C gives
  // 'm' (12), then 'c' (2). Sixteen letters use up 64 bits, so the next round hashes the folder
  // plus the letters so far. std::hash promises equal results within one run of a program, not
  // across runs.
  std::size_t h = std::hash<std::u16string>{}(root);
  while (id.size() < 32) {
    for (int i = 0; i < 16 && id.size() < 32; ++i, h >>= 4) id += static_cast<char16_t>(u'a' + (h & 0xF));
    h = std::hash<std::u16string>{}(root + id);
  }
  return id;
}

class ExtensionImpl : public ApiObject<cef_extension_t> {
 public:
  // Takes over one reference each to the manifest and the handler. The identifier is computed from
  // root_, which works because root_ is declared before id_ and members are initialized in that
  // order.
  ExtensionImpl(int context, std::u16string root, cef_dictionary_value_t* manifest, cef_extension_handler_t* handler)
      : context_(context), root_(std::move(root)), id_(IdentifierOf(root_)), manifest_(manifest), handler_(handler) {
    auto* a = Api();
    a->get_identifier = Catching([](cef_extension_t* self) -> cef_string_userfree_t {
      auto* me = From<ExtensionImpl>(self);
      return me ? NewUserFree(me->id_, true) : nullptr;
    });
    a->get_path = Catching([](cef_extension_t* self) -> cef_string_userfree_t {
      auto* me = From<ExtensionImpl>(self);
      return me ? NewUserFree(me->root_, true) : nullptr;
    });
    a->get_manifest = Catching([](cef_extension_t* self) -> cef_dictionary_value_t* {
      auto* me = From<ExtensionImpl>(self);
      // Share adds a reference for the receiver; the extension keeps its own until it is
      // destroyed.
      return me ? Share(me->manifest_) : nullptr;
    });
    a->is_same = Catching([](cef_extension_t* self, cef_extension_t* that) -> int {
      // The call owns the reference passed in `that`; the holder releases it on return. Sameness
      // means the same structure, not an equal identifier.
      Adopt<cef_extension_t> held(that);
      return self != nullptr && self == that ? 1 : 0;
    });
    a->get_handler = Catching([](cef_extension_t* self) -> cef_extension_handler_t* {
      auto* me = From<ExtensionImpl>(self);
      return me ? Share(me->handler_) : nullptr;
    });
    // The program reaches the loading context through its own reference to it.
    a->get_loader_context = Catching([](cef_extension_t*) -> cef_request_context_t* { return nullptr; });
    a->is_loaded = Catching([](cef_extension_t* self) -> int {
      auto* me = From<ExtensionImpl>(self);
      return me && me->loaded_ ? 1 : 0;
    });
    a->unload = Catching([](cef_extension_t* self) {
      if (auto* me = From<ExtensionImpl>(self)) me->Unload();
    });
  }
  ~ExtensionImpl() override {
    ReleaseStruct(manifest_);
    ReleaseStruct(handler_);
  }

  const std::u16string& id() const { return id_; }

  void Unload() {
    {
      Registry& registry = Extensions();
      std::lock_guard lock(registry.lock);
      // The flag is tested and cleared under the lock, so when unload is called twice, even from
      // two threads, the handler is told once and the map's reference is released once.
      if (!loaded_) return;
      loaded_ = false;
      registry.loaded.erase({context_, id_});
    }
    // Called after the lock is released, so the handler may look up or load extensions from here.
    // Out adds the reference that the handler receives.
    if (handler_ && handler_->on_extension_unloaded) handler_->on_extension_unloaded(handler_, Out());
    // Comes last because it may drop the final reference and destroy this object.
    Release();  // the registry's reference
  }

 private:
  const int context_;
  const std::u16string root_;
  const std::u16string id_;
  cef_dictionary_value_t* manifest_;  // one reference
  cef_extension_handler_t* handler_;  // one reference, or null
  bool loaded_ = true;                // under the registry's lock
};

void LoadFailed(cef_extension_handler_t* handler, cef_errorcode_t error) {
  if (handler && handler->on_extension_load_failed) handler->on_extension_load_failed(handler, error);
}

}  // namespace

void LoadExtension(int context, const std::u16string& root, cef_dictionary_value_t* manifest,
                   cef_extension_handler_t* handler) {
  // Both references are adopted before the first check, so every early return releases them.
  Adopt<cef_extension_handler_t> heldHandler(handler);
  Adopt<cef_dictionary_value_t> heldManifest(manifest);
  Backend* backend = Runtime::Get().backend();
  if (backend == nullptr || !backend->CarriesExtensions()) return LoadFailed(handler, ERR_NOT_IMPLEMENTED);
  // The manifest is the program's: this library reads no folder.
  if (manifest == nullptr || root.empty()) return LoadFailed(handler, ERR_FILE_NOT_FOUND);
  // The extension gets references of its own through Share, as the adopted ones end with this
  // function. The new object's first reference becomes the map's.
  auto* extension = new ExtensionImpl(context, root, Share(manifest), Share(handler));
  {
    Registry& registry = Extensions();
    std::lock_guard lock(registry.lock);
    // A second load of the same folder in the same context finds the key taken. The existing entry
    // stays, and releasing the new object gives back the references it was handed.
    if (!registry.loaded.emplace(std::make_pair(context, extension->id()), extension).second) {
      extension->Release();
      return LoadFailed(handler, ERR_FILE_EXISTS);
    }
  }
  if (handler && handler->on_extension_loaded) handler->on_extension_loaded(handler, extension->Out());
}

bool HasExtension(int context, const std::u16string& id) {
  Registry& registry = Extensions();
  std::lock_guard lock(registry.lock);
  return registry.loaded.count({context, id}) > 0;
}

std::vector<std::u16string> ExtensionIds(int context) {
  Registry& registry = Extensions();
  std::lock_guard lock(registry.lock);
  std::vector<std::u16string> ids;
  // The map is sorted by context and then by identifier, so the identifiers come out in ascending
  // order.
  for (const auto& [key, extension] : registry.loaded)
    if (key.first == context) ids.push_back(key.second);
  return ids;
}

cef_extension_t* GetExtension(int context, const std::u16string& id) {
  Registry& registry = Extensions();
  std::lock_guard lock(registry.lock);
  const auto found = registry.loaded.find({context, id});
  // The reference is added while the lock is held, before an Unload on another thread can take the
  // entry out and release the map's reference.
  return found != registry.loaded.end() ? found->second->Out() : nullptr;
}

}  // namespace tmx::engine
