// The program's message boxes under a window manager: each as wide as the
// title bar needs for the title the window manager is given (the program's
// name after the box's own title), so that the window manager draws it
// whole. The boxes are shown on an X server of the test's own with Openbox;
// what the window manager is given is read back from X, and the title it
// draws on the box's frame is compared, pixel for pixel, with the same title
// drawn with all the room it wants.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <string>

#include "app/FormConfiguracao.h"
#include "app/FrmPrincipal.h"
#include "controls/TmxCtrls.h"
#include "controls/TmxMessageBox.h"
#include "tests/support/TitleDrawn.h"
#include "tests/support/XApplication.h"

namespace tmx::test {
namespace {

[[maybe_unused]] ::testing::Environment* const kXApplication =
    ::testing::AddGlobalTestEnvironment(new XApplication);

struct Seen {
  bool shown = false;
  QString ownTitle;    // the box's own
  std::string title;   // as the window manager was given it
  WindowPixels label;  // the frame's title label as the window manager drew it
};

// Runs `open`, which shows a modal box and returns once it is closed; the
// box is looked at from X as it shows, then closed.
Seen LookAtTheBox(const std::function<void()>& open) {
  Seen seen;
  std::function<void()> look;
  look = [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) {
      QTimer::singleShot(20, look);
      return;
    }
    seen.shown = true;
    seen.ownTitle = box->windowTitle();
    seen.title = TitleGiven(*box);
    seen.label = DrawnTitleLabelOf(seen.title);
    box->done(0);
  };
  QTimer::singleShot(0, look);
  open();
  return seen;
}

TEST(CaixasDeMensagemTest, EachBoxIsAsWideAsTheTitleTheWindowManagerDraws) {
  const std::unique_ptr<IRAzaverDialogs> dialogs = CreateQtDialogs();
  const std::string texto = "Não foi possível gravar.";
  struct Row {
    const char* what;
    std::string title;  // the box's own title
    std::function<void()> open;
  };
  const auto box = [&](const char* title) {
    return [title, &texto] {
      ShowMessageBox(nullptr, QMessageBox::Warning, QString::fromUtf8(title), QString::fromStdString(texto));
    };
  };
  const Row rows[] = {
      {"settings saved in part", kTituloSoAnexoGravado, box(kTituloSoAnexoGravado)},
      {"a failure in the settings window", "Erro", box("Erro")},
      {"a question of the settings window", "Confirmação", box("Confirmação")},
      {"the spreadsheet exported", "Exportar", box("Exportar")},
      {"the component's warning", kDisplayName, [&] { dialogs->Warning(texto); }},
      {"the component's error", "Erro ao iniciar o serviço do WhatsApp e do navegador",
       [&] { dialogs->Error("Erro ao iniciar o serviço do WhatsApp e do navegador", texto); }},
      {"the component's question", kDisplayName, [&] { dialogs->Confirm(texto); }},
      {"the controls' message", QApplication::applicationName().toStdString(), [&] { TmxShowMessage(texto); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Seen seen = LookAtTheBox(row.open);
    ASSERT_TRUE(seen.shown);
    const std::string given =
        row.title.ends_with(kDisplayName) ? row.title : row.title + " \u2014 " + kDisplayName;
    EXPECT_EQ(seen.title, given);
    EXPECT_TRUE(TitleDrawnWhole(seen.label, TitleLabelWithRoom(seen.ownTitle, seen.title)));
  }
}

}  // namespace
}  // namespace tmx::test
