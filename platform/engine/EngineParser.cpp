// In-process helpers of the engine's API: URL parts, MIME types, Base64, URI escaping, JSON, file and
// path helpers and the certificate-status test.
#include <unistd.h>

#include <QByteArray>
#include <QUrl>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/engine/EngineJson.h"
#include "platform/engine/EngineValues.h"

namespace tmx::engine {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Makes a copy, so the result outlives the caller's structure. A null structure or null text gives
// an empty QString, so callers need no null check of their own; length counts UTF-16 units, not
// bytes.
QString QStr(const cef_string_t* s) {
  if (!s || !s->str) return {};
  return QString::fromUtf16(s->str, static_cast<qsizetype>(s->length));
}

std::u16string U16(const QString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size());
}

void SetPart(cef_string_t* out, const QString& value) {
  AssignOwned(out, U16(value));
}

struct MimeEntry {
  const char* extension;
  const char* type;
};

// The order matters: an extension lookup stops at the first match, and the reverse lookup lists
// extensions as they stand here, so image/jpeg gives jpg and then jpeg. Extensions must be lower
// case, because the text looked up is lowered before comparing.
constexpr MimeEntry kMimeTypes[] = {
    {"html", "text/html"},      {"htm", "text/html"},
    {"css", "text/css"},        {"js", "text/javascript"},
    {"mjs", "text/javascript"}, {"json", "application/json"},
    {"txt", "text/plain"},      {"xml", "text/xml"},
    {"png", "image/png"},       {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},     {"gif", "image/gif"},
    {"svg", "image/svg+xml"},   {"webp", "image/webp"},
    {"ico", "image/x-icon"},    {"bmp", "image/bmp"},
    {"pdf", "application/pdf"}, {"zip", "application/zip"},
    {"mp3", "audio/mpeg"},      {"ogg", "audio/ogg"},
    {"wav", "audio/wav"},       {"mp4", "video/mp4"},
    {"webm", "video/webm"},     {"woff", "font/woff"},
    {"woff2", "font/woff2"},    {"wasm", "application/wasm"},
    {"csv", "text/csv"},        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
};

}  // namespace

// ---- JSON <-> nodes ----

NodePtr NodeFromJson(const Json& j) {
  if (j.is_null()) return Node::Make(VTYPE_NULL);
  if (j.is_boolean()) {
    NodePtr n = Node::Make(VTYPE_BOOL);
    n->b = j.get<bool>();
    return n;
  }
  if (j.is_number_integer() || j.is_number_unsigned()) {
    // Integers outside the 32-bit range become doubles, as the engine's parser does.
    auto v = j.is_number_unsigned() ? static_cast<double>(j.get<uint64_t>())
                                    : static_cast<double>(j.get<int64_t>());
    // Every 32-bit integer fits a double exactly, so a value kept as int loses nothing on the way:
    // 2147483647 stays an int, 2147483648 becomes a double. Beyond 2 to the power of 53, large
    // integers may be rounded.
    if (v >= -2147483648.0 && v <= 2147483647.0) {
      NodePtr n = Node::Make(VTYPE_INT);
      n->i = static_cast<int>(v);
      return n;
    }
    NodePtr n = Node::Make(VTYPE_DOUBLE);
    n->d = v;
    return n;
  }
  if (j.is_number_float()) {
    NodePtr n = Node::Make(VTYPE_DOUBLE);
    n->d = j.get<double>();
    return n;
  }
  if (j.is_string()) {
    NodePtr n = Node::Make(VTYPE_STRING);
    n->s = FromUtf8(j.get<std::string>());
    return n;
  }
  if (j.is_array()) {
    NodePtr n = Node::Make(VTYPE_LIST);
    for (auto& item : j) n->list.push_back(NodeFromJson(item));
    return n;
  }
  NodePtr n = Node::Make(VTYPE_DICTIONARY);
  for (auto& [k, v] : j.items()) n->dict[FromUtf8(k)] = NodeFromJson(v);
  return n;
}

