// The back end over Debian's current Chromium, a child process driven over its DevTools protocol on a
// pipe (see DevToolsPipe.h). The engine's UI thread is the Qt GUI thread, as in the Qt WebEngine back
// end; each browser is a page target of the child, shown in a widget inside the program's host window.
#pragma once

#include <memory>
#include <string>

namespace tmx::engine {
class Backend;
}

namespace tmx::engine::chromium {

// The browser program the back end starts.
constexpr const char* kProgram = "/usr/lib/chromium/chromium";

// The version text of the installed browser ("156.0.8078.129"); empty when it is not installed or
// does not answer. Asked once per installed binary (the answer kept in the user's cache folder).
const std::string& InstalledVersion();

// The agent text of a plain Chrome of `version` on Linux.
std::string PlainChromeAgent(const std::string& version);

std::unique_ptr<Backend> MakeBackend();

}  // namespace tmx::engine::chromium
