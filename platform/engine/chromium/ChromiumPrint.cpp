/*
 * Prints a page to PDF over the protocol and writes the decoded reply to a file. running_ counts
 * the prints under way for each target; CloseTarget, finding a count, only notes the target in
 * closing_, and the Finished call that ends the last print carries the close out. Each counted
 * print must therefore reach Finished once, or a close put off would never be sent.
 */
#include "platform/engine/chromium/ChromiumPrint.h"
#include "platform/engine/chromium/DevToolsFields.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <algorithm>

#include "platform/engine/EngineLog.h"
#include "platform/engine/EngineObject.h"
#include "platform/engine/EnginePdf.h"

namespace tmx::engine::chromium {

namespace {

constexpr double kMillimetresPerInch = 25.4;
constexpr double kPointsPerInch = 72.0;
constexpr int kPrintBoundMs = 120000;

// Writes the whole file or nothing.
bool WriteFile(const std::u16string& path, const QByteArray& bytes) {
  // QSaveFile writes to a temporary file and puts it in place at commit, so a failed write leaves
  // a file already at `path` as it was.
  QSaveFile file(QString::fromStdU16String(path));
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace

// A scale_factor of 150 gives 1.5, 5 is raised to 0.1 and 300 lowered to 2. Paper goes from
// millimetres to inches (210 gives about 8.27), margins from points (36 gives 0.5).
Json PdfParameters(const cef_pdf_print_settings_t& settings) {
  const PdfPage page = PdfPageOf(settings);
  // The engine's scale is a percentage (0: none); the protocol takes 0.1 to 2.
  const double scale = settings.scale_factor > 0 ? std::clamp(settings.scale_factor / 100.0, 0.1, 2.0) : 1.0;
  return {{"landscape", page.landscape},
          {"printBackground", settings.backgrounds_enabled != 0},
          {"displayHeaderFooter", settings.header_footer_enabled != 0},
          {"scale", scale},
          {"paperWidth", page.width_mm / kMillimetresPerInch},
          {"paperHeight", page.height_mm / kMillimetresPerInch},
          {"marginTop", page.margin_top / kPointsPerInch},
          {"marginRight", page.margin_right / kPointsPerInch},
          {"marginBottom", page.margin_bottom / kPointsPerInch},
          {"marginLeft", page.margin_left / kPointsPerInch},
          {"transferMode", "ReturnAsBase64"}};
}

void ChromiumPrint::PrintToPdf(const ChromiumPage& page, const std::u16string& path,
                               const cef_pdf_print_settings_t& settings, std::function<void(bool)> done) {
  DevToolsClient* client = link_.client();
  if (!client || page.session().empty()) return done(false);
  const std::string target = page.target();
  ++running_[target];
  // The reply does not depend on the browser that asked: it may have closed meanwhile.
  client->Call(
      "Page.printToPDF", PdfParameters(settings), page.session(),
      [this, target, path, done](const Json& result, const std::string& error) {
        bool ok = false;
        if (!error.empty()) {
          WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__, "Chromium: the page was not printed: " + error);
        } else {
          const QByteArray pdf =
              QByteArray::fromBase64(QByteArray::fromStdString(Field(result, "data", std::string())));
          // A reply without data decodes to nothing and counts as a failure, with no empty file
          // written.
          ok = !pdf.isEmpty() && WriteFile(path, pdf);
          if (!ok)
            WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__,
                     "Chromium: the PDF could not be written to " + ToUtf8(path));
        }
        // Runs before `done`, so that a CloseTarget made from there is not held back by this
        // print.
        Finished(target);
        done(ok);
      },
      kPrintBoundMs);
}

void ChromiumPrint::Finished(const std::string& target) {
  auto it = running_.find(target);
  if (it == running_.end() || --it->second > 0) return;
  // The entry must go before CloseTarget runs, which would otherwise find it and put the close off
  // again.
  running_.erase(it);
  if (closing_.erase(target)) CloseTarget(target);
}

void ChromiumPrint::CloseTarget(const std::string& target) {
  if (target.empty()) return;
  if (running_.count(target)) {
    closing_.insert(target);
    return;
  }
  if (DevToolsClient* client = link_.client()) client->Call("Target.closeTarget", {{"targetId", target}});
}

}  // namespace tmx::engine::chromium