// Walks the tree depth first, building each child before it joins its parent. A binary value
// answers false; with JSON_WRITER_OMIT_BINARY_VALUES the parent skips that child, so a dictionary
// of a = 1 and a binary b becomes {"a":1}, while without it the false climbs to the root. A binary
// root fails either way. After false, out may be half filled and must not be used.
bool JsonFromNode(const Node& n, int options, Json& out) {
  switch (n.type) {
    case VTYPE_NULL:
      out = nullptr;
      return true;
    case VTYPE_BOOL:
      out = n.b;
      return true;
    case VTYPE_INT:
      out = n.i;
      return true;
    // JSON has no NaN or infinity; either one comes out as null when the value is dumped.
    case VTYPE_DOUBLE:
      out = n.d;
      return true;
    case VTYPE_STRING:
      out = ToUtf8(n.s);
      return true;
    case VTYPE_BINARY:
      return false;  // binary values are left out (or fail the whole write)
    case VTYPE_DICTIONARY:
      out = Json::object();
      for (auto& [k, v] : n.dict) {
        Json child;
        if (JsonFromNode(*v, options, child)) {
          out[ToUtf8(k)] = child;
        } else if (!(options & JSON_WRITER_OMIT_BINARY_VALUES)) {
          return false;
        }
      }
      return true;
    case VTYPE_LIST:
      out = Json::array();
      for (auto& v : n.list) {
        Json child;
        if (JsonFromNode(*v, options, child)) {
          out.push_back(child);
        } else if (!(options & JSON_WRITER_OMIT_BINARY_VALUES)) {
          return false;
        }
      }
      return true;
    default:
      return false;
  }
}

namespace {

// Removes commas that stand right before a closing bracket or brace (outside strings).
std::string WithoutTrailingCommas(const std::string& text) {
  // One pass that tracks whether the position is inside a string. For example [1, 2, ] becomes [1,
  // 2 ]: the comma goes, the blanks stay. In [1,,] only the second comma stands before the
  // bracket, so [1,] is left and the parser still refuses it.
  std::string out;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      out.push_back(c);
      // The character after a backslash is copied unseen; otherwise an escaped quote would end the
      // string early and commas inside the text could be removed.
      if (c == '\\' && i + 1 < text.size()) {
        out.push_back(text[++i]);
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') in_string = true;
    if (c == ',') {
      size_t j = i + 1;
      while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j]))) ++j;
      if (j < text.size() && (text[j] == ']' || text[j] == '}')) continue;
    }
    out.push_back(c);
  }
  return out;
}

cef_value_t* ParseJson(const std::string& text, cef_json_parser_options_t options, std::string* error) {
  std::string source = (options & JSON_PARSER_ALLOW_TRAILING_COMMAS) ? WithoutTrailingCommas(text) : text;
  // With exceptions turned off, bad input gives a discarded value instead of a throw. Only a
  // caller that wants the message pays for the second, throwing parse.
  Json j = Json::parse(source, nullptr, false);
  if (j.is_discarded()) {
    if (error) {
      // The same text fails again here, and the exception's words become the message. When
      // trailing commas are allowed, positions in it refer to the stripped source, not to the
      // caller's text.
      try {
        Json checked = Json::parse(source);
        (void)checked;
      } catch (const std::exception& e) {
        *error = e.what();
      }
    }
    return nullptr;
  }
  return NewValueStruct(NodeFromJson(j), false, false);
}

bool PathOf(const cef_string_t* s, fs::path& out) {
  std::string p = Utf8Of(s);
  if (p.empty()) return false;
  out = fs::path(p);
  return true;
}

std::u16string U16Path(const fs::path& p) {
  return FromUtf8(p.string());
}

bool MakeTempDirectory(const fs::path& base, const std::string& prefix, cef_string_t* out) {
  // mkdtemp needs a template ending in six X and overwrites them in place, hence the writable
  // buffer with its own terminator. A prefix of tmp_ gives a name such as tmp_a1B2c3, and the
  // folder exists once the call returns.
  std::string pattern = (base / (prefix + "XXXXXX")).string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) return false;
  AssignOwned(out, FromUtf8(buffer.data()));
  return true;
}

