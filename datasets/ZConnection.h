// The connection component that programs place on their data modules: the
// abstract component with the parts of the connection URL published.
#pragma once

#include <string>

#include "datasets/ZAbstractConnection.h"

namespace tmx {

// Gives the connection's settings plain getters and setters. Nearly all of them read and write the
// URL object that the base class holds, so nothing is stored here and a value changed through the
// URL shows at once in the getter. The library location is the one exception: it goes through the
// base class's LibLocation and SetLibLocation instead of the URL.
class TZConnection : public datasets::TZAbstractConnection {
 public:
  explicit TZConnection(TComponent* AOwner = nullptr) : TZAbstractConnection(AOwner) {}

  const std::string& HostName() const { return URL().HostName(); }
  void SetHostName(const std::string& Value) { URL().SetHostName(Value); }
  int Port() const { return URL().Port(); }
  void SetPort(int Value) { URL().SetPort(Value); }
  std::string Database() const { return URL().Database(); }
  void SetDatabase(const std::string& Value) { URL().SetDatabase(Value); }
  std::string User() const { return URL().UserName(); }
  void SetUser(const std::string& Value) { URL().SetUserName(Value); }
  std::string Password() const { return URL().Password(); }
  void SetPassword(const std::string& Value) { URL().SetPassword(Value); }
  const std::string& Protocol() const { return URL().Protocol(); }
  void SetProtocol(const std::string& Value) { URL().SetProtocol(Value); }
  std::string LibraryLocation() const { return LibLocation(); }
  void SetLibraryLocation(const std::string& Value) { SetLibLocation(Value); }
};

}  // namespace tmx
