/*
 * Sets the default locale to Brazilian Portuguese even when the catalogue is missing, then hangs a
 * named translator on the application object, whose presence marks the work as done.
 */
#include "app/TraducaoQt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tmx {

bool InstalarTraducoesQt(QCoreApplication& app) {
  const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
  QLocale::setDefault(brasil);
  auto* catalogo = app.findChild<QTranslator*>(QStringLiteral("tmx_qtbase_pt_BR"));
  if (catalogo != nullptr) return true;
  catalogo = new QTranslator(&app);
  catalogo->setObjectName(QStringLiteral("tmx_qtbase_pt_BR"));
  if (!catalogo->load(brasil, QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    // Left as a child, the empty translator would be found by name on the next call, which would
    // answer true.
    delete catalogo;
    return false;
  }
  return QCoreApplication::installTranslator(catalogo);
}

}  // namespace tmx
