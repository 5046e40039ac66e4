/*
 * Obtains the automation script from the local file or the refresh address, checks it, and holds
 * the accepted lines and version in memory. An update picks a source and passes the lines through
 * Check, which parses the version fields in the first two lines, looks for marker texts and
 * compares minimum versions; lines that pass reach Accept. Check leaves its findings in
 * FInjectJSDefine and FIncompatible, which the accepting and reporting steps read, so these belong
 * directly after their own check. Refusals go through ReportOnce, which queues them while no
 * handler is set, and the next AtualizarAgora delivers them. The configuration object is looked up
 * anew at each step, as it may be null.
 */
#include "automation/RAzaverJS.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>
#include <fstream>
#include <sstream>
#include <string_view>

#include "automation/RAzaverEngineLink.h"
#include "automation/RAzaverTranslator.h"
#include "automation/RAzaverUtils.h"
#include "platform/classes/SysUtils.h"

namespace tmx {
namespace {

// Splits at the separator, skipping blanks before a value; a quoted part
// (double or single quotes) is one value without its quotes. Empty parts are
// dropped unless `keepEmpty` (a values line keeps its positions).
std::vector<std::string> ExtractStrings(const std::string& line, char separator, bool keepEmpty) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::string part;
    // The quotes let a value contain the separator: with ';', the text "a;b";c gives a;b and c.
    // Whatever stands between the closing quote and the next separator is dropped, and an unclosed
    // quote takes the rest of the line.
    if (i < line.size() && (line[i] == '"' || line[i] == '\'')) {
      const char quote = line[i++];
      while (i < line.size() && line[i] != quote) part += line[i++];
      if (i < line.size()) ++i;
      while (i < line.size() && line[i] != separator) ++i;
    } else {
      while (i < line.size() && line[i] != separator) part += line[i++];
    }
    const bool atSeparator = i < line.size();
    if (atSeparator) ++i;
    if (!part.empty() || keepEmpty) parts.push_back(part);
    // The loop ends once the separator was the last character, so the empty value behind it is
    // added here: "a;" gives "a" and "", where "a" alone gives one value.
    if (keepEmpty && atSeparator && i == line.size()) parts.emplace_back();  // a trailing empty value
  }
  return parts;
}

// Accepts LF and CRLF endings alike. A line end at the very end of the text adds no empty line, so
// what JoinLines writes splits back into the same lines.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Version parts as numbers: "," counts as ".", empty parts are dropped and a
// part that is not a number counts as 0.
std::vector<unsigned long long> VersionParts(std::string text) {
  for (char& c : text)
    if (c == ',') c = '.';
  std::vector<unsigned long long> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('.', start), text.size());
    const std::string part = Trim(text.substr(start, end - start));
    if (!part.empty()) {
      unsigned long long value = 0;
      try {
        // The whole part has to be digits: "12b" stops after two of its three characters and
        // counts as 0. stoull throws when it finds no number or one too large, and the catch turns
        // that into 0 as well.
        std::size_t used = 0;
        value = std::stoull(part, &used);
        if (used != part.size()) value = 0;
      } catch (...) {
        value = 0;
      }
      parts.push_back(value);
    }
    start = end + 1;
  }
  return parts;
}

// Fills the "%s" of a message-table text in order.
std::string FillPlaceholders(std::string text, std::initializer_list<std::string> values) {
  // The search resumes behind each inserted value, so a "%s" inside a value is not filled in turn.
  // Surplus values are ignored, and surplus placeholders stay in the text.
  std::size_t from = 0;
  for (const std::string& value : values) {
    const std::size_t at = text.find("%s", from);
    if (at == std::string::npos) break;
    text.replace(at, 2, value);
    from = at + value.size();
  }
  return text;
}

// What a refusal of the refresh adds to its report: whether a local script
// goes on serving, or there is none and the service cannot start.
constexpr const char* kLocalScriptStays = "o JS.ABR local continua em uso";
constexpr const char* kNoLocalScript =
    "não há JS.ABR local: o serviço do WhatsApp não pode iniciar até que o script seja recebido";

const char* LocalScriptNote() {
  IRAzaverEngineConfig* engine = EngineConfig();
  const std::string local = engine != nullptr ? engine->PathJS() : std::string();
  return !local.empty() && QFile::exists(QString::fromStdString(local)) ? kLocalScriptStays : kNoLocalScript;
}
std::string WhatTheLocalScriptDoes() {
  return std::string(" (") + LocalScriptNote() + ")";
}

