// The automation script file: the holder that loads "js.abr", refreshes it
// from the configured address when due, and accepts only a complete and
// compatible script; and the reader of the script's CSV version header.
//
// A refresh downloads into memory within the configured time-out, checks
// the download there like a local load and only then replaces the local
// script, through a file of its own beside it renamed into place;
// OnUpdateJS is raised only when a script other than the one held is
// accepted. A download that fails or is refused (even one that
// asks for a newer component) leaves the local script in force: only a
// local script that is incompatible stops the engine. Refusals are reported
// through the internal-error event, never in a message box, and the same
// refusal only once, although every start tries the refresh again.
//
// The script runs inside the operator's logged-in WhatsApp session, so it is
// refreshed only from an address the operator configured, and only over
// HTTPS; without such an address the local script serves, and that is said
// once.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "automation/ConsoleWindow.h"
#include "automation/RAzaverTypes.h"
#include "platform/classes/Object.h"

class QUrl;

namespace tmx {

// Reads CSV text into a small in-memory table: the first line names the
// fields, each further line is one row.
class TCSVImport {
 public:
  explicit TCSVImport(char separator = ';') : FSeparador(separator) {}

  bool ImportarCSV_viaTexto(const std::string& text);
  bool ImportarCSV_viaArquivo(const std::string& fileName);

  const std::vector<std::string>& Campos() const { return FCampos; }
  std::size_t RecordCount() const { return FRegistros.size(); }
  // The value of a field in a row; empty for an unknown field.
  std::string Valor(std::size_t row, const std::string& field) const;

 private:
  void ZerarTudo();
  bool Importar();
  bool CriarCampos(const std::string& line);
  bool CriarValor(const std::string& line);

  char FSeparador;
  std::vector<std::string> FStringList;
  std::vector<std::string> FCampos;
  std::vector<std::vector<std::string>> FRegistros;
};

// The header of a script: its version and the minimum versions it needs.
struct RAzaverJSDefine {
  std::string FVersion_JS;
  std::string FVersion_RAzaverMin;
  std::string FVersion_CEFMin;
};

// What a refresh may make of the configured script address: there is none,
// it is refused (not an HTTPS address with a host), or it is used.
enum class TScriptAddress { Missing, Refused, Usable };
TScriptAddress ClassifyScriptAddress(const std::string& url);

// Whether a refresh may fetch from `address` although it is no HTTPS address:
// never, in the program (RAzaverJSPlainAddress.cpp, alone in its file). The
// tests link a definition of their own in its place, which admits their
// fixture server on loopback (tests/support/LoopbackScriptAddress.cpp).
bool PlainScriptAddressAdmitted(const QUrl& address);

// True when `local` is at least `required`, both dotted (or comma-separated)
// versions compared part by part as numbers; a missing part counts as 0.
bool VerificaCompatibilidadeVersao(std::string required, std::string local);

class RAzaverJS : public TObject, public IRAzaverJS {
 public:
  enum class TFonte { Local, Web };

  static constexpr int kMinLines = 1400;
  static constexpr const char* kRAzaverVersion = "4.0.2.0";
  static constexpr const char* kCefVersion = "78.3.0";

  // Sets the defaults and loads at once (before any event is bound).
  RAzaverJS();
  ~RAzaverJS() override;

  void UpdateNow() override { AtualizarAgora(); }
  bool Ready() const override { return FReady; }
  std::string ScriptText() const override;
  std::string Refusal() const override { return FReady ? std::string() : FRefusal; }

  // The load with its result: that of the last load attempt.
  bool AtualizarAgora();
  bool AtualizarInternamente(TFonte source);
  bool ValidaJs(const std::vector<std::string>& lines);
  bool ReadCSV(const std::string& headerLine, const std::string& valuesLine);

  bool AutoUpdate() const { return FAutoUpdate; }
  void SetAutoUpdate(bool value) { FAutoUpdate = value; }
  int AutoUpdateTimeOut() const { return FAutoUpdateTimeOut; }
  void SetAutoUpdateTimeOut(int seconds) { FAutoUpdateTimeOut = seconds; }
  const std::string& JSURL() const { return FJSURL; }
  void SetJSURL(const std::string& url) {
    if (url != FJSURL) FAddressNoticeGiven = false;
    FJSURL = url;
  }
  const std::vector<std::string>& JSScript() const { return FJSScript; }
  void SetJSScript(const std::vector<std::string>& lines) { FJSScript = lines; }
  const std::string& JSVersion() const { return FJSVersion; }
  const RAzaverJSDefine& InjectJSDefine() const { return FInjectJSDefine; }

  TNotifyEvent FOnUpdateJS;
  TOnErroInternal FOnErrorInternal;

 private:
  // Downloads the script address within the time-out into `lines`, in
  // memory; false when nothing came.
  bool Download(std::vector<std::string>& lines);
  // True when the configured address may be refreshed from; otherwise says
  // once why not.
  bool RefreshAddressUsable();
  // Reads and checks a file from `source`: the lines when they form a valid script.
  bool ReadValid(const std::string& fileName, TFonte source, std::vector<std::string>& lines);
  // The lines form a valid script from `source`.
  bool Valid(const std::vector<std::string>& lines, TFonte source);
  // ValidaJs for a script from `source`; an incompatible download is refused
  // without recording the engine error.
  bool Check(const std::vector<std::string>& lines, TFonte source);
  // `needs`: what the script asks for that this program lacks.
  void ReportIncompatible(const std::string& text, const std::string& needs, TFonte source);
  // Reports a refusal through the internal-error event, unless it is the one
  // reported last; one met before the event is bound waits for it.
  void ReportOnce(const std::string& error, const std::string& info);
  void FlushPendingReport();
  void Accept(std::vector<std::string> lines, bool notify);

  bool FAutoUpdate = true;
  int FAutoUpdateTimeOut = 10;
  std::vector<std::string> FJSScript;
  std::string FJSURL;
  std::string FJSVersion;
  bool FReady = false;
  RAzaverJSDefine FInjectJSDefine;
  bool FIncompatible = false;  // the last script checked asks for newer versions
  std::string FLastReport;     // the refusal reported last
  std::string FRefusal;        // why the local script is refused, where the operator changes it
  bool FAddressNoticeGiven = false;  // why there is no refresh was said
  // Refusals met before the internal-error event was bound, in order.
  std::vector<std::pair<std::string, std::string>> FPendingReports;
};

// A text's lines (CR LF or LF), without the UTF-8 byte order mark an editor
// may have saved at its start.
std::vector<std::string> TextLines(std::string text);
// Reads a text file as TextLines; false when it cannot be read.
bool ReadTextLines(const std::string& fileName, std::vector<std::string>& lines);

}  // namespace tmx