fs::path ExecutablePath() {
  std::error_code ec;
  // The link names the running program, however it was started. A failure gives an empty path,
  // which cef_get_path answers with 0.
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : p;
}

}  // namespace

}  // namespace tmx::engine

using namespace tmx::engine;

extern "C" {

// ---- cef_parser_capi ----

CEF_EXPORT int cef_parse_url(const cef_string_t* url, cef_urlparts_t* parts) {
  return Guarded("cef_parse_url", 0, [&] {
    if (!parts) return 0;
    QUrl u(QStr(url), QUrl::StrictMode);
    // A URL without a scheme is refused even if it is well formed as a relative one. The parts are
    // written only after this check, so a refused URL leaves them as they were.
    if (!u.isValid() || u.scheme().isEmpty()) return 0;
    SetPart(&parts->full_url, u.toString(QUrl::FullyEncoded));
    SetPart(&parts->scheme, u.scheme());
    SetPart(&parts->username, u.userName(QUrl::FullyEncoded));
    SetPart(&parts->password, u.password(QUrl::FullyEncoded));
    SetPart(&parts->host, u.host(QUrl::FullyEncoded));
    // port() is -1 when the URL names no port; the part then stays empty instead of showing the
    // scheme's usual port.
    SetPart(&parts->port, u.port() >= 0 ? QString::number(u.port()) : QString());
    // The origin needs a host, so a data or mailto URL gets an empty one. Otherwise it is scheme,
    // host, a port if one was named and a closing slash, without user name and password.
    QString origin = u.host().isEmpty() ? QString()
                                        : u.scheme() + "://" + u.host(QUrl::FullyEncoded) +
                                              (u.port() >= 0 ? ":" + QString::number(u.port()) : "") + "/";
    SetPart(&parts->origin, origin);
    SetPart(&parts->path, u.path(QUrl::FullyEncoded).isEmpty() && !u.host().isEmpty()
                              ? QString("/")
                              : u.path(QUrl::FullyEncoded));
    SetPart(&parts->query, u.query(QUrl::FullyEncoded));
    SetPart(&parts->fragment, u.fragment(QUrl::FullyEncoded));
    return 1;
  });
}

CEF_EXPORT int cef_create_url(const cef_urlparts_t* parts, cef_string_t* url) {
  return Guarded("cef_create_url", 0, [&] {
    if (!parts || !url) return 0;
    QString whole = QStr(&parts->full_url);
    QUrl u;
    // full_url wins: when it is set, the single parts are ignored. Otherwise scheme and host are
    // both required.
    if (!whole.isEmpty()) {
      u = QUrl(whole, QUrl::StrictMode);
    } else {
      if (QStr(&parts->scheme).isEmpty() || QStr(&parts->host).isEmpty()) return 0;
      u.setScheme(QStr(&parts->scheme));
      u.setUserName(QStr(&parts->username));
      u.setPassword(QStr(&parts->password));
      u.setHost(QStr(&parts->host));
      bool ok = false;
      int port = QStr(&parts->port).toInt(&ok);
      if (ok) u.setPort(port);
      QString path = QStr(&parts->path);
      // Beside a host a path must begin with a slash; one that does not makes the URL invalid, and
      // the check below answers 0.
      u.setPath(path.isEmpty() ? QString("/") : path);
      // Setting an empty query or fragment could still leave a bare question mark or hash sign in
      // the URL, so empty ones are skipped.
      if (!QStr(&parts->query).isEmpty()) u.setQuery(QStr(&parts->query));
      if (!QStr(&parts->fragment).isEmpty()) u.setFragment(QStr(&parts->fragment));
    }
    if (!u.isValid()) return 0;
    AssignOwned(url, U16(u.toString(QUrl::FullyEncoded)));
    return 1;
  });
}

CEF_EXPORT cef_string_userfree_t cef_format_url_for_security_display(const cef_string_t* origin_url) {
  return Guarded("cef_format_url_for_security_display", static_cast<cef_string_userfree_t>(nullptr),
                 [&]() -> cef_string_userfree_t {
                   QUrl u(QStr(origin_url));
                   if (!u.isValid()) return nullptr;
                   // Only scheme, host and port are shown; user name, password, path, query and
                   // fragment never reach the text. The port appears just when the URL names one.
                   QString text = u.scheme() + "://" + u.host();
                   if (u.port() >= 0) text += ":" + QString::number(u.port());
                   return NewUserFree(U16(text), true);
                 });
}

CEF_EXPORT cef_string_userfree_t cef_get_mime_type(const cef_string_t* extension) {
  return Guarded("cef_get_mime_type", static_cast<cef_string_userfree_t>(nullptr),
                 [&]() -> cef_string_userfree_t {
                   QString ext = QStr(extension).toLower();
                   // One leading dot is dropped after lowering, so .HTML and html both find
                   // text/html. An extension missing from the table ends in null.
                   if (ext.startsWith('.')) ext.remove(0, 1);
                   for (auto& entry : kMimeTypes) {
                     if (ext == QLatin1String(entry.extension))
                       return NewUserFree(FromUtf8(entry.type), true);
                   }
                   return nullptr;
                 });
}

CEF_EXPORT void cef_get_extensions_for_mime_type(const cef_string_t* mime_type,
                                                 cef_string_list_t extensions) {
  GuardedVoid("cef_get_extensions_for_mime_type", [&] {
    std::string type = Utf8Of(mime_type);
    for (auto& entry : kMimeTypes) {
      // The type must match exactly, case included. Matches are appended without clearing the list
      // first, and an unknown type adds nothing.
      if (type != entry.type) continue;
      std::u16string ext = FromUtf8(entry.extension);
      // View only borrows the characters, so ext has to live until the append has returned.
      cef_string_t v = View(ext);
      cef_string_list_append(extensions, &v);
    }
  });
}

CEF_EXPORT cef_string_userfree_t cef_base64encode(const void* data, size_t data_size) {
  return Guarded(
      "cef_base64encode", static_cast<cef_string_userfree_t>(nullptr), [&]() -> cef_string_userfree_t {
        // A null pointer is accepted with size 0 and gives empty text, not null; with any other
        // size it is refused.
        if (!data && data_size) return nullptr;
        QByteArray bytes =
            QByteArray::fromRawData(static_cast<const char*>(data), static_cast<qsizetype>(data_size));
        return NewUserFree(FromUtf8(bytes.toBase64().toStdString()));
      });
}

CEF_EXPORT cef_binary_value_t* cef_base64decode(const cef_string_t* data) {
  return Guarded("cef_base64decode", static_cast<cef_binary_value_t*>(nullptr), [&]() -> cef_binary_value_t* {
    QByteArray text = QByteArray::fromStdString(Utf8Of(data));
    // A single character outside the standard alphabet fails the whole text instead of being
    // skipped, so the dash and underscore of the URL form are refused too.
    auto result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!result) return nullptr;
    return cef_binary_value_create(result.decoded.constData(), static_cast<size_t>(result.decoded.size()));
  });
}

