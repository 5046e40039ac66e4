/*
 * Asks the protocol to hold back the file chooser of a page, puts the choice to the program's
 * dialog handler and writes the chosen paths into the input element. The input is remembered by
 * its backend node id and the page by its session id, since the answer may come after the event
 * has been handled.
 */
#include "platform/engine/chromium/ChromiumFileChooser.h"
#include "platform/engine/chromium/DevToolsFields.h"

#include "platform/engine/EngineBrowser.h"
#include "platform/engine/EngineHandlers.h"
#include "platform/engine/EngineObject.h"
#include "platform/engine/EngineRuntime.h"

namespace tmx::engine::chromium {

std::vector<std::pair<std::string, Json>> ChromiumFileChooser::PageSetUp() const {
  return {{"Page.setInterceptFileChooserDialog", {{"enabled", true}}}};
}

bool ChromiumFileChooser::OnPageEvent(const ChromiumPage& page, const std::string& method,
                                      const Json& params) {
  if (method != "Page.fileChooserOpened") return false;
  auto state = page.State();
  // Still taken, though there is nobody to ask; the input is left alone.
  if (!state) return true;
  const cef_file_dialog_mode_t mode =
      Field(params, "mode", std::string()) == "selectMultiple" ? FILE_DIALOG_OPEN_MULTIPLE : FILE_DIALOG_OPEN;
  const Json node = Field(params, "backendNodeId", Json());
  std::weak_ptr<bool> alive = alive_;
  const std::string session = page.session();
  events::FileDialog(
      *state, mode, u"", u"", {},
      [this, alive, session, node, mode](bool chosen, const std::vector<std::u16string>& paths) {
        // An event without a node id names no input to fill, so the choice is dropped.
        if (!chosen || paths.empty() || node.is_null()) return;
        Json files = Json::array();
        for (const auto& path : paths) files.push_back(ToUtf8(path));
        // One file for an input that takes one.
        if (mode == FILE_DIALOG_OPEN) files.erase(files.begin() + 1, files.end());
        // The link's functions belong to the UI thread, so both the liveness test and the client
        // lookup wait until the task runs there.
        Runtime::Get().RunOnUi([this, alive, session, node, files] {
          DevToolsClient* client = alive.lock() ? link_.client() : nullptr;
          if (client)
            client->Call("DOM.setFileInputFiles", {{"files", files}, {"backendNodeId", node}}, session);
        });
      });
  return true;
}

}  // namespace tmx::engine::chromium
