// The connection URL:
//   prefix ":" protocol ":" "//" [host [":" port]] ["/" database]
//   ["?" name=value [";" name=value]...]
// with its parts and its property list.
#pragma once

#include <string>

#include "platform/classes/Classes.h"
#include "platform/classes/Object.h"

namespace tmx {

// The URL's property list: name=value lines, names without regard to letter
// case. URLText is the list as the ";"-joined text of a URL.
class TZURLStringList : public TStringList {
 public:
  TZURLStringList();

  // Lines joined by ";", a ";" inside a value written as TAB.
  std::string URLText() const;
  void SetURLText(const std::string& Value);
};

// Parses and composes a connection URL. Host name, database, user name,
// password and library location are kept in the stored form (";" as TAB,
// line breaks as ";") and written into the URL text in that form; the getters
// of database, user name, password and library location give them back
// decoded. "UID"/"username", "PWD"/"password" and "LibLocation" properties are
// taken out of the property list into their fields whenever the list changes.
class TZURL : public TObject {
 public:
  TZURL();
  explicit TZURL(const std::string& AURL);
  TZURL(const std::string& AURL, const TStrings* Info);
  TZURL(const TZURL& AURL);
  TZURL(const std::string& AURL, const std::string& AHostName, int APort, const std::string& ADatabase,
        const std::string& AUser, const std::string& APassword, const TStrings* Info);
  TZURL& operator=(const TZURL&) = delete;
  ~TZURL() override;

  const std::string& Prefix() const { return FPrefix; }
  void SetPrefix(const std::string& Value) { FPrefix = Value; }
  const std::string& Protocol() const { return FProtocol; }
  void SetProtocol(const std::string& Value) { FProtocol = Value; }
  const std::string& HostName() const { return FHostName; }
  void SetHostName(const std::string& Value);
  int Port() const { return FPort; }
  void SetPort(int Value) { FPort = Value; }
  std::string Database() const;
  void SetDatabase(const std::string& Value);
  std::string UserName() const;
  void SetUserName(const std::string& Value);
  std::string Password() const;
  void SetPassword(const std::string& Value);
  std::string LibLocation() const;
  void SetLibLocation(const std::string& Value);
  TZURLStringList* Properties() const { return FProperties; }

  // The composed text; setting it parses the text (a text without prefix or
  // protocol raises and leaves the URL as it was).
  std::string URL() const;
  void SetURL(const std::string& Value);

  // Sets each name=value line of Values in the properties (a line without a
  // value is appended once); the change handler runs once at the end.
  void AddValues(const TStrings* Values);

  TNotifyEvent OnPropertiesChange;

 private:
  void DoOnPropertiesChange(TObject* Sender);
  void AttachChangeHandler();

  std::string FPrefix;
  std::string FProtocol;
  std::string FHostName;
  int FPort = 0;
  std::string FDatabase;
  std::string FUserName;
  std::string FPassword;
  std::string FLibLocation;
  TZURLStringList* FProperties;
};

}  // namespace tmx
