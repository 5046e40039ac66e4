/*
 * Wraps a download's state and its controls in the C structures that a download handler receives.
 * An item keeps its own copy of the data, so its getters read fixed values, and later progress
 * needs a new item. The two callback classes hold functions of the back end instead: the one asked
 * before a download gives its function up on the first call, while the control callback keeps its
 * functions and can run them again and again. The constructors fill the function tables, and each
 * table function finds its object through From, doing nothing or giving a neutral value when that
 * is null.
 */
#include "platform/engine/EngineDownloads.h"

#include <mutex>

namespace tmx::engine {

namespace {

using I = cef_download_item_t;

class DownloadItemImpl : public ApiObject<I> {
 public:
  // Data that was moved in is not changed afterwards, so the getters can read it from different
  // threads without a lock.
  explicit DownloadItemImpl(DownloadData data) : data_(std::move(data)) {
    I* a = Api();
    a->is_valid = Catching([](I* self) -> int { return Me(self) ? 1 : 0; });
    a->is_in_progress =
        Catching([](I* self) -> int { return Me(self) && Me(self)->data_.in_progress ? 1 : 0; });
    a->is_complete = Catching([](I* self) -> int { return Me(self) && Me(self)->data_.complete ? 1 : 0; });
    a->is_canceled = Catching([](I* self) -> int { return Me(self) && Me(self)->data_.canceled ? 1 : 0; });
    a->get_current_speed =
        Catching([](I* self) -> int64 { return Me(self) ? Me(self)->data_.current_speed : 0; });
    // The fallback of -1 equals the default of DownloadData::percent_complete, so a missing object
    // reads like a percentage that is not known.
    a->get_percent_complete =
        Catching([](I* self) -> int { return Me(self) ? Me(self)->data_.percent_complete : -1; });
    a->get_total_bytes =
        Catching([](I* self) -> int64 { return Me(self) ? Me(self)->data_.total_bytes : 0; });
    a->get_received_bytes =
        Catching([](I* self) -> int64 { return Me(self) ? Me(self)->data_.received_bytes : 0; });
    // The braces build a cef_basetime_t around the stored number, which is already in that type's
    // unit and needs no conversion.
    a->get_start_time =
        Catching([](I* self) -> cef_basetime_t { return {Me(self) ? Me(self)->data_.start_time : 0}; });
    a->get_end_time =
        Catching([](I* self) -> cef_basetime_t { return {Me(self) ? Me(self)->data_.end_time : 0}; });
    a->get_full_path =
        Catching([](I* self) -> cef_string_userfree_t { return Text(self, &DownloadData::full_path); });
    a->get_id = Catching([](I* self) -> uint32 { return Me(self) ? Me(self)->data_.id : 0; });
    a->get_url = Catching([](I* self) -> cef_string_userfree_t { return Text(self, &DownloadData::url); });
    a->get_original_url =
        Catching([](I* self) -> cef_string_userfree_t { return Text(self, &DownloadData::original_url); });
    a->get_suggested_file_name = Catching(
        [](I* self) -> cef_string_userfree_t { return Text(self, &DownloadData::suggested_file_name); });
    a->get_content_disposition = Catching(
        [](I* self) -> cef_string_userfree_t { return Text(self, &DownloadData::content_disposition); });
    a->get_mime_type =
        Catching([](I* self) -> cef_string_userfree_t { return Text(self, &DownloadData::mime_type); });
  }

 private:
  static DownloadItemImpl* Me(I* self) { return From<DownloadItemImpl>(self); }
  // The pointer to member picks the string, so one function serves all the text getters. The
  // result is a new string that the receiver must free; without an object it is null.
  static cef_string_userfree_t Text(I* self, std::u16string DownloadData::*field) {
    return Guarded("cef_download_item_t", static_cast<cef_string_userfree_t>(nullptr),
                   [&]() -> cef_string_userfree_t {
                     auto* me = Me(self);
                     return me ? NewUserFree(me->data_.*field, true) : nullptr;
                   });
  }

  DownloadData data_;
};

// Holds a continuation that can be used once. Destroying the object just drops the function, so no
// answer reaches the back end on its own.
class BeforeDownloadCallbackImpl : public ApiObject<cef_before_download_callback_t> {
 public:
  explicit BeforeDownloadCallbackImpl(std::function<void(const std::u16string&, bool)> cont)
      : cont_(std::move(cont)) {
    using C = cef_before_download_callback_t;
    Api()->cont = Catching([](C* self, const cef_string_t* path, int show_dialog) {
      auto* me = From<BeforeDownloadCallbackImpl>(self);
      if (!me) return;
      std::function<void(const std::u16string&, bool)> cont;
      {
        // Swapping under the lock lets one caller win: if two threads call cont together, one
        // takes the function and the other finds an empty one. The function runs after the lock is
        // gone, so it may call cont again or take its time without blocking another thread.
        std::lock_guard lock(me->mutex_);
        cont.swap(me->cont_);
      }
      // A copy of the path as a std::u16string, which is what the continuation takes, since the C
      // string belongs to the caller.
      std::u16string p = ToU16(path);
      if (cont) GuardedVoid("cef_before_download_callback_t.cont", [&] { cont(p, show_dialog != 0); });
    });
  }

 private:
  std::mutex mutex_;
  std::function<void(const std::u16string&, bool)> cont_;
};

// Unlike the callback above, this one does not use its functions up, so pause, resume and pause
// again each reach the back end.
class DownloadItemCallbackImpl : public ApiObject<cef_download_item_callback_t> {
 public:
  explicit DownloadItemCallbackImpl(DownloadControls controls) : controls_(std::move(controls)) {
    using C = cef_download_item_callback_t;
    C* a = Api();
    a->cancel = Catching([](C* self) { Run(self, &DownloadControls::cancel); });
    a->pause = Catching([](C* self) { Run(self, &DownloadControls::pause); });
    a->resume = Catching([](C* self) { Run(self, &DownloadControls::resume); });
  }

 private:
  // The pointer to member chooses which of the three controls runs, so the null checks and the
  // guard stand in one place.
  static void Run(cef_download_item_callback_t* self, std::function<void()> DownloadControls::*which) {
    auto* me = From<DownloadItemCallbackImpl>(self);
    // A control that the back end left empty is skipped; calling an empty std::function would
    // throw.
    if (me && me->controls_.*which) GuardedVoid("cef_download_item_callback_t", me->controls_.*which);
  }

  DownloadControls controls_;
};

}  // namespace

// Copies the record, so the caller may change or drop `data` as soon as this returns.
cef_download_item_t* NewDownloadItem(const DownloadData& data) {
  return (new DownloadItemImpl(data))->Api();
}

cef_before_download_callback_t* NewBeforeDownloadCallback(
    std::function<void(const std::u16string&, bool)> cont) {
  return (new BeforeDownloadCallbackImpl(std::move(cont)))->Api();
}

cef_download_item_callback_t* NewDownloadItemCallback(DownloadControls controls) {
  return (new DownloadItemCallbackImpl(std::move(controls)))->Api();
}

}  // namespace tmx::engine
