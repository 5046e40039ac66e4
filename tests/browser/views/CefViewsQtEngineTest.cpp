// The views toolkit through the real Qt WebEngine back end (label engine), as the program reaches it:
// a top-level window holding a browser view loads a local page (made by the view component itself
// and by the browser component into it), and a panel with a box layout, a label button and a text
// field are real Qt widgets that take the user's typing and clicks, with the delegates told. A
// window's overlays lie over its contents, its menus are Qt menus whose chosen command reaches the
// menu's delegate, its accelerators fire its delegate, and the keys it is sent reach its focused text
// field unless the field's delegate takes them; a text field's edit commands go through the
// clipboard. Runs offscreen, without sandbox and GPU.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "browser/bindings/CefClientHandler.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/bindings/CefMenuModelRef.h"
#include "browser/host/CefLibFunctions.h"
#include "browser/host/ChromiumCore.h"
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

// The browser component makes its browser inside a browser view (its client, address and settings),
// and hears it load and close as it would in a window parent.
void ABrowserComponentMakesItsBrowserInABrowserView() {
  TCEFBrowserViewComponent component(nullptr);
  TChromium chromium(nullptr);
  chromium.SetDefaultUrl("file://" TMX_FIXTURES_DIR "/engine/page.html");
  bool created = false, loaded = false, closed = false;
  std::string title;
  chromium.OnAfterCreated = [&](TObject*, const Ref<ICefBrowser>&) { created = true; };
  chromium.OnLoadEnd = [&](TObject*, const Ref<ICefBrowser>&, const Ref<ICefFrame>& frame, int status) {
    if (frame && frame->IsMain() && status == 200) loaded = true;
  };
  chromium.OnTitleChange = [&](TObject*, const Ref<ICefBrowser>&, const std::string& text) { title = text; };
  chromium.OnBeforeClose = [&](TObject*, const Ref<ICefBrowser>&) { closed = true; };
  ASSERT_TRUE(chromium.CreateBrowser(component));
  EXPECT_TRUE(created) << "the browser view makes its browser at once";
  EXPECT_FALSE(chromium.CreateBrowser(component)) << "one browser per component";

  const auto windowDelegate = MakeRef<RecordingViewDelegate>();
  const Ref<ICefWindow> window = TCefWindowRef::CreateTopLevel(windowDelegate);
  window->SetToFillLayout();
  window->AddChildView(component.BrowserView());
  window->SetBounds(TCefRect{0, 0, 640, 480});
  window->Show();
  EXPECT_TRUE(PumpUntil([&] { return loaded && title == "Engine test page"; })) << title;
  ASSERT_TRUE(chromium.Browser());
  EXPECT_EQ(chromium.Browser()->GetIdentifier(), component.Browser()->GetIdentifier());

  window->Close();
  EXPECT_TRUE(PumpUntil([&] { return closed; }));
}

