/*
 * Implements the API's requests, responses and post data as structures over plain data, and turns
 * such structures back into plain data for the engine. Each constructor fills in callbacks that
 * find their object from the self pointer and go through LockedData's Read or Change, where the
 * lock and the read-only rule are applied. Bodies are nested: a request refers to post data, which
 * refers to its elements, and each of these has its own lock. RequestDataOf and PostPartsOf go the
 * other way and, for structures made elsewhere, use only their function pointers, each of which
 * may be null.
 */
#include "platform/engine/EngineRequest.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace tmx::engine {

namespace {

// Keeps the order of the map and its repeated names; a null map gives no headers.
HeaderList ReadHeaderMap(cef_string_multimap_t map) {
  HeaderList headers;
  const size_t n = map ? cef_string_multimap_size(map) : 0;
  for (size_t i = 0; i < n; ++i) {
    cef_string_t key{};
    cef_string_t value{};
    cef_string_multimap_key(map, i, &key);
    cef_string_multimap_value(map, i, &value);
    headers.emplace_back(ToU16(&key), ToU16(&value));
    // The map's getters fill key and value with strings of their own, which would leak on each
    // round if not cleared once copied.
    cef_string_utf16_clear(&key);
    cef_string_utf16_clear(&value);
  }
  return headers;
}

void WriteHeaderMap(const HeaderList& headers, cef_string_multimap_t map) {
  if (!map) return;
  // Appending alone would mix the headers with whatever the caller's map already held.
  cef_string_multimap_clear(map);
  for (const auto& [name, value] : headers) {
    // k and v are views on the strings in headers, so unlike in ReadHeaderMap there is nothing to
    // clear.
    cef_string_t k = View(name);
    cef_string_t v = View(value);
    cef_string_multimap_append(map, &k, &v);
  }
}

// The first header of that name, in any case, decides. With "Accept: a" present, setting "accept"
// to b gives "Accept: b" when overwriting, keeping the old spelling, and leaves a otherwise. A
// name not found is appended.
void SetHeader(HeaderList& headers, const std::u16string& name, const std::u16string& value, bool overwrite) {
  for (auto& header : headers) {
    if (!SameNameNoCase(header.first, name)) continue;
    if (overwrite) header.second = value;
    return;
  }
  headers.emplace_back(name, value);
}

// A structure S over data D shared with the engine, read and changed under the object's lock; a
// read-only one refuses changes. A structure that is not ours gets the neutral answer.
template <class S, class D>
class LockedData : public ApiObject<S> {
 public:
  LockedData(std::shared_ptr<D> data, bool read_only) : data_(std::move(data)), read_only_(read_only) {}