constexpr const char* kNoRefreshAddress =
    "O JS.ABR não é atualizado: nenhum endereço de atualização foi configurado (TRAMONTIX_JS_URL)";
constexpr const char* kRefreshAddressRefused =
    "O JS.ABR não é atualizado: o endereço de atualização configurado foi recusado, só um endereço HTTPS é aceito";

constexpr const char* kNotAScript = "o arquivo recebido não é um JS.ABR válido";

// The marker must itself be in upper case, because only the searched text has been converted.
bool ContainsUpper(const std::string& upperText, const char* marker) {
  return upperText.find(marker) != std::string::npos;
}

// Writes the lines to `path` as UTF-8, replacing the file in one step.
bool SaveAtomically(const std::vector<std::string>& lines, const std::string& path) {
  // QSaveFile writes to a temporary file and replaces the target at commit, so a failed open, a
  // short write or a failed commit returns false with the previous file still in place.
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) return false;
  const std::string text = JoinLines(lines);
  if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace

std::vector<std::string> TextLines(std::string text) {
  constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
  // The mark has to go before splitting, or it would count towards the two leading characters that
  // ReadCSV cuts from the first line.
  if (text.starts_with(kUtf8Bom)) text.erase(0, kUtf8Bom.size());
  return SplitLines(text);
}

// Returns false, with `lines` untouched, only when the file cannot be opened; an empty file
// succeeds with no lines. Binary mode leaves line endings to SplitLines.
bool ReadTextLines(const std::string& fileName, std::vector<std::string>& lines) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return false;
  std::ostringstream read;
  read << in.rdbuf();
  lines = TextLines(read.str());
  return true;
}

// ---- TCSVImport ----

void TCSVImport::ZerarTudo() {
  FStringList.clear();
  FCampos.clear();
  FRegistros.clear();
}

bool TCSVImport::ImportarCSV_viaTexto(const std::string& text) {
  ZerarTudo();
  FStringList = SplitLines(text);
  return Importar();
}

bool TCSVImport::ImportarCSV_viaArquivo(const std::string& fileName) {
  ZerarTudo();
  if (!ReadTextLines(fileName, FStringList)) FStringList.clear();
  return Importar();
}

// The first line names the fields and each later line becomes one record. A header without records
// still succeeds, so a caller that needs values must check the record count too.
bool TCSVImport::Importar() {
  if (FStringList.empty()) return false;
  if (!CriarCampos(FStringList.front())) return false;
  for (std::size_t i = 1; i < FStringList.size(); ++i) {
    if (!CriarValor(FStringList[i])) {
      ZerarTudo();
      return false;
    }
  }
  return true;
}

bool TCSVImport::CriarCampos(const std::string& line) {
  FCampos = ExtractStrings(line, FSeparador, false);
  for (std::string& name : FCampos)
    if (name.size() > 100) name.resize(100);
  return !FCampos.empty();
}

bool TCSVImport::CriarValor(const std::string& line) {
  // Empty values keep their place, so every value lands in its own field.
  const std::vector<std::string> values = ExtractStrings(line, FSeparador, true);
  // Each row is as long as FCampos, which lets Valor use a field's index on a row without another
  // check. Missing values stay empty and surplus ones are dropped.
  std::vector<std::string> row(FCampos.size());
  for (std::size_t i = 0; i < values.size() && i < row.size(); ++i) row[i] = Trim(values[i]);
  FRegistros.push_back(std::move(row));
  return true;
}

// An unknown row or field gives an empty string, the same as a field that is present but blank.
std::string TCSVImport::Valor(std::size_t row, const std::string& field) const {
  if (row >= FRegistros.size()) return {};
  for (std::size_t i = 0; i < FCampos.size(); ++i)
    if (SameText(FCampos[i], field)) return FRegistros[row][i];
  return {};
}

// ---- the refresh address ----

TScriptAddress ClassifyScriptAddress(const std::string& url) {
  const QString text = QString::fromStdString(url).trimmed();
  if (text.isEmpty()) return TScriptAddress::Missing;
  const QUrl address(text, QUrl::StrictMode);
  if (!address.isValid() || address.host().isEmpty()) return TScriptAddress::Refused;
  const QString scheme = address.scheme().toLower();
  if (scheme == "https") return TScriptAddress::Usable;
  if (PlainScriptAddressAdmitted(address)) return TScriptAddress::Usable;
  return TScriptAddress::Refused;
}

