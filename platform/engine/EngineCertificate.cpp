/*
 * Wraps plain certificate data in the C structures the program reads, and puts the client
 * certificate question to its request handler. NewCertificate makes a CertificateImpl over shared
 * CertificateData, whose subject and issuer getters make PrincipalImpl objects on demand.
 * SelectClientCertificate builds a SelectionCallback over the offered data, hands the handler a
 * fresh certificate object for each entry and maps the one it picks back to an index. The answer
 * can come from the handler, from the callback's destructor or from the fallback after the call;
 * the callback's mutex lets just the first of them reach `done`.
 */
#include "platform/engine/EngineCertificate.h"

#include <mutex>

#include "platform/engine/EngineBrowser.h"

namespace tmx::engine {

namespace {

// The length goes along with the pointer because DER and serial number bytes may contain zeros.
cef_binary_value_t* NewBytes(const std::string& bytes) {
  return cef_binary_value_create(bytes.data(), bytes.size());
}

void FillList(cef_string_list_t list, const std::vector<std::u16string>& texts) {
  if (!list) return;
  for (const auto& text : texts) {
    const cef_string_t view = View(text);
    cef_string_list_append(list, &view);
  }
}

// Holds its own copy of the principal's data, so it stays usable after the certificate it came
// from is released.
class PrincipalImpl : public ApiObject<cef_x509cert_principal_t> {
 public:
  explicit PrincipalImpl(PrincipalData data) : data_(std::move(data)) {
    using P = cef_x509cert_principal_t;
    P* a = Api();
    a->get_display_name = Catching([](P* self) { return Text(self, [](const PrincipalData& d) { return d.DisplayName(); }); });
    a->get_common_name = Catching([](P* self) { return Text(self, [](const PrincipalData& d) { return d.common_name; }); });
    a->get_locality_name = Catching([](P* self) { return Text(self, [](const PrincipalData& d) { return d.locality; }); });
    a->get_state_or_province_name =
        Catching([](P* self) { return Text(self, [](const PrincipalData& d) { return d.state_or_province; }); });
    a->get_country_name = Catching([](P* self) { return Text(self, [](const PrincipalData& d) { return d.country; }); });
    a->get_street_addresses = Catching([](P* self, cef_string_list_t list) { List(self, list, &PrincipalData::street_addresses); });
    a->get_organization_names = Catching([](P* self, cef_string_list_t list) { List(self, list, &PrincipalData::organizations); });
    a->get_organization_unit_names =
        Catching([](P* self, cef_string_list_t list) { List(self, list, &PrincipalData::organization_units); });
    a->get_domain_components = Catching([](P* self, cef_string_list_t list) { List(self, list, &PrincipalData::domain_components); });
  }

 private:
  // The string that `field` returns is a temporary, gone at the end of the statement, so what the
  // program receives must not point into it.
  template <class F>
  static cef_string_userfree_t Text(cef_x509cert_principal_t* self, F&& field) {
    auto* me = From<PrincipalImpl>(self);
    return me ? NewUserFree(field(me->data_), true) : nullptr;
  }
  // A pointer to member picks the vector, so one function serves the four list getters.
  static void List(cef_x509cert_principal_t* self, cef_string_list_t list,
                   std::vector<std::u16string> PrincipalData::*field) {
    if (auto* me = From<PrincipalImpl>(self)) FillList(list, me->data_.*field);
  }

  const PrincipalData data_;
};

class CertificateImpl : public ApiObject<cef_x509certificate_t> {
 public:
  explicit CertificateImpl(std::shared_ptr<const CertificateData> data) : data_(std::move(data)) {
    using C = cef_x509certificate_t;
    C* a = Api();
    // Every call makes a new principal object whose reference belongs to the caller, so two calls
    // give different pointers for the same subject.
    a->get_subject = Catching([](C* self) -> cef_x509cert_principal_t* {
      auto* me = Me(self);
      return me ? (new PrincipalImpl(me->data_->subject))->Api() : nullptr;
    });
    a->get_issuer = Catching([](C* self) -> cef_x509cert_principal_t* {
      auto* me = Me(self);
      return me ? (new PrincipalImpl(me->data_->issuer))->Api() : nullptr;
    });
    a->get_serial_number = Catching([](C* self) { return Bytes(self, &CertificateData::serial_number); });
    // Without an object the time is 0, which is also the value of a certificate whose start was
    // never set.
    a->get_valid_start = Catching([](C* self) { return cef_basetime_t{Me(self) ? Me(self)->data_->valid_start : 0}; });
    a->get_valid_expiry = Catching([](C* self) { return cef_basetime_t{Me(self) ? Me(self)->data_->valid_expiry : 0}; });
    a->get_derencoded = Catching([](C* self) { return Bytes(self, &CertificateData::der); });
    a->get_pemencoded = Catching([](C* self) { return Bytes(self, &CertificateData::pem); });
    // The back ends know no issuer chain of a client certificate: it is empty.
    a->get_issuer_chain_size = Catching([](C*) -> size_t { return 0; });
    a->get_derencoded_issuer_chain = Catching([](C*, size_t* count, cef_binary_value_t**) {
      if (count) *count = 0;
    });
    a->get_pemencoded_issuer_chain = Catching([](C*, size_t* count, cef_binary_value_t**) {
      if (count) *count = 0;
    });
  }