 protected:
  template <class Me, class F>
  static auto Read(S* self, F&& read) -> decltype(read(std::declval<const D&>())) {
    // From gives null for a structure that is not a Me, and {} then becomes the neutral value of
    // the callback's type: 0 or a null pointer. The callback runs with the mutex held, and as
    // std::mutex is not recursive it must not call back into the same structure.
    auto* me = ApiObject<S>::template From<Me>(self);
    if (!me) return {};
    std::lock_guard lock(me->mutex_);
    return read(*me->data_);
  }
  template <class Me, class F>
  static void Change(S* self, F&& change) {
    auto* me = ApiObject<S>::template From<Me>(self);
    // A refused change is silent. A caller that has to report the outcome sets a flag inside its
    // callback, as add_element does. read_only_ is const, so it can be tested before locking.
    if (!me || me->read_only_) return;
    std::lock_guard lock(me->mutex_);
    change(*me->data_);
  }
  template <class Me>
  static int ReadOnly(S* self) {
    auto* me = ApiObject<S>::template From<Me>(self);
    return me && me->read_only_ ? 1 : 0;
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<D> data_;
  const bool read_only_;
};

// ---- Requests ----

class RequestImpl : public LockedData<cef_request_t, RequestData> {
 public:
  // The callbacks capture nothing and reach their data through self alone. Texts are converted
  // with ToU16 on the way in and returned as new strings that the caller frees.
  RequestImpl(std::shared_ptr<RequestData> data, bool read_only) : LockedData(std::move(data), read_only) {
    using R = cef_request_t;
    R* a = Api();
    a->is_read_only = Catching([](R* self) -> int { return ReadOnly<RequestImpl>(self); });
    a->get_url = Catching([](R* self) { return Text(self, &RequestData::url); });
    a->set_url = Catching([](R* self, const cef_string_t* url) { Change(self, [&](RequestData& d) { d.url = ToU16(url); }); });
    a->get_method = Catching([](R* self) -> cef_string_userfree_t {
      // Not the stored method but the one in effect, which depends on the post data as long as
      // none was given.
      return Get(self, [](const RequestData& d) { return NewUserFree(d.EffectiveMethod(), true); });
    });
    a->set_method = Catching([](R* self, const cef_string_t* method) {
      Change(self, [&](RequestData& d) {
        d.method = ToU16(method);
        // From here on the post data no longer influences the method: an explicit GET stays GET
        // even with a body.
        d.method_given = true;
      });
    });
    a->set_referrer = Catching([](R* self, const cef_string_t* url, cef_referrer_policy_t policy) {
      Change(self, [&](RequestData& d) {
        d.referrer_url = ToU16(url);
        d.referrer_policy = policy;
      });
    });
    a->get_referrer_url = Catching([](R* self) { return Text(self, &RequestData::referrer_url); });
    a->get_referrer_policy =
        Catching([](R* self) { return Get(self, [](const RequestData& d) { return d.referrer_policy; }); });
    a->get_post_data = Catching([](R* self) -> cef_post_data_t* {
      // The caller gets a reference of its own; the request keeps the one it holds.
      return Get(self, [](const RequestData& d) { return Share(d.post_data.get()); });
    });
    a->set_post_data = Catching([](R* self, cef_post_data_t* post_data) {
      // Taken over before the read-only check, so the reference passed in is dropped even when the
      // change is refused.
      auto body = StructRef<cef_post_data_t>::Adopting(post_data);
      Change(self, [&](RequestData& d) { d.post_data = std::move(body); });
    });
    a->get_header_map = Catching([](R* self, cef_string_multimap_t map) {
      Get(self, [&](const RequestData& d) {
        WriteHeaderMap(d.headers, map);
        // The value is unused: Read returns {} for a foreign structure, which a void callback
        // would not allow.
        return 0;
      });
    });
    a->set_header_map = Catching([](R* self, cef_string_multimap_t map) {
      // Copied before Change, so the lock is not held while the caller's map is read.
      auto headers = ReadHeaderMap(map);
      Change(self, [&](RequestData& d) { d.headers = std::move(headers); });
    });
    a->get_header_by_name = Catching([](R* self, const cef_string_t* name) -> cef_string_userfree_t {
      const std::u16string key = ToU16(name);
      return Get(self, [&](const RequestData& d) { return NewUserFree(HeaderValue(d, key), true); });
    });
    a->set_header_by_name =
        Catching([](R* self, const cef_string_t* name, const cef_string_t* value, int overwrite) {
          Change(self, [&](RequestData& d) { SetHeader(d.headers, ToU16(name), ToU16(value), overwrite != 0); });
        });
    a->set = Catching([](R* self, const cef_string_t* url, const cef_string_t* method, cef_post_data_t* post_data,
                         cef_string_multimap_t map) {
      auto body = StructRef<cef_post_data_t>::Adopting(post_data);
      auto headers = ReadHeaderMap(map);
      // One locked step, so a reader sees either the old four values or the new ones, never a
      // mixture. Flags, referrer and first party stay as they were.
      Change(self, [&](RequestData& d) {
        d.url = ToU16(url);
        d.method = ToU16(method);
        d.method_given = true;
        d.post_data = std::move(body);
        d.headers = std::move(headers);
      });
    });
    a->get_flags = Catching([](R* self) { return Get(self, [](const RequestData& d) { return d.flags; }); });
    a->set_flags = Catching([](R* self, int flags) { Change(self, [&](RequestData& d) { d.flags = flags; }); });
    a->get_first_party_for_cookies = Catching([](R* self) { return Text(self, &RequestData::first_party); });
    a->set_first_party_for_cookies = Catching([](R* self, const cef_string_t* url) {
      Change(self, [&](RequestData& d) { d.first_party = ToU16(url); });
    });
    // Resource type, transition and identifier have no setter here; they are what the RequestData
    // held when the structure was made or what its other holders put there.
    a->get_resource_type =
        Catching([](R* self) { return Get(self, [](const RequestData& d) { return d.resource_type; }); });
    a->get_transition_type =
        Catching([](R* self) { return Get(self, [](const RequestData& d) { return d.transition; }); });
    a->get_identifier =
        Catching([](R* self) { return Get(self, [](const RequestData& d) { return d.identifier; }); });
  }

