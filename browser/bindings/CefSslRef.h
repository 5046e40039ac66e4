// Wrappers of the engine's certificates and SSL state and of the
// continuations through which the program answers certificate,
// authentication, quota, resource-loading and permission requests later.
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"
#include "browser/bindings/CefHandlerInterfaces.h"

namespace tmx {

// Constructors of these wrappers only hand the raw pointer to the base, and S() gives it back as
// the engine structure. Because aData is a void*, the compiler can't catch a pointer to some other
// structure, so the caller must pass a cef_x509cert_principal_t here.
class TCefX509CertPrincipalRef : public TCefBaseRefCountedRef, public ICefX509CertPrincipal {
 public:
  explicit TCefX509CertPrincipalRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefX509CertPrincipal> UnWrap(void* aData);
  std::string GetDisplayName() override;
  std::string GetCommonName() override;
  std::string GetLocalityName() override;
  std::string GetStateOrProvinceName() override;
  std::string GetCountryName() override;
  // The list getters return nothing: the caller makes the TStrings, keeps ownership of it and
  // reads the result there.
  void GetStreetAddresses(TStrings* aList) override;
  void GetOrganizationNames(TStrings* aList) override;
  void GetOrganizationUnitNames(TStrings* aList) override;
  void GetDomainComponents(TStrings* aList) override;

 protected:
  // The protected destructor keeps the wrapper off the stack and out of a plain delete, so its
  // life has to end through the reference count.
  ~TCefX509CertPrincipalRef() override = default;

 private:
  cef_x509cert_principal_t* S() const { return DataAs<cef_x509cert_principal_t>(); }
};

// Reads one certificate. The subject and the issuer come back as separate principal objects, each
// with its own reference, so they are held apart from this wrapper.
class TCEFX509CertificateRef : public TCefBaseRefCountedRef, public ICefX509Certificate {
 public:
  explicit TCEFX509CertificateRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefX509Certificate> UnWrap(void* aData);
  Ref<ICefX509CertPrincipal> GetSubject() override;
  Ref<ICefX509CertPrincipal> GetIssuer() override;
  Ref<ICefBinaryValue> GetSerialNumber() override;
  // The validity limits come in two forms. cef_basetime_t counts microseconds from the start of
  // 1601 in UTC, so it must not be mixed with the TDateTime values below without a conversion.
  cef_basetime_t GetValidStart() override;
  cef_basetime_t GetValidExpiry() override;
  TDateTime GetValidStartAsDateTime() override;
  TDateTime GetValidExpiryAsDateTime() override;
  Ref<ICefBinaryValue> GetDerEncoded() override;
  // The PEM form is text, yet it arrives as a binary value just as the DER form does, so a caller
  // that wants a string must read the bytes out.
  Ref<ICefBinaryValue> GetPemEncoded() override;
  std::size_t GetIssuerChainSize() override;
  // aChainCount goes in by value and can't bring a count back. GetIssuerChainSize is where a
  // caller gets one, and the certificates come back through aChain.
  void GetDEREncodedIssuerChain(std::size_t aChainCount, std::vector<Ref<ICefBinaryValue>>& aChain) override;
  void GetPEMEncodedIssuerChain(std::size_t aChainCount, std::vector<Ref<ICefBinaryValue>>& aChain) override;

 protected:
  ~TCEFX509CertificateRef() override = default;

 private:
  cef_x509certificate_t* S() const { return DataAs<cef_x509certificate_t>(); }
};

// Describes the SSL state of a connection. It is not interchangeable with TCefSslInfoRef: the two
// engine structures order their function pointers differently, so a pointer wrapped in the wrong
// class would call the wrong function.
class TCefSSLStatusRef : public TCefBaseRefCountedRef, public ICefSSLStatus {
 public:
  explicit TCefSSLStatusRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefSSLStatus> UnWrap(void* aData);
  bool IsSecureConnection() override;
  // The engine's certificate status is a set of bits, to be tested with masks. A nonzero value is
  // not an error by itself, since one of the bits marks an extended validation certificate.
  TCefCertStatus GetCertStatus() override;
  TCefSslVersion GetSSLVersion() override;
  TCefSslContentStatus GetContentStatus() override;
  Ref<ICefX509Certificate> GetX509Certificate() override;

 protected:
  ~TCefSSLStatusRef() override = default;

 private:
  cef_sslstatus_t* S() const { return DataAs<cef_sslstatus_t>(); }
};

// The smaller set of SSL facts, with only the certificate and its status. The connection's
// protocol version and content status are found in TCefSSLStatusRef alone.
class TCefSslInfoRef : public TCefBaseRefCountedRef, public ICefSslInfo {
 public:
  explicit TCefSslInfoRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefSslInfo> UnWrap(void* aData);
  TCefCertStatus GetCertStatus() override;
  Ref<ICefX509Certificate> GetX509Certificate() override;

 protected:
  ~TCefSslInfoRef() override = default;

 private:
  cef_sslinfo_t* S() const { return DataAs<cef_sslinfo_t>(); }
};

class TCefSelectClientCertificateCallbackRef : public TCefBaseRefCountedRef,
                                               public ICefSelectClientCertificateCallback {
 public:
  explicit TCefSelectClientCertificateCallbackRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefSelectClientCertificateCallback> UnWrap(void* aData);
  // The one way to answer this request, as the interface has no Cancel. In the engine's own API a
  // null certificate means going on without one.
  void Select(const Ref<ICefX509Certificate>& aCert) override;

 protected:
  ~TCefSelectClientCertificateCallbackRef() override = default;

 private:
  cef_select_client_certificate_callback_t* S() const {
    return DataAs<cef_select_client_certificate_callback_t>();
  }
};

// Holding a Ref to this wrapper lets the program answer after the engine's request handler has
// returned, for example once a login dialog closes.
class TCefAuthCallbackRef : public TCefBaseRefCountedRef, public ICefAuthCallback {
 public:
  explicit TCefAuthCallbackRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefAuthCallback> UnWrap(void* aData);
  void Cont(const std::string& aUsername, const std::string& aPassword) override;
  void Cancel() override;

 protected:
  ~TCefAuthCallbackRef() override = default;

 private:
  cef_auth_callback_t* S() const { return DataAs<cef_auth_callback_t>(); }
};

// The plain form of a continuation: neither answer carries data, so whatever else the request
// needs must be settled before Cont.
class TCefCallbackRef : public TCefBaseRefCountedRef, public ICefCallback {
 public:
  explicit TCefCallbackRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefCallback> UnWrap(void* aData);
  void Cont() override;
  void Cancel() override;

 protected:
  ~TCefCallbackRef() override = default;

 private:
  cef_callback_t* S() const { return DataAs<cef_callback_t>(); }
};

class TCefPermissionPromptCallbackRef : public TCefBaseRefCountedRef, public ICefPermissionPromptCallback {
 public:
  explicit TCefPermissionPromptCallbackRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefPermissionPromptCallback> UnWrap(void* aData);
  // Granting and refusing both go through this call, told apart by aResult. The lower-case name
  // matches the interface, and override makes a rename on one side alone fail to compile.
  void cont(TCefPermissionRequestResult aResult) override;

 protected:
  ~TCefPermissionPromptCallbackRef() override = default;

 private:
  cef_permission_prompt_callback_t* S() const { return DataAs<cef_permission_prompt_callback_t>(); }
};

}  // namespace tmx