  static CertificateImpl* Me(cef_x509certificate_t* self) { return From<CertificateImpl>(self); }
  // SelectionCallback compares this pointer to tell which offered certificate a structure stands
  // for, so it has to stay the very pointer NewCertificate was given.
  const std::shared_ptr<const CertificateData>& data() const { return data_; }

 private:
  static cef_binary_value_t* Bytes(cef_x509certificate_t* self, std::string CertificateData::*field) {
    auto* me = Me(self);
    return me ? NewBytes((*me->data_).*field) : nullptr;
  }

  const std::shared_ptr<const CertificateData> data_;
};

// The program's choice: the index of the certificate it selected, -1 for none; given once.
class SelectionCallback : public ApiObject<cef_select_client_certificate_callback_t> {
 public:
  SelectionCallback(std::vector<std::shared_ptr<const CertificateData>> offered, std::function<void(int)> done)
      : offered_(std::move(offered)), done_(std::move(done)) {
    using S = cef_select_client_certificate_callback_t;
    Api()->select = Catching([](S* self, cef_x509certificate_t* cert) {
      // The program passes a reference along with the certificate; it is given back when the
      // function ends, after IndexOf has read the object.
      Adopt<cef_x509certificate_t> chosen(cert);
      if (auto* me = From<SelectionCallback>(self)) me->Give(me->IndexOf(cert));
    });
  }
  // Unanswered: no certificate.
  ~SelectionCallback() override { Give(-1); }

  // Swapping under the lock leaves done_ empty, so a second answer, or the destructor after an
  // answer, finds nothing to call. `done` runs with the lock free, so it does not hold up another
  // thread that answers.
  void Give(int index) {
    std::function<void(int)> done;
    {
      std::lock_guard lock(mutex_);
      done.swap(done_);
    }
    if (done) GuardedVoid("cef_select_client_certificate_callback_t.select", [&] { done(index); });
  }

 private:
  // Compares data pointers, not contents. Of three offered certificates, a structure over the
  // third gives 2; null or a certificate from elsewhere gives -1, and data offered twice gives the
  // lower index.
  int IndexOf(cef_x509certificate_t* cert) const {
    auto* ours = cert ? CertificateImpl::Me(cert) : nullptr;
    for (size_t i = 0; ours && i < offered_.size(); ++i)
      if (offered_[i] == ours->data()) return static_cast<int>(i);
    return -1;
  }

  // Stays in the order of the caller's list, because the position found here is the index `done`
  // receives.
  const std::vector<std::shared_ptr<const CertificateData>> offered_;
  std::mutex mutex_;
  std::function<void(int)> done_;
};

}  // namespace

std::u16string PrincipalData::DisplayName() const {
  if (!common_name.empty()) return common_name;
  if (!organizations.empty()) return organizations.front();
  return organization_units.empty() ? std::u16string() : organization_units.front();
}

cef_x509certificate_t* NewCertificate(std::shared_ptr<const CertificateData> data) {
  return (new CertificateImpl(std::move(data)))->Api();
}

namespace events {

void SelectClientCertificate(BrowserState& s, bool is_proxy, const std::u16string& host, int port,
                             const std::vector<std::shared_ptr<const CertificateData>>& certificates,
                             std::function<void(int)> done) {
  // With nothing offered there is no index to fall back on, hence -1.
  const int first = certificates.empty() ? -1 : 0;
  auto* callback = new SelectionCallback(certificates, std::move(done));
  // Keeps the callback alive past the handler call, which gets a reference of its own through
  // Share. When this one ends with the function and the program has kept none, the destructor
  // answers -1.
  Adopt<cef_select_client_certificate_callback_t> held(callback->Api());
  // Stays false when there is no handler or the handler throws, so the fallback below still
  // answers. A handler that answers and yet returns 0 has emptied done_, and the fallback then
  // does nothing.
  bool taken = false;
  GuardedVoid("cef_request_handler_t.on_select_client_certificate", [&] {
    cef_client_t* client = s.client();
    Adopt<cef_request_handler_t> handler(client && client->get_request_handler ? client->get_request_handler(client)
                                                                                : nullptr);
    if (!handler || !handler->on_select_client_certificate) return;
    // The references to the new objects pass to the handler; the array itself lasts just for the
    // call.
    std::vector<cef_x509certificate_t*> handed;
    for (const auto& data : certificates) handed.push_back(NewCertificate(data));
    const cef_string_t h = View(host);
    taken = handler->on_select_client_certificate(handler.get(), s.BrowserOut(), is_proxy ? 1 : 0, &h, port,
                                                  handed.size(), handed.data(), Share(callback->Api())) != 0;
  });
  // Left to the engine: the first certificate, as the engine's default is.
  if (!taken) callback->Give(first);
}

}  // namespace events

}  // namespace tmx::engine
