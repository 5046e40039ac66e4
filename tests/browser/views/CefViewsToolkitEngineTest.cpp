// The views toolkit of the engine library's fake back end through the
// wrappers: windows, panels with layouts, buttons, text fields, scroll views,
// browser views and displays, the delegates told as the engine tells them,
// and every reference and engine string given back.
#include <gtest/gtest.h>

#include "browser/bindings/CefClientHandler.h"
#include "browser/host/CefLibFunctions.h"
#include "browser/views/CEFBrowserViewComponent.h"
#include "browser/views/CefViewRef.h"
#include "tests/browser/bindings/FakeEngine.h"
#include "tests/browser/views/ViewEngineTest.h"
#include "tests/browser/views/ViewDelegates.h"

namespace tmx {
namespace {

using test::RecordingViewDelegate;

const ::testing::Environment* const kFakeEngine =
    ::testing::AddGlobalTestEnvironment(new test::FakeEngineEnvironment);

using ViewsToolkitTest = test::ViewEngineTest;

TEST_F(ViewsToolkitTest, CreatorsOffTheUiThreadGiveNothing) {
  const auto delegate = MakeRef<RecordingViewDelegate>();
  EXPECT_FALSE(TCefWindowRef::CreateTopLevel(delegate));
  EXPECT_FALSE(TCefPanelRef::CreatePanel(delegate));
  EXPECT_FALSE(TCefTextfieldRef::CreateTextField(delegate));
}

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
    box->SetFlexForView(field, 1);
    window->AddChildView(panel);
    window->AddChildView(menu);
    EXPECT_EQ(panel->GetChildViewCount(), 2u);
    EXPECT_EQ(panelDelegate->Events,
              (std::vector<std::string>{"child+LabelButton", "child+Textfield", "parent+Window", "window+"}));
    EXPECT_EQ(buttonDelegate->Events, (std::vector<std::string>{"parent+Panel", "window+"}));

    // Up the tree: plain view wrappers that convert on request.
    const Ref<ICefView> up = button->GetParentView();
    ASSERT_TRUE(up);
    EXPECT_TRUE(up->IsSame(panel));
    EXPECT_TRUE(up->AsPanel());
    EXPECT_TRUE(button->GetWindow()->IsSame(window));
    EXPECT_TRUE(panel->GetChildViewAt(1)->AsTextfield());
    EXPECT_FALSE(panel->GetChildViewAt(5));
    field->SetID(42);
    EXPECT_TRUE(window->GetViewForID(42)->IsSame(field));

    EXPECT_EQ(button->GetText(), "Enviar");
    button->SetText("Responder");
    EXPECT_EQ(button->GetText(), "Responder");
    field->SetText("olá");
    field->AppendText(" mundo");
    field->SelectAll(false);
    EXPECT_EQ(field->GetSelectedText(), "olá mundo");
    field->SelectRange(TCefRange{0, 3});
    field->InsertOrReplaceText("bom dia,");
    EXPECT_EQ(field->GetText(), "bom dia, mundo");
    field->SetPlaceholderText("Mensagem");
    EXPECT_EQ(field->GetPlaceholderText(), "Mensagem");

    menu->TriggerMenu();
    EXPECT_EQ(menuDelegate->Pressed, 1);

    field->RequestFocus();
    EXPECT_EQ(fieldDelegate->Focused, 1);
    panel->SetBounds(TCefRect{0, 0, 300, 200});
    EXPECT_EQ(panelDelegate->LastBounds.width, 300);

    windowDelegate->CanClose = false;
    window->Close();
    EXPECT_FALSE(window->IsClosed());
    windowDelegate->CanClose = true;
    window->Close();
    EXPECT_TRUE(window->IsClosed());
    EXPECT_EQ(windowDelegate->WindowDestroyed, 1);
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
    EXPECT_TRUE(Supports<ICefView>(scroll->AsScrollView()));
    EXPECT_EQ(scroll->GetTypeString(), "ScrollView");
  });
}

TEST_F(ViewsToolkitTest, AViewLetGoOffTheUiThreadGivesBackWhatItHeldOnTheUiThread) {
  const auto delegate = MakeRef<RecordingViewDelegate>();
  Ref<ICefPanel> panel;
  test::RunOnUi([&] {
    panel = TCefPanelRef::CreatePanel(delegate);
    panel->SetToBoxLayout(TCefBoxLayoutSettings{});
    panel->AddChildView(TCefTextfieldRef::CreateTextField(delegate));
  });
  panel.reset();  // the last reference, on the test's own thread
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
    settings.size = sizeof settings;
    ASSERT_TRUE(component.CreateBrowserView(MakeRef<TCefClientOwn>(), "about:blank", settings, nullptr, nullptr));
    EXPECT_EQ(created, 1);
    const Ref<ICefBrowser> browser = component.Browser();
    ASSERT_TRUE(browser);
    EXPECT_EQ(component.TypeString(), "BrowserView");

    TCEFBrowserViewComponent finder(nullptr);
    EXPECT_TRUE(finder.GetForBrowser(browser));
    EXPECT_TRUE(finder.AsView()->IsSame(component.AsView()));

    const Ref<ICefWindow> window = TCefWindowRef::CreateTopLevel(windowDelegate);
    window->AddChildView(component.BrowserView());
    EXPECT_TRUE(component.Window()->IsSame(window));
    window->Close();
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(component.Browser()) << "the browser view lets go of its closed browser";
  });
  test::FlushUi();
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
    EXPECT_EQ(TCefDisplayRef::NearestPoint(TCefPoint{10, 10}, false)->GetID(), primary->GetID());
    EXPECT_EQ(TCefDisplayRef::ScreenPointToPixels(TPoint{10, 20}), (TPoint{10, 20}));
  });
}

}  // namespace
}  // namespace tmx