// ---- version comparison ----

bool VerificaCompatibilidadeVersao(std::string required, std::string local) {
  std::vector<unsigned long long> need = VersionParts(std::move(required));
  std::vector<unsigned long long> have = VersionParts(std::move(local));
  const std::size_t size = std::max(need.size(), have.size());
  // Padding makes "1" equal to "1.0"; unpadded, the shorter list would compare as less. Required
  // "2.10" against local "2.9.5" becomes {2,10,0} against {2,9,5} and fails, as 9 is below 10. An
  // empty requirement becomes all zeros and admits any local version.
  need.resize(size, 0);
  have.resize(size, 0);
  return have >= need;  // lexicographic over numbers: part by part
}

// ---- RAzaverJS ----

RAzaverJS::RAzaverJS() {
  if (IRAzaverEngineConfig* engine = EngineConfig()) FJSURL = engine->ScriptUrl();
  AtualizarAgora();
}

RAzaverJS::~RAzaverJS() = default;

std::string RAzaverJS::ScriptText() const {
  return JoinLines(FJSScript);
}

// With automatic update off, or with a local file whose last accepted load is recent, only the
// local file is tried. Otherwise the download comes first and the local file is the fallback.
// Accepting the local file also renews the time stamp, so after a failed download the next attempt
// waits until the script is overdue again.
bool RAzaverJS::AtualizarAgora() {
  FlushPendingReport();
  bool result = false;
  IRAzaverEngineConfig* engine = EngineConfig();
  const std::string local = engine != nullptr ? engine->PathJS() : std::string();
  const bool localExists = !local.empty() && QFile::exists(QString::fromStdString(local));
  if (!FAutoUpdate) {
    result = AtualizarInternamente(TFonte::Local);
  } else if (engine != nullptr && !engine->PathJsOverdue() && localExists) {
    result = AtualizarInternamente(TFonte::Local);
  } else {
    result = AtualizarInternamente(TFonte::Web);
    if (!result) result = AtualizarInternamente(TFonte::Local);
  }
  FReady = static_cast<int>(FJSScript.size()) >= kMinLines;
  return result;
}

bool RAzaverJS::ReadValid(const std::string& fileName, TFonte source, std::vector<std::string>& lines) {
  if (fileName.empty() || !ReadTextLines(fileName, lines)) return false;
  return Valid(lines, source);
}

bool RAzaverJS::Valid(const std::vector<std::string>& lines, TFonte source) {
  if (!Check(lines, source)) return false;
  return !FInjectJSDefine.FVersion_JS.empty();
}

// Expects the lines that Valid has just passed, since the version is taken from what that check
// left in FInjectJSDefine. The comparison must precede the move, and the members are set before
// the callback so that the handler sees the new script. Reloading identical lines renews the time
// stamp but does not notify.
void RAzaverJS::Accept(std::vector<std::string> lines, bool notify) {
  const bool changed = lines != FJSScript;
  FJSScript = std::move(lines);
  FJSVersion = FInjectJSDefine.FVersion_JS;
  if (IRAzaverEngineConfig* engine = EngineConfig()) engine->UpdateDateIniFile();
  if (notify && changed && FOnUpdateJS) FOnUpdateJS(this);
}

bool RAzaverJS::AtualizarInternamente(TFonte source) {
  IRAzaverEngineConfig* engine = EngineConfig();
  const std::string local = engine != nullptr ? engine->PathJS() : std::string();
  std::vector<std::string> lines;
  if (source == TFonte::Local) {
    if (ReadValid(local, source, lines)) {
      Accept(std::move(lines), true);
      return true;
    }
  } else {
    // A refresh replaces the local script only with a checked download,
    // written through a file of its own beside it and renamed into place; a
    // failed or rejected download leaves the local script as it was.
    const bool downloaded = Download(lines);
    const bool valid = downloaded && Valid(lines, source);
    if (valid && (local.empty() || SaveAtomically(lines, local))) {
      FLastReport.clear();  // a later refusal is news again
      Accept(std::move(lines), true);
      return true;
    }
    // Download has already reported its own failures, and ReportIncompatible a version mismatch,
    // which it marks with FIncompatible. This covers content refused for other reasons, so one
    // attempt does not raise two reports.
    if (downloaded && !valid && !FIncompatible)
      ReportOnce(MsgText(MSG_ExceptUpdateJSWeb), FJSURL + ": " + kNotAScript);
  }
  // A failed attempt drops the script held in memory too, which makes AtualizarAgora compute
  // FReady as false unless the local fallback then succeeds.
  FJSScript.clear();
  FJSVersion.clear();
  return false;
}

