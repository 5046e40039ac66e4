// The toolkit's own texts in the program's language: the buttons of every
// question ("Sim"/"Não"), the file dialog, the standard context menus. They
// come from Qt's Brazilian Portuguese catalogue (Debian's
// qt6-translations-l10n); the locale makes dates and numbers Brazilian too.
#pragma once

class QCoreApplication;

namespace tmx {

// Installs the catalogue in `app` (once); answers whether it was found.
// Without it the toolkit's texts stay in English and the program goes on.
bool InstalarTraducoesQt(QCoreApplication& app);

}  // namespace tmx
