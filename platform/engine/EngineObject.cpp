/*
 * Keeps the reference counts and global counters behind the engine structures that the library
 * hands out. A C call on a structure goes through one of the four Base functions, which read the
 * owning object from the word before the structure and pass the call on to it. Construction and
 * destruction move live_objects, and Release deletes the object when the last reference goes. The
 * counters live in GlobalStats, and the exported function at the end copies them out.
 */
#include "platform/engine/EngineObject.h"

#include <cstdio>

#include "platform/engine/EngineLog.h"

namespace tmx::engine {

Stats& GlobalStats() {
  static Stats stats;
  return stats;
}

void ReportCaught(const char* where, const char* what) noexcept {
  try {
    std::string line = std::string(where ? where : "?") + " error : " + (what ? what : "");
    std::fprintf(stderr, "%s\n", line.c_str());
    WriteLog(CEF_LOG_ERROR, "EngineLibrary", 1, line);
  } catch (...) {
    // Building the line can throw, for instance when memory runs out. This fixed text needs no
    // string, and nothing may escape a noexcept function.
    std::fputs("engine library: error while reporting an error\n", stderr);
  }
}

EngineObject::EngineObject() {
  GlobalStats().live_objects.fetch_add(1);
}

EngineObject::~EngineObject() {
  GlobalStats().live_objects.fetch_sub(1);
}

int EngineObject::Release() {
  // A compare-and-swap loop rather than a plain subtraction keeps the count from going below 0: a
  // failed swap reloads before, and the check runs again.
  int before = refs_.load(std::memory_order_acquire);
  while (true) {
    if (before <= 0) {
      GlobalStats().bad_releases.fetch_add(1);
      return 0;
    }
    if (refs_.compare_exchange_weak(before, before - 1, std::memory_order_acq_rel)) break;
  }
  if (before == 1) {
    delete this;
    return 0;
  }
  return before - 1;
}

EngineObject* EngineObject::OwnerOf(const void* api) {
  if (!api) return nullptr;
  EngineObject* owner = nullptr;
  std::memcpy(&owner, static_cast<const char*>(api) - sizeof(void*), sizeof(void*));
  return owner;
}

namespace {

void CEF_CALLBACK BaseAddRef(cef_base_ref_counted_t* self) {
  if (EngineObject* o = EngineObject::OwnerOf(self)) o->AddRef();
}

int CEF_CALLBACK BaseRelease(cef_base_ref_counted_t* self) {
  return Guarded("cef_base_ref_counted_t.release", 0, [&] {
    EngineObject* o = EngineObject::OwnerOf(self);
    return o ? o->Release() : 0;
  });
}

int CEF_CALLBACK BaseHasOneRef(cef_base_ref_counted_t* self) {
  EngineObject* o = EngineObject::OwnerOf(self);
  return o && o->HasOneRef() ? 1 : 0;
}

int CEF_CALLBACK BaseHasAtLeastOneRef(cef_base_ref_counted_t* self) {
  EngineObject* o = EngineObject::OwnerOf(self);
  return o && o->HasAtLeastOneRef() ? 1 : 0;
}

}  // namespace

void FillRefCallbacks(cef_base_ref_counted_t* base, size_t size) {
  base->size = size;
  base->add_ref = &BaseAddRef;
  base->release = &BaseRelease;
  base->has_one_ref = &BaseHasOneRef;
  base->has_at_least_one_ref = &BaseHasAtLeastOneRef;
}

}  // namespace tmx::engine

extern "C" CEF_EXPORT void tmx_engine_get_stats(tmx_engine_stats_t* stats) {
  if (!stats) return;
  auto& s = tmx::engine::GlobalStats();
  // Each counter is read by itself, so the figures may stem from slightly different moments while
  // other threads work.
  stats->live_objects = s.live_objects.load();
  stats->live_userfree = s.live_userfree.load();
  stats->live_collections = s.live_collections.load();
  stats->bad_string_frees = s.bad_string_frees.load();
  stats->bad_releases = s.bad_releases.load();
}