bool RAzaverJS::RefreshAddressUsable() {
  const TScriptAddress address = ClassifyScriptAddress(FJSURL);
  if (address == TScriptAddress::Usable) return true;
  // ReportOnce compares only with the latest report, so it would repeat this notice once another
  // report came between; the flag prevents that.
  if (!FAddressNoticeGiven) {
    FAddressNoticeGiven = true;
    if (address == TScriptAddress::Missing)
      ReportOnce(kNoRefreshAddress, LocalScriptNote());
    else
      ReportOnce(kRefreshAddressRefused, FJSURL + ": " + LocalScriptNote());
  }
  return false;
}

// Waits in a local event loop until the reply finishes, fails or times out; `lines` is filled only
// on success. The manager is declared before the reply so that the reply is destroyed first.
bool RAzaverJS::Download(std::vector<std::string>& lines) {
  if (!RefreshAddressUsable() || QCoreApplication::instance() == nullptr) return false;
  QNetworkAccessManager manager;
  QNetworkRequest request{QUrl(QString::fromStdString(FJSURL).trimmed())};
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  // A redirect never leaves HTTPS for a less safe address.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  // The limit is in seconds and Qt takes milliseconds: 10 gives 10000. The minimum of 1 matters
  // because a transfer timeout of 0 would switch the limit off.
  request.setTransferTimeout(std::max(1, FAutoUpdateTimeOut) * 1000);
  std::unique_ptr<QNetworkReply> reply(manager.get(request));
  QEventLoop loop;
  QTimer bound;  // the whole download, not only a stalled transfer, is bounded
  bound.setSingleShot(true);
  // Aborting also emits finished, so a timeout ends the loop below and is then handled as an
  // ordinary network error.
  QObject::connect(&bound, &QTimer::timeout, reply.get(), &QNetworkReply::abort);
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  bound.start(std::max(1, FAutoUpdateTimeOut) * 1000);
  // A reply that has already finished would not emit finished again, and the loop would have
  // nothing to end it. User input is held back meanwhile, but timers and other events still run,
  // so other code can be entered during the wait.
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // Status 0 means that the reply carries no HTTP status. With a status present only 200 is
  // accepted, so a 204 without content is refused even though Qt reports no error.
  if (reply->error() != QNetworkReply::NoError || (status != 0 && status != 200)) {
    const std::string reason = FJSURL + ": " + reply->errorString().toStdString();
    LogAdd(reason, MsgText(MSG_ExceptUpdateJSWeb));
    ReportOnce(MsgText(MSG_ExceptUpdateJSWeb), reason + WhatTheLocalScriptDoes());
    return false;
  }
  // Checked as it came, in memory: no file another user could hold or
  // change stands between the download and its check.
  lines = TextLines(reply->readAll().toStdString());
  return true;
}

bool RAzaverJS::ReadCSV(const std::string& headerLine, const std::string& valuesLine) {
  try {
    // The first two characters of both lines are cut and at most 5000 are kept. For example,
    // "xxVersion_JS;Version_CEFMin" over "xx1.2;80" yields version 1.2, browser minimum 80 and an
    // empty RAzaver minimum. A values line of two characters or fewer leaves no record, so the
    // result is false.
    const std::string header = headerLine.size() > 2 ? headerLine.substr(2, 5000) : std::string();
    const std::string values = valuesLine.size() > 2 ? valuesLine.substr(2, 5000) : std::string();
    TCSVImport csv(';');
    if (!csv.ImportarCSV_viaTexto(header + "\r\n" + values) || csv.RecordCount() < 1) return false;
    FInjectJSDefine.FVersion_JS = csv.Valor(0, "Version_JS");
    FInjectJSDefine.FVersion_RAzaverMin = csv.Valor(0, "Version_RAzaverMin");
    FInjectJSDefine.FVersion_CEFMin = csv.Valor(0, "Version_CEFMin");
    return true;
  } catch (...) {
    return false;
  }
}

