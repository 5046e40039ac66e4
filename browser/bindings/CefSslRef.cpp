/*
 * Gives the program access to certificates, to the TLS state of a connection and to the callbacks
 * that answer certificate, login and permission questions. Each wrapper calls through the function
 * table of its engine structure, reached by S(), and passes that structure as the first argument.
 * Objects that come back are wrapped by the UnWrap of their own class, so a caller can go from
 * TCefSslInfoRef or TCefSSLStatusRef to the certificate and on to its subject and issuer. Lists
 * and issuer chains take two shared helpers, since the engine fills containers handed to it.
 */
#include "browser/bindings/CefSslRef.h"

#include <algorithm>

#include "browser/bindings/CefStringList.h"
#include "browser/bindings/CefValueRef.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefErrorReporting.h"
#include "platform/classes/Classes.h"

namespace tmx {

namespace {

// Has the engine fill a list owned by the call and appends it to aList;
// nothing without a list.
template <class Fill>
void AppendEngineList(TStrings* aList, Fill&& aFill) {
  // Checked first, so that without a target neither the list is made nor the engine asked.
  if (aList == nullptr) return;
  // The Ref keeps the engine list alive through both the filling and the copying, and lets it go
  // on return.
  const Ref<ICefStringList> engineList = MakeRef<TCefStringListOwn>();
  aFill(engineList->GetHandle());
  engineList->CopyToStrings(aList);
}

// Reads up to aChainCount binary values of an issuer chain; the caller's
// array is replaced only when the engine gave at least one.
template <class Read>
void ReadIssuerChain(const char* aName, std::size_t aChainCount, std::vector<Ref<ICefBinaryValue>>& aChain,
                     Read&& aRead) {
  // Asking for no entries leaves aChain as it is, without a call to the engine.
  if (aChainCount == 0) return;
  try {
    // Starts as null pointers, so a slot the engine does not fill is never an uninitialized
    // address.
    std::vector<cef_binary_value_t*> items(aChainCount, nullptr);
    // Goes in as the capacity of the array and comes back as the number of entries written.
    std::size_t count = aChainCount;
    aRead(&count, items.data());
    if (count == 0) return;
    // Keeps the loop inside the array. With room for 4, an answer of 2 gives a chain of 2, and an
    // answer of 6 is cut to 4.
    count = std::min(count, aChainCount);
    // Until here aChain is untouched, so an earlier failure keeps the caller's old entries; a
    // failure in the loop below leaves the remaining ones nil.
    aChain.assign(count, nullptr);
    for (std::size_t i = 0; i < count; ++i) aChain[i] = TCefBinaryValueRef::UnWrap(items[i]);
  } catch (const Exception& e) {
    // True from the handler passes the exception on to the caller; on false the method returns
    // normally, so an unchanged chain may also mean a failure.
    if (CustomExceptionHandler(aName, e)) throw;
  }
}

}  // namespace

Ref<ICefX509CertPrincipal> TCefX509CertPrincipalRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefX509CertPrincipalRef, ICefX509CertPrincipal>(aData);
}
std::string TCefX509CertPrincipalRef::GetDisplayName() {
  // The engine returns a string that the caller must free, so the helper takes the text and frees
  // it in one step; the other name getters do the same.
  return CefStringFreeAndGet(S()->get_display_name(S()));
}
std::string TCefX509CertPrincipalRef::GetCommonName() {
  return CefStringFreeAndGet(S()->get_common_name(S()));
}
std::string TCefX509CertPrincipalRef::GetLocalityName() {
  return CefStringFreeAndGet(S()->get_locality_name(S()));
}
std::string TCefX509CertPrincipalRef::GetStateOrProvinceName() {
  return CefStringFreeAndGet(S()->get_state_or_province_name(S()));
}
std::string TCefX509CertPrincipalRef::GetCountryName() {
  return CefStringFreeAndGet(S()->get_country_name(S()));
}
void TCefX509CertPrincipalRef::GetStreetAddresses(TStrings* aList) {
  // The lambda only names the engine function to call; making the list and copying it are left to
  // AppendEngineList, which adds to what aList already holds.
  AppendEngineList(aList, [this](cef_string_list_t aHandle) { S()->get_street_addresses(S(), aHandle); });
}
void TCefX509CertPrincipalRef::GetOrganizationNames(TStrings* aList) {
  AppendEngineList(aList, [this](cef_string_list_t aHandle) { S()->get_organization_names(S(), aHandle); });
}
void TCefX509CertPrincipalRef::GetOrganizationUnitNames(TStrings* aList) {
  AppendEngineList(aList,
                   [this](cef_string_list_t aHandle) { S()->get_organization_unit_names(S(), aHandle); });
}
void TCefX509CertPrincipalRef::GetDomainComponents(TStrings* aList) {
  AppendEngineList(aList, [this](cef_string_list_t aHandle) { S()->get_domain_components(S(), aHandle); });
}