// A window's menus, overlays, accelerators and the keys it is sent, and a text field's edit commands.
void AWindowsOverlaysMenusAcceleratorsAndKeys() {
  constexpr int kKeyDown = 0x28, kKeyReturn = 0x0D;
  const auto windowDelegate = MakeRef<RecordingViewDelegate>();
  const auto fieldDelegate = MakeRef<RecordingViewDelegate>();
  const auto buttonDelegate = MakeRef<RecordingViewDelegate>();
  fieldDelegate->AsTextfieldDelegate();
  buttonDelegate->AsButtonDelegate();
  const Ref<ICefWindow> window = TCefWindowRef::CreateTopLevel(windowDelegate);
  const Ref<ICefPanel> panel = TCefPanelRef::CreatePanel(windowDelegate);
  const Ref<ICefTextfield> field = TCefTextfieldRef::CreateTextField(fieldDelegate);
  ASSERT_TRUE(window && panel && field);
  panel->SetToFillLayout();
  panel->AddChildView(field);
  window->SetToFillLayout();
  window->AddChildView(panel);
  window->SetBounds(TCefRect{0, 0, 400, 300});
  window->Show();
  window->Activate();
  field->RequestFocus();
  for (int i = 0; i < 10; ++i) Pump();
  QWidget* windowWidget = WidgetOf(window);
  auto* lineEdit = windowWidget->findChild<QLineEdit*>();
  ASSERT_NE(lineEdit, nullptr);
  EXPECT_GE(windowDelegate->Activated, 1) << "the delegate hears the window become active";

  // An overlay lies over the contents at its bounds once shown; a docked one keeps to its corner.
  const Ref<ICefLabelButton> badge = TCefLabelButtonRef::CreateLabelButton(buttonDelegate, "3 novas");
  const Ref<ICefOverlayController> overlay = window->AddOverlayView(badge, CEF_DOCKING_MODE_CUSTOM);
  ASSERT_TRUE(overlay);
  EXPECT_TRUE(overlay->IsValid());
  EXPECT_FALSE(overlay->IsVisible()) << "an overlay starts hidden";
  overlay->SetBounds(TCefRect{10, 20, 120, 30});
  overlay->SetVisible(true);
  for (int i = 0; i < 5; ++i) Pump();
  auto* badgeButton = qobject_cast<QPushButton*>(windowWidget->childAt(15, 25));
  ASSERT_NE(badgeButton, nullptr) << "the overlay is the widget on top at its bounds";
  EXPECT_EQ(badgeButton->text(), "3 novas");
  EXPECT_EQ(badgeButton->geometry(), QRect(10, 20, 120, 30));
  EXPECT_TRUE(overlay->IsDrawn());
  EXPECT_TRUE(overlay->GetWindow()->IsSame(window));
  EXPECT_TRUE(badge->GetWindow()->IsSame(window));
  EXPECT_EQ(windowWidget->childAt(200, 200), lineEdit) << "the contents stay beneath";

  const Ref<ICefLabelButton> corner = TCefLabelButtonRef::CreateLabelButton(buttonDelegate, "x");
  const Ref<ICefOverlayController> docked = window->AddOverlayView(corner, CEF_DOCKING_MODE_BOTTOM_RIGHT);
  const TCefSize preferred = corner->GetPreferredSize();
  EXPECT_EQ(docked->GetSize().width, preferred.width) << "an overlay starts at its preferred size";
  EXPECT_EQ(docked->GetPosition().x, 400 - preferred.width) << "in its corner";
  docked->SetSize(TCefSize{40, 20});
  docked->SetInsets(TCefInsets{0, 0, 5, 8});  // top, left, bottom, right
  EXPECT_EQ(docked->GetPosition().x, 400 - 40 - 8);
  EXPECT_EQ(docked->GetPosition().y, 300 - 20 - 5);
  docked->DestroyOverlay();
  EXPECT_FALSE(docked->IsValid());
  EXPECT_FALSE(corner->GetWindow());

  // A menu from a model the program made: the command chosen by the keys reaches its delegate.
  test::RecordingMenuDelegate menuDelegate;
  {
    const Ref<ICefMenuModel> menu = TCefMenuModelRef::UnWrap(cef_menu_model_create(menuDelegate.HandOver()));
    ASSERT_TRUE(menu);
    menu->AddItem(101, "Responder");
    menu->AddItem(102, "Encerrar");
    window->ShowMenu(menu, TCefPoint{50, 50}, CEF_MENU_ANCHOR_TOPLEFT);
    for (int i = 0; i < 5; ++i) Pump();
    auto* qmenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(qmenu, nullptr) << "a Qt menu pops up";
    ASSERT_EQ(qmenu->actions().size(), 2);
    EXPECT_EQ(qmenu->actions().at(1)->text(), "Encerrar");
    EXPECT_EQ(menuDelegate.Shown, 1);
    window->SendKeyPress(kKeyDown, 0);
    window->SendKeyPress(kKeyDown, 0);
    window->SendKeyPress(kKeyReturn, 0);
    for (int i = 0; i < 5; ++i) Pump();
    EXPECT_EQ(menuDelegate.Commands, std::vector<int>{102});
    EXPECT_EQ(menuDelegate.Closed, 1);

    // A menu the program cancels chooses nothing.
    window->ShowMenu(menu, TCefPoint{50, 50}, CEF_MENU_ANCHOR_TOPLEFT);
    for (int i = 0; i < 5; ++i) Pump();
    window->CancelMenu();
    for (int i = 0; i < 5; ++i) Pump();
    EXPECT_EQ(menuDelegate.Commands.size(), 1u);
    EXPECT_EQ(menuDelegate.Closed, 2);
  }
  EXPECT_EQ(menuDelegate.refs, 1) << "the menu gave its delegate back";

  // An accelerator fires the window's delegate once and types nothing; sent keys reach the focused
  // field, and a key its delegate takes is not typed.
  window->SetAccelerator(7, 'S', false, true, false);
  window->SendKeyPress('S', EVENTFLAG_CONTROL_DOWN);
  EXPECT_EQ(windowDelegate->Accelerators, std::vector<int>{7});
  window->RemoveAccelerator(7);
  window->SendKeyPress('S', EVENTFLAG_CONTROL_DOWN);
  EXPECT_EQ(windowDelegate->Accelerators.size(), 1u);

  fieldDelegate->HandledKey = 'X';
  window->SendKeyPress('O', 0);
  window->SendKeyPress('X', 0);
  window->SendKeyPress('I', EVENTFLAG_SHIFT_DOWN);
  EXPECT_EQ(field->GetText(), "oI");
  EXPECT_EQ(fieldDelegate->Keys, (std::vector<int>{'S', 'O', 'X', 'I'}));

  // Edit commands: select all, cut and paste go through the clipboard; undo and its history.
  field->SetText("bom dia");
  EXPECT_FALSE(field->IsCommandEnabled(CEF_TFC_CUT)) << "nothing selected";
  field->ExecuteCommand(CEF_TFC_SELECT_ALL);
  EXPECT_EQ(field->GetSelectedText(), "bom dia");
  const int edits = fieldDelegate->Edited;
  field->ExecuteCommand(CEF_TFC_CUT);
  EXPECT_EQ(field->GetText(), "");
  EXPECT_EQ(fieldDelegate->Edited, edits + 1) << "a command's change is the user's";
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "bom dia");
  EXPECT_TRUE(field->IsCommandEnabled(CEF_TFC_PASTE));
  field->ExecuteCommand(CEF_TFC_PASTE);
  field->ExecuteCommand(CEF_TFC_PASTE);
  EXPECT_EQ(field->GetText(), "bom diabom dia");
  EXPECT_TRUE(field->IsCommandEnabled(CEF_TFC_UNDO));
  field->ExecuteCommand(CEF_TFC_UNDO);
  EXPECT_EQ(field->GetText(), "bom dia");
  field->ClearEditHistory();
  EXPECT_FALSE(field->IsCommandEnabled(CEF_TFC_UNDO));
  field->SetReadOnly(true);
  EXPECT_FALSE(field->IsCommandEnabled(CEF_TFC_PASTE));
  field->SetReadOnly(false);

  // Colours are the line edit's palette; a whole-text style its font.
  field->SetSelectionBackgroundColor(0xFF00FF00);
  EXPECT_EQ(field->GetSelectionBackgroundColor(), 0xFF00FF00u);
  EXPECT_EQ(lineEdit->palette().color(QPalette::Highlight), QColor(0, 255, 0));
  field->ApplyTextStyle(CEF_TEXT_STYLE_BOLD, true, TCefRange{0, 7});
  EXPECT_TRUE(lineEdit->font().bold());
  field->SetFontList("DejaVu Sans, Italic 15px");
  EXPECT_EQ(lineEdit->font().pixelSize(), 15);
  EXPECT_TRUE(lineEdit->font().italic());

  // A button's tooltip, name, text colour and least size are its push button's.
  badge->SetTooltipText("Mensagens novas");
  badge->SetAccessibleName("Novas");
  badge->SetEnabledTextColors(0xFFFF0000);
  badge->SetMinimumSize(TCefSize{90, 0});
  EXPECT_EQ(badgeButton->toolTip(), "Mensagens novas");
  EXPECT_EQ(badgeButton->accessibleName(), "Novas");
  EXPECT_EQ(badgeButton->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
  EXPECT_EQ(badgeButton->minimumWidth(), 90);

  window->Close();
  EXPECT_FALSE(overlay->IsValid()) << "an overlay goes with its window";

  // A frameless window moves with a press in its draggable region, not with one outside it.
  const auto framelessDelegate = MakeRef<RecordingViewDelegate>();
  framelessDelegate->Frameless = true;
  const Ref<ICefWindow> frameless = TCefWindowRef::CreateTopLevel(framelessDelegate);
  frameless->SetBounds(TCefRect{100, 100, 300, 200});
  frameless->Show();
  for (int i = 0; i < 5; ++i) Pump();
  EXPECT_TRUE(WidgetOf(frameless)->windowFlags() & Qt::FramelessWindowHint);
  const TCefDraggableRegion title[] = {{{0, 0, 300, 30}, 1}};
  frameless->SetDraggableRegions(1, title);
  const auto drag = [&](int fromX, int fromY, int byX, int byY) {
    frameless->SendMouseMove(fromX, fromY);
    frameless->SendMouseEvents(MBT_LEFT, true, false);
    frameless->SendMouseMove(fromX + byX, fromY + byY);
    frameless->SendMouseEvents(MBT_LEFT, false, true);
    for (int i = 0; i < 5; ++i) Pump();
  };
  const QPoint start = WidgetOf(frameless)->pos();
  drag(start.x() + 50, start.y() + 10, 30, 40);
  EXPECT_EQ(WidgetOf(frameless)->pos(), start + QPoint(30, 40));
  drag(start.x() + 80, start.y() + 140, 30, 40);
  EXPECT_EQ(WidgetOf(frameless)->pos(), start + QPoint(30, 40)) << "below the region nothing moves";
  frameless->Close();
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
  EXPECT_FALSE(scroll->HasVerticalScrollbar());
  content->SetSize(TCefSize{100, 2000});
  content->SetBounds(TCefRect{0, 0, 100, 2000});
  const Ref<ICefLabelButton> tall = TCefLabelButtonRef::CreateLabelButton(buttonDelegate, "alto");
  tall->SetMinimumSize(TCefSize{50, 2000});
  content->AddChildView(tall);
  for (int i = 0; i < 5; ++i) Pump();
  EXPECT_TRUE(scroll->HasVerticalScrollbar()) << "content taller than the view scrolls";
  EXPECT_EQ(scroll->GetVerticalScrollbarWidth(), windowWidget->findChild<QScrollArea*>()->verticalScrollBar()->width());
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
    app.SetFrameworkDirPath(TMX_ENGINE_DIR);
    app.SetCache(cache);
    app.SetLogSeverity(LOGSEVERITY_DISABLE);
    ASSERT_TRUE(app.StartMainProcess()) << app.LastErrorMessage() << "\n" << app.MissingLibFiles();
    ASSERT_TRUE(CefCurrentlyOn(TID_UI)) << "the engine's UI thread is the GUI thread";
    ABrowserViewInAWindowLoadsALocalPage();
    ABrowserComponentMakesItsBrowserInABrowserView();
    APanelsButtonAndTextFieldTakeInput();
    AWindowsOverlaysMenusAcceleratorsAndKeys();
    EXPECT_EQ(TCefDisplayRef::GetCount(), static_cast<std::size_t>(QGuiApplication::screens().size()));
    app.ShutDown();
  }
  std::error_code ec;
  std::filesystem::remove_all(cache, ec);
}

}  // namespace
}  // namespace tmx::test