  // Public because RequestDataOf uses it from outside the class.
  template <class F>
  static auto Get(cef_request_t* self, F&& read) -> decltype(read(std::declval<const RequestData&>())) {
    return Read<RequestImpl>(self, std::forward<F>(read));
  }

 private:
  template <class F>
  static void Change(cef_request_t* self, F&& change) {
    // The base class has to be named, since this function hides the one it inherits.
    LockedData::Change<RequestImpl>(self, std::forward<F>(change));
  }
  // One getter for all text fields: the member pointer selects which string of the data is copied
  // out.
  static cef_string_userfree_t Text(cef_request_t* self, std::u16string RequestData::*field) {
    return Get(self, [&](const RequestData& d) { return NewUserFree(d.*field, true); });
  }
};

// ---- Post data ----

struct ElementData {
  // The type tells which of the two payloads counts. The setters replace the whole structure, so
  // bytes do not linger after a change to a file, or the other way round.
  cef_postdataelement_type_t type = PDE_TYPE_EMPTY;
  std::string bytes;
  std::u16string file;
};

class PostDataElementImpl : public LockedData<cef_post_data_element_t, ElementData> {
 public:
  PostDataElementImpl() : LockedData(std::make_shared<ElementData>(), false) {
    using E = cef_post_data_element_t;
    E* a = Api();
    a->is_read_only = Catching([](E* self) -> int { return ReadOnly<PostDataElementImpl>(self); });
    a->set_to_empty = Catching([](E* self) { Change<PostDataElementImpl>(self, [](ElementData& d) { d = {}; }); });
    a->set_to_file = Catching([](E* self, const cef_string_t* name) {
      const std::u16string file = ToU16(name);
      Change<PostDataElementImpl>(self, [&](ElementData& d) { d = {PDE_TYPE_FILE, {}, file}; });
    });
    a->set_to_bytes = Catching([](E* self, size_t size, const void* bytes) {
      // The caller's buffer is copied at once and need not outlive the call. A null pointer or
      // size 0 still makes an element of type bytes, with no content.
      std::string copy = bytes && size ? std::string(static_cast<const char*>(bytes), size) : std::string();
      Change<PostDataElementImpl>(self, [&](ElementData& d) { d = {PDE_TYPE_BYTES, std::move(copy), {}}; });
    });
    a->get_type = Catching([](E* self) {
      return Read<PostDataElementImpl>(self, [](const ElementData& d) { return d.type; });
    });
    a->get_file = Catching([](E* self) -> cef_string_userfree_t {
      return Read<PostDataElementImpl>(self, [](const ElementData& d) { return NewUserFree(d.file, true); });
    });
    a->get_bytes_count = Catching([](E* self) -> size_t {
      return Read<PostDataElementImpl>(self, [](const ElementData& d) { return d.bytes.size(); });
    });
    a->get_bytes = Catching([](E* self, size_t size, void* out) -> size_t {
      return Read<PostDataElementImpl>(self, [&](const ElementData& d) -> size_t {
        // Copies no more than fits and returns the number copied: with 10 bytes held and room for
        // 4 it is 4, and with no buffer it is 0.
        const size_t n = out ? std::min(size, d.bytes.size()) : 0;
        if (n) std::memcpy(out, d.bytes.data(), n);
        return n;
      });
    });
  }
};

using ElementList = std::vector<StructRef<cef_post_data_element_t>>;

// A list of references to elements. It locks only the list; an element's content is guarded by the
// element itself.
class PostDataImpl : public LockedData<cef_post_data_t, ElementList> {
 public:
  PostDataImpl() : LockedData(std::make_shared<ElementList>(), false) {
    using P = cef_post_data_t;
    P* a = Api();
    a->is_read_only = Catching([](P* self) -> int { return ReadOnly<PostDataImpl>(self); });
    // Every element the program adds is sent.
    a->has_excluded_elements = Catching([](P*) -> int { return 0; });
    a->get_element_count =
        Catching([](P* self) -> size_t { return Read<PostDataImpl>(self, [](const ElementList& l) { return l.size(); }); });
    a->get_elements = Catching([](P* self, size_t* count, cef_post_data_element_t** elements) {
      if (!count) return;
      // *count is the room in the array on entry and the number filled on return: for 3 elements
      // and room for 2 it becomes 2. Without an array it becomes 0, so the total has to come from
      // get_element_count.
      const size_t room = elements ? *count : 0;
      *count = Read<PostDataImpl>(self, [&](const ElementList& l) -> size_t {
        const size_t n = std::min(room, l.size());
        // Each pointer handed out carries a reference that the caller must release, as PostPartsOf
        // does.
        for (size_t i = 0; i < n; ++i) elements[i] = Share(l[i].get());
        return n;
      });
    });
    a->add_element = Catching([](P* self, cef_post_data_element_t* element) -> int {
      // held owns the caller's reference from the start; it moves into the list on success and is
      // released on return otherwise.
      auto held = StructRef<cef_post_data_element_t>::Adopting(element);
      int added = 0;
      if (element)
        Change<PostDataImpl>(self, [&](ElementList& l) {
          l.push_back(std::move(held));
          added = 1;
        });
      return added;
    });
    a->remove_element = Catching([](P* self, cef_post_data_element_t* element) -> int {
      // Held to the end of the call, so the element outlives its removal even if the list had the
      // last other reference.
      Adopt<cef_post_data_element_t> held(element);
      int removed = 0;
      Change<PostDataImpl>(self, [&](ElementList& l) {
        // Elements are compared by address, not content. One that was added twice is removed
        // twice, and the result is still 1.
        removed = static_cast<int>(std::erase_if(l, [&](const auto& e) { return e.get() == element; }));
      });
      return removed ? 1 : 0;
    });
    a->remove_elements = Catching([](P* self) { Change<PostDataImpl>(self, [](ElementList& l) { l.clear(); }); });
  }
};

// ---- Responses ----

class ResponseImpl : public LockedData<cef_response_t, ResponseData> {
 public:
  // Built like RequestImpl, with shorter helpers: Get and Text read, Set and SetText change. Each
  // setter locks for itself, so several calls in a row are not one step for a reader on another
  // thread.
  ResponseImpl(std::shared_ptr<ResponseData> data, bool read_only) : LockedData(std::move(data), read_only) {
    using R = cef_response_t;
    R* a = Api();
    a->is_read_only = Catching([](R* self) -> int { return ReadOnly<ResponseImpl>(self); });
    a->get_error = Catching([](R* self) { return Get(self, [](const ResponseData& d) { return d.error; }); });
    a->set_error = Catching([](R* self, cef_errorcode_t error) { Set(self, [&](ResponseData& d) { d.error = error; }); });
    a->get_status = Catching([](R* self) { return Get(self, [](const ResponseData& d) { return d.status; }); });
    a->set_status = Catching([](R* self, int status) { Set(self, [&](ResponseData& d) { d.status = status; }); });
    a->get_status_text = Catching([](R* self) { return Text(self, &ResponseData::status_text); });
    a->set_status_text = Catching([](R* self, const cef_string_t* text) { SetText(self, &ResponseData::status_text, text); });
    a->get_mime_type = Catching([](R* self) { return Text(self, &ResponseData::mime_type); });
    a->set_mime_type = Catching([](R* self, const cef_string_t* text) { SetText(self, &ResponseData::mime_type, text); });
    a->get_charset = Catching([](R* self) { return Text(self, &ResponseData::charset); });
    a->set_charset = Catching([](R* self, const cef_string_t* text) { SetText(self, &ResponseData::charset, text); });
    a->get_url = Catching([](R* self) { return Text(self, &ResponseData::url); });
    a->set_url = Catching([](R* self, const cef_string_t* text) { SetText(self, &ResponseData::url, text); });
    a->get_header_by_name = Catching([](R* self, const cef_string_t* name) -> cef_string_userfree_t {
      const std::u16string key = ToU16(name);
      // A missing header and one with an empty value give the same empty text.
      return Get(self, [&](const ResponseData& d) { return NewUserFree(HeaderValue(d.headers, key), true); });
    });
    a->set_header_by_name = Catching([](R* self, const cef_string_t* name, const cef_string_t* value, int overwrite) {
      Set(self, [&](ResponseData& d) { SetHeader(d.headers, ToU16(name), ToU16(value), overwrite != 0); });
    });
    a->get_header_map = Catching([](R* self, cef_string_multimap_t map) {
      Get(self, [&](const ResponseData& d) {
        WriteHeaderMap(d.headers, map);
        return 0;
      });
    });
    a->set_header_map = Catching([](R* self, cef_string_multimap_t map) {
      auto headers = ReadHeaderMap(map);
      Set(self, [&](ResponseData& d) { d.headers = std::move(headers); });
    });
  }