Ref<ICefX509Certificate> TCEFX509CertificateRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCEFX509CertificateRef, ICefX509Certificate>(aData);
}
Ref<ICefX509CertPrincipal> TCEFX509CertificateRef::GetSubject() {
  // The result is an engine object of its own, wrapped at once so that a Ref looks after it.
  return TCefX509CertPrincipalRef::UnWrap(S()->get_subject(S()));
}
Ref<ICefX509CertPrincipal> TCEFX509CertificateRef::GetIssuer() {
  return TCefX509CertPrincipalRef::UnWrap(S()->get_issuer(S()));
}
Ref<ICefBinaryValue> TCEFX509CertificateRef::GetSerialNumber() {
  return TCefBinaryValueRef::UnWrap(S()->get_serial_number(S()));
}
cef_basetime_t TCEFX509CertificateRef::GetValidStart() {
  return S()->get_valid_start(S());
}
cef_basetime_t TCEFX509CertificateRef::GetValidExpiry() {
  return S()->get_valid_expiry(S());
}
TDateTime TCEFX509CertificateRef::GetValidStartAsDateTime() {
  // Converts the engine's time value from GetValidStart; both getters read the same field, so they
  // cannot disagree.
  return CefBaseTimeToDateTime(GetValidStart());
}
TDateTime TCEFX509CertificateRef::GetValidExpiryAsDateTime() {
  return CefBaseTimeToDateTime(GetValidExpiry());
}
Ref<ICefBinaryValue> TCEFX509CertificateRef::GetDerEncoded() {
  return TCefBinaryValueRef::UnWrap(S()->get_derencoded(S()));
}
Ref<ICefBinaryValue> TCEFX509CertificateRef::GetPemEncoded() {
  return TCefBinaryValueRef::UnWrap(S()->get_pemencoded(S()));
}
// Supplies the aChainCount for the two chain getters below; a smaller count gives a shorter chain.
std::size_t TCEFX509CertificateRef::GetIssuerChainSize() {
  return S()->get_issuer_chain_size(S());
}
void TCEFX509CertificateRef::GetDEREncodedIssuerChain(std::size_t aChainCount,
                                                      std::vector<Ref<ICefBinaryValue>>& aChain) {
  // The method's name goes along because the shared helper reports exceptions under it.
  ReadIssuerChain("TCEFX509CertificateRef.GetDEREncodedIssuerChain", aChainCount, aChain,
                  [this](std::size_t* aCount, cef_binary_value_t** aItems) {
                    S()->get_derencoded_issuer_chain(S(), aCount, aItems);
                  });
}
void TCEFX509CertificateRef::GetPEMEncodedIssuerChain(std::size_t aChainCount,
                                                      std::vector<Ref<ICefBinaryValue>>& aChain) {
  ReadIssuerChain("TCEFX509CertificateRef.GetPEMEncodedIssuerChain", aChainCount, aChain,
                  [this](std::size_t* aCount, cef_binary_value_t** aItems) {
                    S()->get_pemencoded_issuer_chain(S(), aCount, aItems);
                  });
}

Ref<ICefSslInfo> TCefSslInfoRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefSslInfoRef, ICefSslInfo>(aData);
}
TCefCertStatus TCefSslInfoRef::GetCertStatus() {
  return S()->get_cert_status(S());
}
Ref<ICefX509Certificate> TCefSslInfoRef::GetX509Certificate() {
  return TCEFX509CertificateRef::UnWrap(S()->get_x509certificate(S()));
}

Ref<ICefSelectClientCertificateCallback> TCefSelectClientCertificateCallbackRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefSelectClientCertificateCallbackRef, ICefSelectClientCertificateCallback>(aData);
}
void TCefSelectClientCertificateCallbackRef::Select(const Ref<ICefX509Certificate>& aCert) {
  // Goes the opposite way to UnWrap: the engine needs its own structure, so the wrapper's pointer
  // is taken out and cast to the certificate type.
  S()->select(S(), static_cast<cef_x509certificate_t*>(CefGetData(aCert)));
}

Ref<ICefAuthCallback> TCefAuthCallbackRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefAuthCallbackRef, ICefAuthCallback>(aData);
}
void TCefAuthCallbackRef::Cont(const std::string& aUsername, const std::string& aPassword) {
  // Both temporaries last until the engine's function returns, which is as long as the call needs
  // them.
  S()->cont(S(), CefStringView(aUsername), CefStringView(aPassword));
}
void TCefAuthCallbackRef::Cancel() {
  S()->cancel(S());
}

Ref<ICefCallback> TCefCallbackRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefCallbackRef, ICefCallback>(aData);
}
void TCefCallbackRef::Cont() {
  // Lets the engine go on with the operation it held back for this callback; Cancel ends it
  // instead.
  S()->cont(S());
}
void TCefCallbackRef::Cancel() {
  S()->cancel(S());
}

Ref<ICefPermissionPromptCallback> TCefPermissionPromptCallbackRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefPermissionPromptCallbackRef, ICefPermissionPromptCallback>(aData);
}
void TCefPermissionPromptCallbackRef::cont(TCefPermissionRequestResult aResult) {
  // One method covers every outcome, as the decision itself is the argument.
  S()->cont(S(), aResult);
}

Ref<ICefSSLStatus> TCefSSLStatusRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefSSLStatusRef, ICefSSLStatus>(aData);
}
bool TCefSSLStatusRef::IsSecureConnection() {
  // The C interface answers with an int, and any value but 0 counts as true.
  return S()->is_secure_connection(S()) != 0;
}
TCefCertStatus TCefSSLStatusRef::GetCertStatus() {
  return S()->get_cert_status(S());
}
TCefSslVersion TCefSSLStatusRef::GetSSLVersion() {
  return S()->get_sslversion(S());
}
TCefSslContentStatus TCefSSLStatusRef::GetContentStatus() {
  return S()->get_content_status(S());
}
Ref<ICefX509Certificate> TCefSSLStatusRef::GetX509Certificate() {
  // Uses the same certificate wrapper as TCefSslInfoRef, so code that reads certificates works for
  // both sources.
  return TCEFX509CertificateRef::UnWrap(S()->get_x509certificate(S()));
}

}  // namespace tmx
