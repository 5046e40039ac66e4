// The views toolkit through the real Qt WebEngine back end (label engine), as the program reaches it:
// a top-level window holding a browser view loads a local page, and a panel with a box layout, a label
// button and a text field are real Qt widgets that take the user's typing and clicks, with the
// delegates told. Runs offscreen, without sandbox and GPU.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "browser/bindings/CefClientHandler.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefLibFunctions.h"
#include "browser/views/CEFBrowserViewComponent.h"
#include "browser/views/CefViewRef.h"
#include "tests/browser/views/ViewDelegates.h"
#include "tests/platform/engine/EngineQtTest.h"
#include "tests/platform/engine/EngineTestClient.h"

namespace tmx::test {
namespace {

void Type(QWidget* target, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
  }
}

void Click(QWidget* target) {
  const QPoint at = target->rect().center();
  QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(target, &press);
  QCoreApplication::sendEvent(target, &release);
}

QWidget* WidgetOf(const Ref<ICefWindow>& aWindow) {
  return reinterpret_cast<QWidget*>(aWindow->GetWindowHandle());
}

void ABrowserViewInAWindowLoadsALocalPage() {
  TCEFBrowserViewComponent component(nullptr);
  int created = 0, destroyed = 0;
  component.OnBrowserCreated = [&](TObject*, const Ref<ICefBrowserView>&, const Ref<ICefBrowser>&) { ++created; };
  component.OnBrowserDestroyed = [&](TObject*, const Ref<ICefBrowserView>&, const Ref<ICefBrowser>&) { ++destroyed; };
  TestClient client;
  TCefBrowserSettings settings{};
  settings.size = sizeof settings;
  const std::string url = "file://" TMX_FIXTURES_DIR "/engine/page.html";
  ASSERT_TRUE(component.CreateBrowserView(TCefClientRef::UnWrap(client.Share()), url, settings, nullptr, nullptr));
  EXPECT_EQ(created, 1);

  const auto windowDelegate = MakeRef<RecordingViewDelegate>();
  const Ref<ICefWindow> window = TCefWindowRef::CreateTopLevel(windowDelegate);
  ASSERT_TRUE(window);
  window->SetToFillLayout();
  window->AddChildView(component.BrowserView());
  window->SetTitle("Atendimento");
  window->SetBounds(TCefRect{0, 0, 800, 600});
  window->Show();
  ASSERT_TRUE(client.WaitFor("load_end:200", Pump));
  EXPECT_TRUE(client.WaitFor("title:Engine test page", Pump));
  Release(client.TakeBrowser());  // the test client's own reference, kept since on_after_created

  // The page's Qt view sits inside the window's widget and fills it.
  QWidget* windowWidget = WidgetOf(window);
  ASSERT_NE(windowWidget, nullptr);
  EXPECT_EQ(windowWidget->windowTitle(), "Atendimento");
  const Ref<ICefBrowser> browser = component.Browser();
  ASSERT_TRUE(browser);
  auto* pageView = reinterpret_cast<QWidget*>(browser->GetHost()->GetWindowHandle());
  ASSERT_NE(pageView, nullptr);
  EXPECT_TRUE(windowWidget->isAncestorOf(pageView));
  for (int i = 0; i < 20; ++i) Pump();
  EXPECT_EQ(pageView->width(), windowWidget->width());

  window->Close();
  EXPECT_TRUE(window->IsClosed());
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(client.WaitFor("before_close", Pump));
  EXPECT_EQ(windowDelegate->WindowDestroyed, 1);
}

void APanelsButtonAndTextFieldTakeInput() {
  const auto windowDelegate = MakeRef<RecordingViewDelegate>();
  const auto buttonDelegate = MakeRef<RecordingViewDelegate>();
  const auto fieldDelegate = MakeRef<RecordingViewDelegate>();
  buttonDelegate->AsButtonDelegate();
  fieldDelegate->AsTextfieldDelegate();
  const Ref<ICefWindow> window = TCefWindowRef::CreateTopLevel(windowDelegate);
  const Ref<ICefPanel> panel = TCefPanelRef::CreatePanel(windowDelegate);
  const Ref<ICefTextfield> field = TCefTextfieldRef::CreateTextField(fieldDelegate);
  const Ref<ICefLabelButton> button = TCefLabelButtonRef::CreateLabelButton(buttonDelegate, "Enviar");
  ASSERT_TRUE(window && panel && field && button);
  TCefBoxLayoutSettings box{};
  box.horizontal = 1;
  box.between_child_spacing = 6;
  const Ref<ICefBoxLayout> layout = panel->SetToBoxLayout(box);
  panel->AddChildView(field);
  panel->AddChildView(button);
  layout->SetFlexForView(field, 1);
  window->SetToFillLayout();
  window->AddChildView(panel);
  window->SetBounds(TCefRect{0, 0, 400, 80});
  window->Show();
  for (int i = 0; i < 5; ++i) Pump();

  QWidget* windowWidget = WidgetOf(window);
  auto* lineEdit = windowWidget->findChild<QLineEdit*>();
  auto* pushButton = windowWidget->findChild<QPushButton*>();
  ASSERT_NE(lineEdit, nullptr);
  ASSERT_NE(pushButton, nullptr);
  EXPECT_EQ(pushButton->text(), "Enviar");
  auto* row = qobject_cast<QBoxLayout*>(lineEdit->parentWidget()->layout());
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->direction(), QBoxLayout::LeftToRight);
  EXPECT_EQ(row->spacing(), 6);
  EXPECT_GT(lineEdit->width(), pushButton->width()) << "the field takes the row's free width";