// An incompatible local script stops the engine (no session can use it); an
// incompatible download is only refused, the local script stays in force.
void RAzaverJS::ReportIncompatible(const std::string& text, const std::string& needs, TFonte source) {
  // Tells AtualizarInternamente that this refusal has been reported in detail, so it does not add
  // the general one.
  FIncompatible = true;
  IRAzaverEngineConfig* engine = EngineConfig();
  if (source == TFonte::Local) {
    if (engine != nullptr) engine->SetError();
    const std::string path = engine != nullptr ? engine->PathJS() : std::string("js.abr");
    const std::string where = "o " + path + " " + needs +
                              ": instale uma versão mais nova do Tramontix, ou ponha no lugar desse arquivo um "
                              "JS.ABR feito para esta versão, e inicie o programa de novo";
    FRefusal = text + " (" + where + ")";
    ReportOnce(text, where);
  } else {
    ReportOnce(text, FJSURL + " " + needs + WhatTheLocalScriptDoes());
  }
}

void RAzaverJS::ReportOnce(const std::string& error, const std::string& info) {
  const std::string report = error + "\n" + info;
  // Only an immediate repeat is suppressed: the sequence A, A, B, A is reported as A, B, A.
  if (report == FLastReport) return;
  FLastReport = report;
  LogAdd(error + " " + info, "JS.ABR");
  if (!FOnErrorInternal) {
    FPendingReports.emplace_back(error, info);
    return;
  }
  FOnErrorInternal(this, error, info);
}

void RAzaverJS::FlushPendingReport() {
  if (!FOnErrorInternal) return;
  std::vector<std::pair<std::string, std::string>> pending;
  // The queue is emptied before any handler runs, so a handler that starts another update neither
  // receives the same reports again nor changes the list being walked.
  pending.swap(FPendingReports);
  for (const auto& [error, info] : pending) FOnErrorInternal(this, error, info);
}

// Checks as a local script, so a version mismatch also sets the engine's error state. Unlike
// Valid, it accepts a script whose own version is empty.
bool RAzaverJS::ValidaJs(const std::vector<std::string>& lines) {
  return Check(lines, TFonte::Local);
}

bool RAzaverJS::Check(const std::vector<std::string>& lines, TFonte source) {
  FIncompatible = false;
  if (IRAzaverEngineConfig* engine = EngineConfig(); engine != nullptr && engine->ErrorInt()) return false;
  // This must come before lines[0] and lines[1] are read, and it protects them only while
  // kMinLines is at least 2.
  if (static_cast<int>(lines.size()) < kMinLines) return false;
  if (lines[0].find(';') == std::string::npos) return false;
  if (!ReadCSV(lines[0], lines[1])) return false;
  const std::string upper = AnsiUpperCase(JoinLines(lines));
  if (!ContainsUpper(upper, "!WINDOW.STORE") || !ContainsUpper(upper, "WINDOW.WAPI") ||
      !ContainsUpper(upper, "WINDOW.STORE.CHAT."))
    return false;
  // The versions are compared after the marker texts, so a file that is no script at all is not
  // reported as incompatible. The RAzaver minimum goes first; if it fails, the browser minimum is
  // not examined.
  if (!VerificaCompatibilidadeVersao(FInjectJSDefine.FVersion_RAzaverMin, kRAzaverVersion)) {
    ReportIncompatible(MsgText(MSG_ExceptUpdateJS),
                       std::string("pede o RAzaver ") + FInjectJSDefine.FVersion_RAzaverMin +
                           " ou mais novo, e este Tramontix traz o " + kRAzaverVersion,
                       source);
    return false;
  }
  if (!VerificaCompatibilidadeVersao(FInjectJSDefine.FVersion_CEFMin, kCefVersion)) {
    ReportIncompatible(
        FillPlaceholders(MsgText(MSG_ExceptCEFVersion), {FInjectJSDefine.FVersion_CEFMin, kCefVersion}),
        std::string("pede o navegador ") + FInjectJSDefine.FVersion_CEFMin + " ou mais novo", source);
    return false;
  }
  LogAdd(std::string("Versao RAzaver: ") + kRAzaverVersion);
  LogAdd("Versao  JS.ABR: " + FInjectJSDefine.FVersion_JS);
  LogAdd(std::string("Versao     CEF: ") + kCefVersion);
  LogAdd(" ");
  return true;
}

}  // namespace tmx
