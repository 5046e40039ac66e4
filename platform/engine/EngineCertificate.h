// X.509 certificates as the engine hands them to the program, and the question of which client
// certificate a server that asks for one gets. A back end describes each certificate in plain data.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/EngineObject.h"
#include "platform/engine/capi/EngineHandlerObjects.h"

namespace tmx::engine {

class BrowserState;

struct PrincipalData {
  std::u16string common_name, locality, state_or_province, country;
  std::vector<std::u16string> street_addresses, organizations, organization_units, domain_components;
  // The common name, else the first organization, else the first organization unit.
  std::u16string DisplayName() const;
};

struct CertificateData {
  PrincipalData subject, issuer;
  std::string serial_number;  // big-endian bytes
  int64 valid_start = 0;      // cef_basetime_t values
  int64 valid_expiry = 0;
  std::string der, pem;
};

// A certificate structure over `data` with one reference for the receiver.
cef_x509certificate_t* NewCertificate(std::shared_ptr<const CertificateData> data);

namespace events {

// A server (or proxy) at `host`:`port` asks for a client certificate, one of `certificates`. `done`
// gets, once and on any thread, the index of the one chosen or -1 for none: the request handler's
// choice, the first certificate when there is no handler or it leaves the choice to the engine, none
// when it takes the question and lets the callback go unanswered.
void SelectClientCertificate(BrowserState& s, bool is_proxy, const std::u16string& host, int port,
                             const std::vector<std::shared_ptr<const CertificateData>>& certificates,
                             std::function<void(int)> done);

}  // namespace events

}  // namespace tmx::engine