CEF_EXPORT cef_string_userfree_t cef_uriencode(const cef_string_t* text, int use_plus) {
  return Guarded("cef_uriencode", static_cast<cef_string_userfree_t>(nullptr), [&] {
    // For use_plus the blank is exempted from escaping and then turned into a plus. A plus in the
    // text has become %2B by then, so the two cannot be mixed up: a b+c gives a+b%2Bc, and without
    // use_plus a%20b%2Bc.
    QByteArray encoded = QStr(text).toUtf8().toPercentEncoding(use_plus ? " " : "");
    if (use_plus) encoded.replace(' ', '+');
    return NewUserFree(FromUtf8(encoded.toStdString()));
  });
}

CEF_EXPORT cef_string_userfree_t cef_uridecode(const cef_string_t* text, int convert_to_utf8,
                                               cef_uri_unescape_rule_t unescape_rule) {
  return Guarded("cef_uridecode", static_cast<cef_string_userfree_t>(nullptr), [&] {
    QByteArray raw = QStr(text).toUtf8();
    // Must come before the percent decoding: a+b%2Bc turns into a b%2Bc and then a b+c. The other
    // way round, the decoded plus would become a blank too.
    if (unescape_rule & UU_REPLACE_PLUS_WITH_SPACE) raw.replace('+', ' ');
    QByteArray decoded = unescape_rule == UU_NONE ? raw : QByteArray::fromPercentEncoding(raw);
    // Latin-1 makes one character of each byte, so a decoded %C3%A9 is two characters there but a
    // single one as UTF-8.
    QString out = convert_to_utf8 ? QString::fromUtf8(decoded) : QString::fromLatin1(decoded);
    return NewUserFree(U16(out));
  });
}