 private:
  template <class F>
  static auto Get(cef_response_t* self, F&& read) -> decltype(read(std::declval<const ResponseData&>())) {
    return Read<ResponseImpl>(self, std::forward<F>(read));
  }
  template <class F>
  static void Set(cef_response_t* self, F&& change) {
    Change<ResponseImpl>(self, std::forward<F>(change));
  }
  static cef_string_userfree_t Text(cef_response_t* self, std::u16string ResponseData::*field) {
    return Get(self, [&](const ResponseData& d) { return NewUserFree(d.*field, true); });
  }
  static void SetText(cef_response_t* self, std::u16string ResponseData::*field, const cef_string_t* text) {
    // Converted outside the lock, then moved in, so the lock covers only the assignment.
    std::u16string value = ToU16(text);
    Set(self, [&](ResponseData& d) { d.*field = std::move(value); });
  }
};

// Asks for the size, fills a buffer of that size, then cuts it to the count really delivered,
// which can be smaller if the element changed between the two calls. An element without get_bytes
// yields no bytes.
std::string ElementBytes(cef_post_data_element_t* element) {
  std::string bytes(element->get_bytes_count ? element->get_bytes_count(element) : 0, '\0');
  if (!bytes.empty())
    bytes.resize(element->get_bytes ? element->get_bytes(element, bytes.size(), bytes.data()) : 0);
  return bytes;
}

}  // namespace

bool SameNameNoCase(const std::u16string& a, const std::u16string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
           // Only A to Z are folded, by adding 32 ('A' 65 becomes 'a' 97). Other characters must
           // match exactly, so the result does not depend on a locale.
           auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

std::u16string RequestData::EffectiveMethod() const {
  // A given method wins even over a body; without one, the presence of post data decides at the
  // time of the call, so adding or removing a body changes the answer.
  if (method_given) return method;
  return post_data ? u"POST" : u"GET";
}

// The structure shares data with the caller instead of copying it: what the program sets on a
// writable request shows up in the caller's RequestData.
cef_request_t* NewRequest(const std::shared_ptr<RequestData>& data, bool read_only) {
  return (new RequestImpl(data, read_only))->Api();
}

RequestData RequestDataOf(cef_request_t* request) {
  if (!request) return {};
  // One of ours is copied whole under its lock. The copy refers to the same post data object, so
  // the body itself is not duplicated.
  if (RequestImpl::From<RequestImpl>(request))
    return RequestImpl::Get(request, [](const RequestData& d) { return d; });
  // A request of another origin: read through its functions.
  RequestData d;
  cef_string_userfree_t url = request->get_url ? request->get_url(request) : nullptr;
  d.url = ToU16(url);
  // The getter's string belongs to the caller, so it is freed once ToU16 has copied it; the same
  // goes for the method below.
  if (url) cef_string_userfree_utf16_free(url);
  cef_string_userfree_t method = request->get_method ? request->get_method(request) : nullptr;
  d.method = ToU16(method);
  if (method) cef_string_userfree_utf16_free(method);
  // The request fills a map that we own. It can be freed right after ReadHeaderMap, which keeps
  // copies.
  cef_string_multimap_t map = cef_string_multimap_alloc();
  if (request->get_header_map) request->get_header_map(request, map);
  d.headers = ReadHeaderMap(map);
  cef_string_multimap_free(map);
  // The getter returns a reference that is already ours, so it is adopted; adding another would
  // leak the body.
  if (request->get_post_data)
    d.post_data = StructRef<cef_post_data_t>::Adopting(request->get_post_data(request));
  if (request->get_flags) d.flags = request->get_flags(request);
  return d;
}

// With repeated names the first in the list wins. No match gives an empty string.
std::u16string HeaderValue(const HeaderList& headers, const std::u16string& name) {
  for (const auto& [key, value] : headers) {
    if (SameNameNoCase(key, name)) return value;
  }
  return {};
}

std::vector<PostPart> PostPartsOf(cef_post_data_t* post_data) {
  std::vector<PostPart> parts;
  if (!post_data || !post_data->get_element_count || !post_data->get_elements) return parts;
  size_t count = post_data->get_element_count(post_data);
  // The slots start as null, so one that get_elements leaves unfilled is skipped below instead of
  // being read as a stray pointer.
  std::vector<cef_post_data_element_t*> elements(count, nullptr);
  // count goes in as the room and comes back as the number filled, which is what bounds the loop.
  post_data->get_elements(post_data, &count, elements.data());
  for (size_t i = 0; i < count; ++i) {
    // Takes over the reference that came with the pointer, so it is released on every way out of
    // this round, including continue.
    Adopt<cef_post_data_element_t> element(elements[i]);
    if (!element || !element->get_type) continue;
    switch (element->get_type(element.get())) {
      case PDE_TYPE_BYTES:
        parts.push_back({false, ElementBytes(element.get()), {}});
        break;
      case PDE_TYPE_FILE: {
        cef_string_userfree_t file = element->get_file ? element->get_file(element.get()) : nullptr;
        // The first member tells the kinds apart: true with a file name here, false with bytes
        // above.
        parts.push_back({true, {}, ToU16(file)});
        if (file) cef_string_userfree_utf16_free(file);
        break;
      }
      // Elements of type empty add no part, so the result can be shorter than the element list.
      default:
        break;
    }
  }
  return parts;
}

// As with NewRequest, the data stays shared, so a caller that keeps its pointer can read what a
// handler has set.
cef_response_t* NewResponse(const std::shared_ptr<ResponseData>& data, bool read_only) {
  return (new ResponseImpl(data, read_only))->Api();
}

}  // namespace tmx::engine

using namespace tmx::engine;

extern "C" {

// A request the program makes: no method given yet (GET, or POST once it has post data), no flags.
CEF_EXPORT cef_request_t* cef_request_create(void) {
  return Guarded("cef_request_create", static_cast<cef_request_t*>(nullptr), [] {
    auto data = std::make_shared<RequestData>();
    // Leaves the choice of method to EffectiveMethod until the program sets one.
    data->method_given = false;
    data->resource_type = RT_SUB_RESOURCE;
    return NewRequest(data, false);
  });
}

// The body starts empty and writable, with one reference that belongs to the caller.
CEF_EXPORT cef_post_data_t* cef_post_data_create(void) {
  return Guarded("cef_post_data_create", static_cast<cef_post_data_t*>(nullptr),
                 [] { return (new PostDataImpl())->Api(); });
}

// The element has type empty until set_to_bytes or set_to_file gives it content.
CEF_EXPORT cef_post_data_element_t* cef_post_data_element_create(void) {
  return Guarded("cef_post_data_element_create", static_cast<cef_post_data_element_t*>(nullptr),
                 [] { return (new PostDataElementImpl())->Api(); });
}

CEF_EXPORT cef_response_t* cef_response_create(void) {
  // The data is new and has no other holder, so this response is the only way to reach it.
  return Guarded("cef_response_create", static_cast<cef_response_t*>(nullptr),
                 [] { return NewResponse(std::make_shared<ResponseData>(), false); });
}

}  // extern "C"
