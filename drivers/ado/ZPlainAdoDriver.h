// The plain driver of the ADO driver: there is no client library to load
// (the ADO-like objects of ZAdoObjects.h reach the data source through
// ODBC); it names the protocol, describes itself and declares its one
// character set, UTF-16.
#pragma once

#include "src/dbc/ZPlainDriver.h"

namespace tmx {

class TZAdoPlainDriver : public TZAbstractPlainDriver {
 public:
  TZAdoPlainDriver();

  // The same object: there is nothing of its own to copy.
  Ref<IZPlainDriver> Clone() override { return Ref<IZPlainDriver>(this); }
  UnicodeString GetProtocol() override { return u"ado"; }
  UnicodeString GetDescription() override { return u"Native driver for Microsoft ADO"; }
  // Nothing to load; the location is ignored.
  void Initialize(const UnicodeString&) override {}

 protected:
  void LoadCodePages() override;
  UnicodeString GetUnicodeCodePageName() override { return u"CP_UTF16"; }
};

}  // namespace tmx
