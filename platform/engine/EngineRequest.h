// Requests, their bodies (post data and its elements) and responses, as structures of the engine's C API
// shared by every back end: the request handler's view of a navigation or resource, and the URL requests
// the program starts itself (EngineUrlRequest.h).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/EngineObject.h"
#include "platform/engine/capi/EngineHandlerObjects.h"

namespace tmx::engine {

using HeaderList = std::vector<std::pair<std::u16string, std::u16string>>;

// One request as the back end knows it before it is sent.
struct RequestData {
  std::u16string url;
  std::u16string method = u"GET";
  // False for a request the program made and gave no method: it answers POST while it has post data.
  bool method_given = true;
  std::u16string referrer_url;
  cef_referrer_policy_t referrer_policy = REFERRER_POLICY_DEFAULT;
  std::u16string first_party;
  HeaderList headers;
  // The body the program gave (shared with it: changes it makes later are seen).
  StructRef<cef_post_data_t> post_data;
  cef_resource_type_t resource_type = RT_MAIN_FRAME;
  cef_transition_type_t transition = TT_EXPLICIT;
  uint64 identifier = 0;
  int flags = 0;

  // The method the request is sent with.
  std::u16string EffectiveMethod() const;
};

// A request structure over `data` with one reference for the receiver; read-only ones refuse changes.
// The program's changes are in `data` once it has answered.
cef_request_t* NewRequest(const std::shared_ptr<RequestData>& data, bool read_only);
// A copy of what a request structure of any origin holds (its post data shared, not copied).
RequestData RequestDataOf(cef_request_t* request);
// The value of a header (names compare without case), empty when absent.
std::u16string HeaderValue(const HeaderList& headers, const std::u16string& name);
inline std::u16string HeaderValue(const RequestData& data, const std::u16string& name) {
  return HeaderValue(data.headers, name);
}
bool SameNameNoCase(const std::u16string& a, const std::u16string& b);

// One part of a request body: bytes, or the name of a file whose contents are sent.
struct PostPart {
  bool is_file = false;
  std::string bytes;
  std::u16string file;
};
// The parts of a post data structure of any origin, in order (empty elements left out).
std::vector<PostPart> PostPartsOf(cef_post_data_t* post_data);

// One response as a back end received it.
struct ResponseData {
  cef_errorcode_t error = ERR_NONE;
  int status = 0;
  std::u16string status_text;
  std::u16string mime_type;
  std::u16string charset;
  std::u16string url;
  HeaderList headers;
};

// A response structure over `data` with one reference for the receiver; read-only ones refuse changes.
cef_response_t* NewResponse(const std::shared_ptr<ResponseData>& data, bool read_only);

}  // namespace tmx::engine