  field->RequestFocus();
  Type(lineEdit, QString::fromUtf8("olá"));
  EXPECT_EQ(field->GetText(), "olá");
  EXPECT_GE(fieldDelegate->Edited, 3);
  field->SelectAll(false);
  EXPECT_EQ(field->GetSelectedText(), "olá");

  Click(pushButton);
  EXPECT_EQ(buttonDelegate->Pressed, 1);
  button->SetText("Responder");
  EXPECT_EQ(pushButton->text(), "Responder");

  // A scroll view shows a panel in a Qt scroll area; a hidden view stays hidden when placed.
  const Ref<ICefScrollView> scroll = TCefScrollViewRef::CreateScrollView(windowDelegate);
  const Ref<ICefPanel> content = TCefPanelRef::CreatePanel(windowDelegate);
  const Ref<ICefTextfield> hidden = TCefTextfieldRef::CreateTextField(fieldDelegate);
  hidden->SetVisible(false);
  content->SetToFillLayout();
  content->AddChildView(hidden);
  scroll->SetContentView(content);
  panel->AddChildView(scroll);
  for (int i = 0; i < 5; ++i) Pump();
  EXPECT_NE(windowWidget->findChild<QScrollArea*>(), nullptr);
  EXPECT_FALSE(hidden->IsVisible());
  EXPECT_TRUE(field->IsDrawn());
  EXPECT_FALSE(hidden->IsDrawn());
  EXPECT_EQ(panel->GetChildViewCount(), 3u);

  window->Close();
  EXPECT_TRUE(window->IsClosed());
  EXPECT_FALSE(field->IsDrawn());
}

TEST(CefViewsQtEngine, WindowsPanelsButtonsTextFieldsAndBrowserViewsAreQtWidgets) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::string cache = ::testing::TempDir() + "tmx_qt_views_cache_" + std::to_string(::getpid());
  {
    TCefApplicationCore app;
    app.SetShowMessageDlg(false);
    app.SetFrameworkDirPath(TMX_QT_ENGINE_DIR);
    app.SetCache(cache);
    app.SetLogSeverity(LOGSEVERITY_DISABLE);
    ASSERT_TRUE(app.StartMainProcess()) << app.LastErrorMessage() << "\n" << app.MissingLibFiles();
    ASSERT_TRUE(CefCurrentlyOn(TID_UI)) << "the engine's UI thread is the GUI thread";
    ABrowserViewInAWindowLoadsALocalPage();
    APanelsButtonAndTextFieldTakeInput();
    EXPECT_EQ(TCefDisplayRef::GetCount(), static_cast<std::size_t>(QGuiApplication::screens().size()));
    app.ShutDown();
  }
  std::error_code ec;
  std::filesystem::remove_all(cache, ec);
}

}  // namespace
}  // namespace tmx::test
