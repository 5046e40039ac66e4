/*
 * Composes a connection URL from separate fields and parses one back into them, with login data
 * and library location passing through a property list on the way in. SetURL cuts the text into
 * prefix, protocol, host, port and database, then hands the part after "?" to the list, whose
 * change handler moves the login and library entries into their fields. URL() does the reverse
 * from the fields and the remaining properties. Text fields are stored escaped, so setters escape
 * and getters that decode must undo exactly that form.
 */
#include "src/core/ZURL.h"

#include <charconv>

namespace tmx {

namespace {

// From must not be empty, since an empty match would be found again forever. Stepping past the
// inserted text keeps a To that contains From from being replaced again.
std::string ReplaceAll(std::string Text, const std::string& From, const std::string& To) {
  std::size_t pos = 0;
  while ((pos = Text.find(From, pos)) != std::string::npos) {
    Text.replace(pos, From.size(), To);
    pos += To.size();
  }
  return Text;
}

// ";" becomes TAB, then line breaks become ";".
std::string Escape(const std::string& Value) {
  // The inner call has to run first: "a;b" plus a line break plus "c" becomes "a", TAB, "b;c". In
  // the other order the new ";" would turn into a TAB as well.
  return ReplaceAll(ReplaceAll(Value, ";", "\t"), "\r\n", ";");
}

// ";" becomes a line break, then TAB becomes ";".
std::string Unescape(const std::string& Value) {
  return ReplaceAll(ReplaceAll(Value, ";", "\r\n"), "\t", ";");
}

// Gives 0, which URL() treats as no port, for text that is empty, out of int range or not wholly
// numeric: "80x" yields 0, "+80" yields 80. The plus is skipped by hand because from_chars rejects
// it.
int PortOf(const std::string& Text) {
  int port = 0;
  const char* first = Text.data();
  const char* last = first + Text.size();
  if (first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, port);
  if (Text.empty() || error != std::errc() || end != last) return 0;
  return port;
}

}  // namespace

// ---- TZURLStringList

TZURLStringList::TZURLStringList() {
  SetCaseSensitive(false);
  SetNameValueSeparator('=');
}

std::string TZURLStringList::URLText() const {
  std::string text = Escape(Text());
  // A line break that ends the text has become a final ";", which would read as an empty last
  // property.
  if (!text.empty() && text.back() == ';') text.pop_back();
  return text;
}

void TZURLStringList::SetURLText(const std::string& Value) {
  SetText(Unescape(Value));
}

// ---- TZURL

TZURL::TZURL() : FPrefix("zdbc"), FProperties(new TZURLStringList) {
  AttachChangeHandler();
}

TZURL::TZURL(const std::string& AURL) : TZURL() {
  SetURL(AURL);
}

TZURL::TZURL(const std::string& AURL, const TStrings* Info) : TZURL(AURL) {
  if (Info != nullptr) AddValues(Info);
}

// Copies by composing and reparsing the text, so the copy gets its own list and a handler bound to
// itself; OnPropertiesChange is not carried over.
TZURL::TZURL(const TZURL& AURL) : TZURL(AURL.URL()) {}

TZURL::TZURL(const std::string& AURL, const std::string& AHostName, int APort, const std::string& ADatabase,
             const std::string& AUser, const std::string& APassword, const TStrings* Info)
    : TZURL(AURL) {
  // These setters run unconditionally, so even an empty argument replaces what the URL text
  // supplied. Info comes last and can override the user name and password again.
  SetHostName(AHostName);
  SetPort(APort);
  SetDatabase(ADatabase);
  SetUserName(AUser);
  SetPassword(APassword);
  if (Info != nullptr) AddValues(Info);
}

TZURL::~TZURL() {
  delete FProperties;
}

void TZURL::AttachChangeHandler() {
  FProperties->OnChange = [this](TObject* Sender) { DoOnPropertiesChange(Sender); };
}

void TZURL::SetHostName(const std::string& Value) {
  FHostName = Escape(Value);
}
std::string TZURL::Database() const {
  return Unescape(FDatabase);
}
void TZURL::SetDatabase(const std::string& Value) {
  FDatabase = Escape(Value);
}
std::string TZURL::UserName() const {
  return Unescape(FUserName);
}
void TZURL::SetUserName(const std::string& Value) {
  FUserName = Escape(Value);
}
std::string TZURL::Password() const {
  return Unescape(FPassword);
}
void TZURL::SetPassword(const std::string& Value) {
  FPassword = Escape(Value);
}
std::string TZURL::LibLocation() const {
  return Unescape(FLibLocation);
}
void TZURL::SetLibLocation(const std::string& Value) {
  FLibLocation = Escape(Value);
}

std::string TZURL::URL() const {
  std::string url = FPrefix + ":" + FProtocol + "://";
  // A port is written only behind a host. Host "db1", port 3306 and database "test" give
  // "//db1:3306/test".
  if (!FHostName.empty()) {
    url += FHostName;
    if (FPort != 0) url += ":" + std::to_string(FPort);
  }
  if (!FDatabase.empty()) url += "/" + FDatabase;

  std::string properties;
  const auto append = [&properties](const std::string& item) {
    if (item.empty()) return;
    if (!properties.empty()) properties += ';';
    properties += item;
  };
  if (!FUserName.empty()) append("username=" + FUserName);
  if (!FPassword.empty()) append("password=" + FPassword);
  if (FProperties->Count() > 0) append(FProperties->URLText());
  if (!FLibLocation.empty()) append("LibLocation=" + FLibLocation);
  if (!properties.empty()) url += "?" + properties;
  return url;
}

void TZURL::SetURL(const std::string& Value) {
  // Splitting at the first "?" keeps colons and slashes in property values out of the address
  // parsing.
  const std::size_t question = Value.find('?');
  const std::string address = Value.substr(0, question);
  const std::string propertyText = question == std::string::npos ? std::string() : Value.substr(question + 1);

  const std::size_t prefixEnd = address.find(':');
  if (prefixEnd == std::string::npos) throw Exception("TZURL.SetURL - The prefix is missing");
  const std::size_t protocolEnd = address.find(':', prefixEnd + 1);
  if (protocolEnd == std::string::npos) throw Exception("TZURL.SetURL - The protocol is missing");

  std::string rest = address.substr(protocolEnd + 1);
  std::string host;
  std::string portText;
  std::string database;
  // Without "//" there is no host or port, and the whole rest, less one leading slash, is the
  // database.
  if (rest.compare(0, 2, "//") == 0) {
    rest.erase(0, 2);
    const std::size_t slash = rest.find('/');
    const std::string hostPart = rest.substr(0, slash);
    if (slash != std::string::npos) database = rest.substr(slash + 1);
    const std::size_t colon = hostPart.find(':');
    host = hostPart.substr(0, colon);
    if (colon != std::string::npos) portText = hostPart.substr(colon + 1);
  } else {
    if (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    database = rest;
  }

  FPrefix = address.substr(0, prefixEnd);
  FProtocol = address.substr(prefixEnd + 1, protocolEnd - prefixEnd - 1);
  FHostName = host;
  FPort = PortOf(portText);
  FDatabase = database;
  // Must precede SetURLText, whose change handler fills these fields from the new properties.
  FUserName.clear();
  FPassword.clear();
  FProperties->SetURLText(propertyText);
}

void TZURL::DoOnPropertiesChange(TObject* Sender) {
  // Detached because the Delete calls below change the list and would re-enter this handler.
  FProperties->OnChange = nullptr;
  struct KeyTarget {
    const char* key;
    void (TZURL::*setter)(const std::string&);
  };
  static constexpr KeyTarget kKeys[] = {{"UID", &TZURL::SetUserName},
                                        {"username", &TZURL::SetUserName},
                                        {"PWD", &TZURL::SetPassword},
                                        {"password", &TZURL::SetPassword},
                                        {"LibLocation", &TZURL::SetLibLocation}};
  // Table order decides between synonyms: with both "UID=a" and "username=b" the user name ends as
  // "b". An entry with an empty value is removed but leaves its field alone.
  for (const auto& entry : kKeys) {
    const int index = FProperties->IndexOfName(entry.key);
    if (index < 0) continue;
    const std::string value = FProperties->ValueFromIndex(index);
    FProperties->Delete(index);
    if (!value.empty()) (this->*entry.setter)(value);
  }
  // Reattached before the listener is called, so edits the listener makes to the list are
  // processed too.
  AttachChangeHandler();
  if (OnPropertiesChange) OnPropertiesChange(Sender);
}

void TZURL::AddValues(const TStrings* Values) {
  if (Values == nullptr) return;
  FProperties->BeginUpdate();
  for (int i = 0; i < Values->Count(); ++i) {
    const std::string& line = Values->Get(i);
    // Only the first "=" separates, so "a=b=c" sets "a" to "b=c".
    const std::size_t separator = line.find('=');
    const std::string name = line.substr(0, separator);
    const std::string value = separator == std::string::npos ? std::string() : line.substr(separator + 1);
    if (!value.empty())
      FProperties->SetValue(name, value);
    else if (FProperties->IndexOf(line) < 0)
      FProperties->Add(line);
  }
  FProperties->EndUpdate();
}

}  // namespace tmx
