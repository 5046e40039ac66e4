// The views toolkit of the engine library's fake back end through the
// wrappers: windows, panels with layouts, buttons, text fields, scroll views,
// browser views and displays, the delegates told as the engine tells them,
// and every reference and engine string given back.
#include <gtest/gtest.h>

#include "browser/bindings/CefClientHandler.h"
#include "browser/bindings/CefMenuModelRef.h"
#include "browser/host/CefLibFunctions.h"
#include "browser/views/CEFBrowserViewComponent.h"
#include "browser/views/CefViewRef.h"
#include "tests/browser/bindings/FakeEngine.h"
#include "tests/browser/views/ViewEngineTest.h"
#include "tests/browser/views/ViewDelegates.h"

namespace tmx {
namespace {

using test::RecordingViewDelegate;

// Registering at namespace scope makes the call run during static initialization, before the tests
// start, so the fake engine is set up ahead of the first test. GoogleTest takes ownership of the
// environment and deletes it, so nothing here may. The constant is there to give the call a place
// to run.
const ::testing::Environment* const kFakeEngine =
    ::testing::AddGlobalTestEnvironment(new test::FakeEngineEnvironment);

using ViewsToolkitTest = test::ViewEngineTest;

// The body stays on the test's own thread instead of going through RunOnUi. The delegate passed is
// a real one, so the thread is what makes the creators return an empty reference.
TEST_F(ViewsToolkitTest, CreatorsOffTheUiThreadGiveNothing) {
  const auto delegate = MakeRef<RecordingViewDelegate>();
  EXPECT_FALSE(TCefWindowRef::CreateTopLevel(delegate));
  EXPECT_FALSE(TCefPanelRef::CreatePanel(delegate));
  EXPECT_FALSE(TCefTextfieldRef::CreateTextField(delegate));
}

// The delegates are made outside the lambda and held by the test, so their records can still be
// read after the views that call them have closed. The order of the AddChildView calls matters,
// because the expected event lists below spell it out.
TEST_F(ViewsToolkitTest, AWindowHoldsAPanelWithABoxLayoutAButtonAndATextField) {
  const auto windowDelegate = MakeRef<RecordingViewDelegate>();
  const auto panelDelegate = MakeRef<RecordingViewDelegate>();
  const auto buttonDelegate = MakeRef<RecordingViewDelegate>();
  const auto fieldDelegate = MakeRef<RecordingViewDelegate>();
  const auto menuDelegate = MakeRef<RecordingViewDelegate>();
  buttonDelegate->AsButtonDelegate();
  fieldDelegate->AsTextfieldDelegate();
  menuDelegate->AsMenuButtonDelegate();
  test::RunOnUi([&] {
    const Ref<ICefWindow> window = TCefWindowRef::CreateTopLevel(windowDelegate);
    // A failed ASSERT leaves the lambda, not the test body, so whatever follows RunOnUi would
    // still run.
    ASSERT_TRUE(window);
    EXPECT_EQ(windowDelegate->WindowCreated, 1);
    EXPECT_EQ(window->GetTitle(), "");
    window->SetTitle("Atendimento");
    EXPECT_EQ(window->GetTitle(), "Atendimento");

    const Ref<ICefPanel> panel = TCefPanelRef::CreatePanel(panelDelegate);
    TCefBoxLayoutSettings settings{};
    settings.horizontal = 0;
    settings.between_child_spacing = 4;
    const Ref<ICefBoxLayout> box = panel->SetToBoxLayout(settings);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->IsValid());
    EXPECT_TRUE(panel->GetLayout()->AsBoxLayout());
    EXPECT_FALSE(panel->GetLayout()->AsFillLayout());

    const Ref<ICefLabelButton> button = TCefLabelButtonRef::CreateLabelButton(buttonDelegate, "Enviar");
    const Ref<ICefTextfield> field = TCefTextfieldRef::CreateTextField(fieldDelegate);
    const Ref<ICefMenuButton> menu = TCefMenuButtonRef::CreateMenuButton(menuDelegate, "Mais");
    ASSERT_TRUE(button && field && menu);
    panel->AddChildView(button);
    panel->AddChildView(field);
    // The field is already the panel's child here; flex is a share of the space in that panel's
    // layout.
    box->SetFlexForView(field, 1);
    window->AddChildView(panel);
    window->AddChildView(menu);
    // The menu button went into the window directly, so the panel counts two children and its
    // delegate hears nothing of a third.
    EXPECT_EQ(panel->GetChildViewCount(), 2u);
    // The panel was filled before it was put in the window, so its two child events come ahead of
    // the parent and window events. Adding the panel first would change this order.
    EXPECT_EQ(panelDelegate->Events,
              (std::vector<std::string>{"child+LabelButton", "child+Textfield", "parent+Window", "window+"}));
    // The button was added to a panel outside any window, so at that point it heard of its parent
    // alone. Its "window+" came later, when the panel entered the window and the news went down to
    // its children.
    EXPECT_EQ(buttonDelegate->Events, (std::vector<std::string>{"parent+Panel", "window+"}));

    // Up the tree: plain view wrappers that convert on request.
    const Ref<ICefView> up = button->GetParentView();
    ASSERT_TRUE(up);
    // The parent comes back as an ICefView reference while panel is an ICefPanel one, so IsSame
    // compares the views behind the wrappers.
    EXPECT_TRUE(up->IsSame(panel));
    EXPECT_TRUE(up->AsPanel());
    EXPECT_TRUE(button->GetWindow()->IsSame(window));
    // Children are indexed from 0 in the order they were added, so 1 is the field. An index past
    // the end, such as 5, gives an empty reference.
    EXPECT_TRUE(panel->GetChildViewAt(1)->AsTextfield());
    EXPECT_FALSE(panel->GetChildViewAt(5));
    // The field is a grandchild of the window, so the lookup has to go down through the panel to
    // find it.
    field->SetID(42);
    EXPECT_TRUE(window->GetViewForID(42)->IsSame(field));

    EXPECT_EQ(button->GetText(), "Enviar");
    button->SetText("Responder");
    EXPECT_EQ(button->GetText(), "Responder");
    field->SetText("olá");
    field->AppendText(" mundo");
    field->SelectAll(false);
    EXPECT_EQ(field->GetSelectedText(), "olá mundo");
    // The range counts characters, not UTF-8 bytes, and its end is exclusive: 0 to 3 covers "olá",
    // which takes four bytes. The insertion replaces that selection, so "olá mundo" becomes "bom
    // dia," followed by the untouched " mundo".
    field->SelectRange(TCefRange{0, 3});
    field->InsertOrReplaceText("bom dia,");
    EXPECT_EQ(field->GetText(), "bom dia, mundo");
    field->SetPlaceholderText("Mensagem");
    EXPECT_EQ(field->GetPlaceholderText(), "Mensagem");

    // Triggering the menu from code reaches the delegate as a press, with no mouse event sent.
    menu->TriggerMenu();
    EXPECT_EQ(menuDelegate->Pressed, 1);

    field->RequestFocus();
    EXPECT_EQ(fieldDelegate->Focused, 1);
    panel->SetBounds(TCefRect{0, 0, 300, 200});
    EXPECT_EQ(panelDelegate->LastBounds.width, 300);

    // Close asks the delegate first. A refusal leaves the window open and usable, so the second
    // Close can succeed, and the count of 1 below shows that the refused attempt did not report a
    // destroyed window.
    windowDelegate->CanClose = false;
    window->Close();
    EXPECT_FALSE(window->IsClosed());
    windowDelegate->CanClose = true;
    window->Close();
    EXPECT_TRUE(window->IsClosed());
    EXPECT_EQ(windowDelegate->WindowDestroyed, 1);
    // The test still holds the panel, so the wrapper can be asked after the close; it has merely
    // lost its parent.
    EXPECT_EQ(panel->GetParentView(), nullptr);
    EXPECT_EQ(panelDelegate->Events.back(), "parent-Window");
  });
}

TEST_F(ViewsToolkitTest, AScrollViewKeepsItsContentAndAFillLayoutItsPanel) {
  const auto delegate = MakeRef<RecordingViewDelegate>();
  test::RunOnUi([&] {
    const Ref<ICefScrollView> scroll = TCefScrollViewRef::CreateScrollView(delegate);
    const Ref<ICefPanel> content = TCefPanelRef::CreatePanel(delegate);
    ASSERT_TRUE(scroll && content);
    EXPECT_TRUE(content->SetToFillLayout());
    scroll->SetContentView(content);
    EXPECT_TRUE(scroll->GetContentView()->IsSame(content));
    // The converted wrapper must still answer for the base view interface, not just for the scroll
    // view one.
    EXPECT_TRUE(Supports<ICefView>(scroll->AsScrollView()));
    EXPECT_EQ(scroll->GetTypeString(), "ScrollView");
  });
}

TEST_F(ViewsToolkitTest, AViewLetGoOffTheUiThreadGivesBackWhatItHeldOnTheUiThread) {
  const auto delegate = MakeRef<RecordingViewDelegate>();
  // Declared outside the lambda so that the panel outlives the UI thread's work and its last
  // reference can be dropped elsewhere.
  Ref<ICefPanel> panel;
  test::RunOnUi([&] {
    panel = TCefPanelRef::CreatePanel(delegate);
    panel->SetToBoxLayout(TCefBoxLayoutSettings{});
    // The text field's own reference is a temporary, so after this line the panel is what keeps
    // the field alive. Both share one delegate, which is therefore free again only when panel and
    // field have both gone.
    panel->AddChildView(TCefTextfieldRef::CreateTextField(delegate));
  });
  panel.reset();  // the last reference, on the test's own thread
  // The release is passed on to the UI thread, so the queue must be emptied before the count is
  // read. The one reference left is the test's own.
  test::FlushUi();
  EXPECT_TRUE(delegate->HasOneRef()) << "the views gave their delegate back";
}

TEST_F(ViewsToolkitTest, ABrowserViewComponentMakesItsBrowserAndHearsItGo) {
  TCEFBrowserViewComponent component(nullptr);
  int created = 0, destroyed = 0;
  component.OnBrowserCreated = [&](TObject*, const Ref<ICefBrowserView>& view, const Ref<ICefBrowser>& browser) {
    EXPECT_TRUE(view && browser);
    ++created;
  };
  component.OnBrowserDestroyed = [&](TObject*, const Ref<ICefBrowserView>&, const Ref<ICefBrowser>&) { ++destroyed; };
  const auto windowDelegate = MakeRef<RecordingViewDelegate>();
  test::RunOnUi([&] {
    TCefBrowserSettings settings{};
    // CEF structures carry their own size, which tells the library the layout the caller was built
    // with, so it is set before the structure is passed on.
    settings.size = sizeof settings;
    ASSERT_TRUE(component.CreateBrowserView(MakeRef<TCefClientOwn>(), "about:blank", settings, nullptr, nullptr));
    // The handler has already run when CreateBrowserView returns, before the view is in any
    // window.
    EXPECT_EQ(created, 1);
    const Ref<ICefBrowser> browser = component.Browser();
    ASSERT_TRUE(browser);
    EXPECT_EQ(component.TypeString(), "BrowserView");

    // This component never makes a view. It finds the existing one through the browser, so both
    // components end up on the same view.
    TCEFBrowserViewComponent finder(nullptr);
    EXPECT_TRUE(finder.GetForBrowser(browser));
    EXPECT_TRUE(finder.AsView()->IsSame(component.AsView()));

    const Ref<ICefWindow> window = TCefWindowRef::CreateTopLevel(windowDelegate);
    window->AddChildView(component.BrowserView());
    EXPECT_TRUE(component.Window()->IsSame(window));
    // Closing the window takes the browser view's browser with it, and the handler runs before
    // Close returns, so the count can be checked at once.
    window->Close();
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(component.Browser()) << "the browser view lets go of its closed browser";
  });
  // Lets work still queued on the UI thread run while the component and the counters its handlers
  // capture are alive.
  test::FlushUi();
}

TEST_F(ViewsToolkitTest, AnOverlayLiesOverItsWindowUntilDestroyedAndAControllerOutlivesIt) {
  const auto windowDelegate = MakeRef<RecordingViewDelegate>();
  const auto buttonDelegate = MakeRef<RecordingViewDelegate>();
  buttonDelegate->AsButtonDelegate();
  // Holds the controller past the lambda, so that it can be asked about an overlay whose window is
  // gone.
  Ref<ICefOverlayController> kept;
  test::RunOnUi([&] {
    const Ref<ICefWindow> window = TCefWindowRef::CreateTopLevel(windowDelegate);
    window->SetBounds(TCefRect{100, 50, 400, 300});
    const Ref<ICefLabelButton> badge = TCefLabelButtonRef::CreateLabelButton(buttonDelegate, "3");
    const Ref<ICefOverlayController> overlay = window->AddOverlayView(badge, CEF_DOCKING_MODE_CUSTOM);
    ASSERT_TRUE(overlay);
    // The badge already lies over this window, so a second overlay for it is refused with an empty
    // reference. The window itself and, further down, a null view are refused the same way.
    EXPECT_FALSE(window->AddOverlayView(badge, CEF_DOCKING_MODE_CUSTOM)) << "a view lies over one window";
    EXPECT_FALSE(window->AddOverlayView(window, CEF_DOCKING_MODE_CUSTOM));
    EXPECT_EQ(overlay->GetDockingMode(), CEF_DOCKING_MODE_CUSTOM);
    EXPECT_TRUE(overlay->GetContentsView()->IsSame(badge));
    EXPECT_TRUE(overlay->GetWindow()->IsSame(window));
    EXPECT_TRUE(badge->GetWindow()->IsSame(window));
    EXPECT_FALSE(overlay->IsVisible());
    overlay->SetBounds(TCefRect{10, 20, 60, 30});
    overlay->SetVisible(true);
    EXPECT_TRUE(overlay->IsDrawn());
    EXPECT_EQ(overlay->GetBounds().y, 20);
    // The window stands at x 100, yet the result is 10 and not 110, because the fake does not add
    // the window's origin.
    EXPECT_EQ(overlay->GetBoundsInScreen().x, 10) << "the fake's views sit at their bounds";

    // A docked overlay keeps its corner, its insets away, when the window changes size.
    const Ref<ICefLabelButton> corner = TCefLabelButtonRef::CreateLabelButton(buttonDelegate, "x");
    const Ref<ICefOverlayController> docked = window->AddOverlayView(corner, CEF_DOCKING_MODE_TOP_RIGHT);
    docked->SetSize(TCefSize{40, 20});
    // The insets are top, left, bottom, right, so the overlay stays 4 from the top and 6 from the
    // right: x is 400 - 40 - 6 = 354 and y is 4.
    docked->SetInsets(TCefInsets{4, 0, 0, 6});
    EXPECT_EQ(docked->GetPosition().x, 400 - 40 - 6);
    EXPECT_EQ(docked->GetPosition().y, 4);
    docked->SetPosition(TCefPoint{0, 0});
    EXPECT_EQ(docked->GetPosition().x, 354) << "a docked overlay is placed by its corner only";
    // Resizing the window alone moves the docked overlay, from x 354 to 500 - 40 - 6 = 454, with
    // no call on its controller.
    window->SetBounds(TCefRect{100, 50, 500, 300});
    EXPECT_EQ(docked->GetPosition().x, 500 - 40 - 6);
    EXPECT_FALSE(window->AddOverlayView(nullptr, CEF_DOCKING_MODE_CUSTOM));
    // Destroying the overlay ends the controller's validity and takes the view out of the window,
    // but the corner button lives on through the test's reference.
    docked->DestroyOverlay();
    EXPECT_FALSE(docked->IsValid());
    EXPECT_FALSE(corner->GetWindow());
    kept = overlay;
    window->Close();
  });
  EXPECT_FALSE(kept->IsValid()) << "the window went";
  EXPECT_FALSE(kept->GetWindow());
  // The controller's last reference is dropped on the UI thread, where it was made.
  test::RunOnUi([&] { kept.reset(); });
  test::FlushUi();
}

TEST_F(ViewsToolkitTest, AWindowsMenuIsChosenByKeysAndItsDelegateHearsItOnce) {
  constexpr int kKeyReturn = 0x0D, kKeyEscape = 0x1B, kKeyUp = 0x26, kKeyDown = 0x28;
  const auto windowDelegate = MakeRef<RecordingViewDelegate>();
  // This delegate is a plain local with its own count, not a Ref, so the menu must have returned
  // its reference before the test ends. HandOver passes a counted reference to the menu model.
  test::RecordingMenuDelegate menuDelegate;
  test::RunOnUi([&] {
    const Ref<ICefWindow> window = TCefWindowRef::CreateTopLevel(windowDelegate);
    const Ref<ICefMenuModel> menu = TCefMenuModelRef::UnWrap(cef_menu_model_create(menuDelegate.HandOver()));
    ASSERT_TRUE(menu);
    menu->AddItem(101, "Responder");
    menu->AddSeparator();
    menu->AddItem(102, "Encerrar");
    menu->AddItem(103, "Bloquear");
    // Items are addressed by command id, not by position, so the separator does not shift
    // anything.
    menu->SetEnabled(103, false);
    window->ShowMenu(menu, TCefPoint{10, 10}, CEF_MENU_ANCHOR_TOPLEFT);
    // The fake tells the delegate within ShowMenu, so no pumping is needed before the check.
    EXPECT_EQ(menuDelegate.Shown, 1);
    // Down from the top skips the separator; Up from the first wraps past the disabled item.
    window->SendKeyPress(kKeyDown, 0);
    window->SendKeyPress(kKeyDown, 0);
    window->SendKeyPress(kKeyReturn, 0);
    EXPECT_EQ(menuDelegate.Commands, std::vector<int>{102});
    EXPECT_EQ(menuDelegate.Closed, 1);
    window->ShowMenu(menu, TCefPoint{10, 10}, CEF_MENU_ANCHOR_TOPLEFT);
    // The highlight starts afresh at each opening. Had it stayed on 102 from the last time, Up
    // would have landed on 101; instead it comes in from the end, skips the disabled 103 and stops
    // at 102.
    window->SendKeyPress(kKeyUp, 0);
    window->SendKeyPress(kKeyReturn, 0);
    EXPECT_EQ(menuDelegate.Commands, (std::vector<int>{102, 102}));
    window->ShowMenu(menu, TCefPoint{10, 10}, CEF_MENU_ANCHOR_TOPLEFT);
    window->SendKeyPress(kKeyEscape, 0);
    window->ShowMenu(menu, TCefPoint{10, 10}, CEF_MENU_ANCHOR_TOPLEFT);
    window->CancelMenu();
    EXPECT_EQ(menuDelegate.Commands.size(), 2u);
    // Four openings ended by Return, Return, Escape and CancelMenu. Each was reported as shown and
    // closed, but the last two chose nothing, so the commands stay at two.
    EXPECT_EQ(menuDelegate.Shown, 4);
    EXPECT_EQ(menuDelegate.Closed, 4);
    // A menu left open closes with its window.
    window->ShowMenu(menu, TCefPoint{10, 10}, CEF_MENU_ANCHOR_TOPLEFT);
    window->Close();
    EXPECT_EQ(menuDelegate.Closed, 5);
  });
  // Empties the UI thread's queue so that references let go at the end of the lambda are counted
  // as returned.
  test::FlushUi();
  EXPECT_EQ(menuDelegate.refs, 1) << "the menu gave its delegate back";
}

TEST_F(ViewsToolkitTest, AcceleratorsKeysAndDragsOfAFramelessWindow) {
  const auto windowDelegate = MakeRef<RecordingViewDelegate>();
  windowDelegate->Frameless = true;
  test::RunOnUi([&] {
    const Ref<ICefWindow> window = TCefWindowRef::CreateTopLevel(windowDelegate);
    // The flags are shift, control and alt, in that order, so 7 is Ctrl+S and 8 is Ctrl+Shift+S.
    // The modifiers must match exactly: the shifted key below fires 8 and not 7 as well.
    window->SetAccelerator(7, 'S', false, true, false);
    window->SetAccelerator(8, 'S', true, true, false);
    window->SendKeyPress('S', EVENTFLAG_CONTROL_DOWN);
    EXPECT_TRUE(windowDelegate->Accelerators.empty()) << "only an active window's accelerators fire";
    // Drops whatever the inactive window's key press recorded, so the later check on Keys covers
    // just the presses made after activation.
    windowDelegate->Keys.clear();
    window->Activate();
    window->SendKeyPress('S', EVENTFLAG_CONTROL_DOWN);
    window->SendKeyPress('S', EVENTFLAG_CONTROL_DOWN | EVENTFLAG_SHIFT_DOWN);
    window->SendKeyPress('S', 0);
    EXPECT_EQ(windowDelegate->Accelerators, (std::vector<int>{7, 8}));
    EXPECT_EQ(windowDelegate->Keys, std::vector<int>{'S'}) << "a key no accelerator takes reaches the window";
    window->RemoveAllAccelerators();
    window->SendKeyPress('S', EVENTFLAG_CONTROL_DOWN);
    EXPECT_EQ(windowDelegate->Accelerators.size(), 2u);

    // A press in a draggable region (not in a later non-draggable one) drags the window.
    window->SetBounds(TCefRect{100, 100, 400, 300});
    const TCefDraggableRegion regions[] = {{{0, 0, 400, 30}, 1}, {{350, 0, 50, 30}, 0}};
    window->SetDraggableRegions(2, regions);
    // Mouse positions are in screen coordinates and regions in window ones. With the window at
    // 100,100 this point is 50,10 inside it, within the draggable strip and left of the excluded
    // part. The move by 20,30 then takes the window to 120,130.
    window->SendMouseMove(150, 110);
    window->SendMouseEvents(MBT_LEFT, true, false);
    window->SendMouseMove(170, 140);
    window->SendMouseEvents(MBT_LEFT, false, true);
    EXPECT_EQ(window->GetBounds().x, 120);
    EXPECT_EQ(window->GetBounds().y, 130);
    // The window now stands at 120,130, so this point is 360,10 inside it and lies in both
    // regions; the later, non-draggable one wins. A drag to 10,10 would have moved x to 120 - 470
    // = -350.
    window->SendMouseMove(120 + 360, 140);
    window->SendMouseEvents(MBT_LEFT, true, false);
    window->SendMouseMove(10, 10);
    window->SendMouseEvents(MBT_LEFT, false, true);
    EXPECT_EQ(window->GetBounds().x, 120) << "the non-draggable part does not drag";

    // Keys reach the focused text field, which types them unless its delegate takes them.
    const auto fieldDelegate = MakeRef<RecordingViewDelegate>();
    fieldDelegate->AsTextfieldDelegate();
    fieldDelegate->HandledKey = 'X';
    const Ref<ICefTextfield> field = TCefTextfieldRef::CreateTextField(fieldDelegate);
    window->AddChildView(field);
    field->RequestFocus();
    window->SendKeyPress('O', 0);
    window->SendKeyPress('X', 0);
    window->SendKeyPress('I', EVENTFLAG_SHIFT_DOWN);
    EXPECT_EQ(field->GetText(), "oI");
    EXPECT_EQ(fieldDelegate->Keys, (std::vector<int>{'O', 'X', 'I'}));
    EXPECT_EQ(fieldDelegate->Edited, 2);
    window->Close();
  });
}

// The views here are never put in a window; the edit commands work on the field by itself.
TEST_F(ViewsToolkitTest, ATextFieldsEditCommandsColoursAndAButtonsTooltip) {
  const auto fieldDelegate = MakeRef<RecordingViewDelegate>();
  const auto buttonDelegate = MakeRef<RecordingViewDelegate>();
  fieldDelegate->AsTextfieldDelegate();
  buttonDelegate->AsButtonDelegate();
  test::RunOnUi([&] {
    const Ref<ICefTextfield> field = TCefTextfieldRef::CreateTextField(fieldDelegate);
    field->SetText("bom dia");
    EXPECT_FALSE(field->IsCommandEnabled(CEF_TFC_COPY));
    field->ExecuteCommand(CEF_TFC_SELECT_ALL);
    field->ExecuteCommand(CEF_TFC_CUT);
    EXPECT_EQ(field->GetText(), "");
    // The count is 1 after SetText and a cut, so text set by the program is not reported as an
    // edit.
    EXPECT_EQ(fieldDelegate->Edited, 1) << "a command's change is the user's";
    field->ExecuteCommand(CEF_TFC_PASTE);
    field->ExecuteCommand(CEF_TFC_PASTE);
    EXPECT_EQ(field->GetText(), "bom diabom dia");
    // Each paste is its own undo step, so one undo removes the second "bom dia" and leaves the
    // first.
    field->ExecuteCommand(CEF_TFC_UNDO);
    EXPECT_EQ(field->GetText(), "bom dia");
    field->ClearEditHistory();
    EXPECT_FALSE(field->IsCommandEnabled(CEF_TFC_UNDO));
    field->SetPasswordInput(true);
    // Everything is selected first, so that a missing selection cannot be the reason copying is
    // disabled.
    field->SelectAll(false);
    EXPECT_FALSE(field->IsCommandEnabled(CEF_TFC_COPY)) << "a password is not copied";
    // Colours are alpha, red, green, blue from the top byte down. Two different values show that
    // the text and selection colours are kept apart.
    field->SetTextColor(0xFF112233);
    field->SetSelectionTextColor(0xFF445566);
    EXPECT_EQ(field->GetTextColor(), 0xFF112233u);
    EXPECT_EQ(field->GetSelectionTextColor(), 0xFF445566u);

    const Ref<ICefLabelButton> button = TCefLabelButtonRef::CreateLabelButton(buttonDelegate, "Enviar");
    button->SetTooltipText("Envia a resposta");
    button->SetAccessibleName("Enviar resposta");
    // The four values all differ, so a mix-up between the sides would show in the right inset.
    button->SetInsets(TCefInsets{1, 2, 3, 4});
    EXPECT_EQ(button->GetInsets().right, 4);
    const Ref<ICefScrollView> scroll = TCefScrollViewRef::CreateScrollView(fieldDelegate);
    EXPECT_FALSE(scroll->HasVerticalScrollbar());
  });
}

TEST_F(ViewsToolkitTest, DisplaysAreCountedListedAndFound) {
  test::RunOnUi([&] {
    EXPECT_EQ(TCefDisplayRef::GetCount(), 1u);
    TCefDisplayArray all;
    EXPECT_TRUE(TCefDisplayRef::GetAlls(all));
    ASSERT_EQ(all.size(), 1u);
    const Ref<ICefDisplay> primary = TCefDisplayRef::Primary();
    ASSERT_TRUE(primary);
    EXPECT_EQ(primary->GetBounds().width, 1920);
    // With a single display, the nearest one to any point is the primary. The flag says the point
    // is not given in pixels.
    EXPECT_EQ(TCefDisplayRef::NearestPoint(TCefPoint{10, 10}, false)->GetID(), primary->GetID());
    // The point comes back unchanged, as it does on a display with a scale of 1.
    EXPECT_EQ(TCefDisplayRef::ScreenPointToPixels(TPoint{10, 20}), (TPoint{10, 20}));
  });
}

}  // namespace
}  // namespace tmx