CEF_EXPORT cef_value_t* cef_parse_json(const cef_string_t* json_string, cef_json_parser_options_t options) {
  return Guarded("cef_parse_json", static_cast<cef_value_t*>(nullptr),
                 [&] { return ParseJson(Utf8Of(json_string), options, nullptr); });
}

CEF_EXPORT cef_value_t* cef_parse_json_buffer(const void* json, size_t json_size,
                                              cef_json_parser_options_t options) {
  return Guarded("cef_parse_json_buffer", static_cast<cef_value_t*>(nullptr), [&]() -> cef_value_t* {
    if (!json || !json_size) return nullptr;
    return ParseJson(std::string(static_cast<const char*>(json), json_size), options, nullptr);
  });
}

CEF_EXPORT cef_value_t* cef_parse_jsonand_return_error(const cef_string_t* json_string,
                                                       cef_json_parser_options_t options,
                                                       cef_string_t* error_msg_out) {
  return Guarded("cef_parse_jsonand_return_error", static_cast<cef_value_t*>(nullptr), [&] {
    std::string error;
    cef_value_t* v = ParseJson(Utf8Of(json_string), options, &error);
    // The message is written only on failure; after success error_msg_out keeps its old content.
    if (!v && error_msg_out) AssignOwned(error_msg_out, FromUtf8(error));
    return v;
  });
}

CEF_EXPORT cef_string_userfree_t cef_write_json(cef_value_t* node, cef_json_writer_options_t options) {
  return Guarded("cef_write_json", static_cast<cef_string_userfree_t>(nullptr),
                 [&]() -> cef_string_userfree_t {
                   // The node came in with a reference that this call owns, and hold gives it back
                   // on every way out, including the early null and an exception.
                   Adopt<cef_value_t> hold(node);
                   NodePtr n = NodeOf(node);
                   Json j;
                   if (!n || !JsonFromNode(*n, options, j)) return nullptr;
                   // Pretty printing indents by three blanks per level; -1 puts everything on one
                   // line. dump throws on text that is not valid UTF-8, and the guard turns that
                   // into null.
                   return NewUserFree(FromUtf8(j.dump((options & JSON_WRITER_PRETTY_PRINT) ? 3 : -1)));
                 });
}

// ---- cef_file_util_capi ----

CEF_EXPORT int cef_create_directory(const cef_string_t* full_path) {
  return Guarded("cef_create_directory", 0, [&] {
    fs::path p;
    if (!PathOf(full_path, p)) return 0;
    std::error_code ec;
    fs::create_directories(p, ec);
    // The answer rests on what is there afterwards, not on the creation's error code: a folder
    // that already existed gives 1, a plain file in its place 0.
    return fs::is_directory(p, ec) ? 1 : 0;
  });
}

CEF_EXPORT int cef_get_temp_directory(cef_string_t* temp_dir) {
  return Guarded("cef_get_temp_directory", 0, [&] {
    std::error_code ec;
    fs::path p = fs::temp_directory_path(ec);
    if (ec || !temp_dir) return 0;
    AssignOwned(temp_dir, U16Path(p));
    return 1;
  });
}

CEF_EXPORT int cef_create_new_temp_directory(const cef_string_t* prefix, cef_string_t* new_temp_path) {
  return Guarded("cef_create_new_temp_directory", 0, [&] {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec || !new_temp_path) return 0;
    return MakeTempDirectory(base, Utf8Of(prefix), new_temp_path) ? 1 : 0;
  });
}

CEF_EXPORT int cef_create_temp_directory_in_directory(const cef_string_t* base_dir,
                                                      const cef_string_t* prefix, cef_string_t* new_dir) {
  return Guarded("cef_create_temp_directory_in_directory", 0, [&] {
    fs::path base;
    if (!PathOf(base_dir, base) || !new_dir) return 0;
    return MakeTempDirectory(base, Utf8Of(prefix), new_dir) ? 1 : 0;
  });
}

CEF_EXPORT int cef_directory_exists(const cef_string_t* path) {
  return Guarded("cef_directory_exists", 0, [&] {
    fs::path p;
    std::error_code ec;
    return PathOf(path, p) && fs::is_directory(p, ec) ? 1 : 0;
  });
}

// Deleting what does not exist succeeds; a non-empty folder needs `recursive`.
CEF_EXPORT int cef_delete_file(const cef_string_t* path, int recursive) {
  return Guarded("cef_delete_file", 0, [&] {
    fs::path p;
    if (!PathOf(path, p)) return 0;
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // present and goes on to be deleted.
    if (!fs::exists(fs::symlink_status(p, ec))) return 1;
    if (recursive) {
      fs::remove_all(p, ec);
    } else {
      fs::remove(p, ec);
    }
    return ec ? 0 : 1;
  });
}

// ---- cef_path_util_capi ----

CEF_EXPORT int cef_get_path(cef_path_key_t key, cef_string_t* path) {
  return Guarded("cef_get_path", 0, [&] {
    if (!path) return 0;
    std::error_code ec;
    fs::path result;
    switch (key) {
      case PK_DIR_CURRENT:
        result = fs::current_path(ec);
        break;
      case PK_DIR_EXE:
      case PK_DIR_MODULE:
      case PK_DIR_RESOURCES:
        // ExecutablePath swallows its own error, so a failure shows up as an empty path and not in
        // ec; the check after the switch therefore tests both.
        result = ExecutablePath().parent_path();
        break;
      case PK_DIR_TEMP:
        result = fs::temp_directory_path(ec);
        break;
      case PK_FILE_EXE:
      case PK_FILE_MODULE:
        result = ExecutablePath();
        break;
      case PK_LOCAL_APP_DATA:
      case PK_USER_DATA: {
        // Both keys name the same folder, which is neither created nor tested here. Without HOME
        // there is no answer.
        const char* home = std::getenv("HOME");
        if (!home) return 0;
        result = fs::path(home) / ".local" / "share";
        break;
      }
      default:
        return 0;
    }
    if (ec || result.empty()) return 0;
    AssignOwned(path, U16Path(result));
    return 1;
  });
}

// ---- cef_ssl_info_capi ----

CEF_EXPORT int cef_is_cert_status_error(cef_cert_status_t status) {
  constexpr unsigned kErrorMask =
      CERT_STATUS_COMMON_NAME_INVALID | CERT_STATUS_DATE_INVALID | CERT_STATUS_AUTHORITY_INVALID |
      CERT_STATUS_NO_REVOCATION_MECHANISM | CERT_STATUS_UNABLE_TO_CHECK_REVOCATION | CERT_STATUS_REVOKED |
      CERT_STATUS_INVALID | CERT_STATUS_WEAK_SIGNATURE_ALGORITHM | CERT_STATUS_NON_UNIQUE_NAME |
      CERT_STATUS_WEAK_KEY | CERT_STATUS_PINNED_KEY_MISSING | CERT_STATUS_NAME_CONSTRAINT_VIOLATION |
      CERT_STATUS_VALIDITY_TOO_LONG | CERT_STATUS_CT_COMPLIANCE_FAILED;
  // One listed bit is enough, whatever other bits are set; bits outside the mask do not make an
  // error by themselves.
  return (static_cast<unsigned>(status) & kErrorMask) ? 1 : 0;
}

// ---- cef_i18n_util_capi ----

// The program's texts run left to right.
CEF_EXPORT int cef_is_rtl(void) {
  return 0;
}

}  // extern "C"
