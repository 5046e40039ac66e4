// The view and browser view components and their delegates against the fake
// engine: defaults without a view, creation on the UI thread, delegate
// notifications as events, and no call reaching a component that has gone.
#include <gtest/gtest.h>

#include <future>
#include <sstream>
#include <stdexcept>
#include <string>

#include "browser/bindings/CefClientHandler.h"
#include "browser/host/CefLibFunctions.h"
#include "browser/views/CEFBrowserViewComponent.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/views/CefViewRef.h"
#include "tests/browser/bindings/FakeEngine.h"
#include "tests/browser/views/ViewEngineTest.h"
#include "tests/browser/views/TestViewObject.h"

namespace tmx {
namespace {

using test::FakeEngineTest;
using test::ReleaseStruct;
using test::TestViewObject;

const ::testing::Environment* const kFakeEngine =
    ::testing::AddGlobalTestEnvironment(new test::FakeEngineEnvironment);

using test::ViewEngineTest;

// A view component that records where and how often its view is created.
class CountingViewComponent : public TCEFViewComponent {
 public:
  using TCEFViewComponent::TCEFViewComponent;
  ~CountingViewComponent() override { DetachPendingTasks(); }
  void doCreateCustomView() override {
    ++Created;
    OnUi = CefCurrentlyOn(TID_UI);
  }
  std::atomic<int> Created{0};
  std::atomic<bool> OnUi{false};
};

using ViewComponentTest = ViewEngineTest;

TEST_F(ViewComponentTest, WithoutAViewEveryReaderAnswersItsDefault) {
  TCEFBrowserViewComponent component(nullptr);
  EXPECT_FALSE(component.Initialized());
  EXPECT_EQ(component.ID(), 0);
  EXPECT_EQ(component.GroupID(), -1);
  EXPECT_EQ(component.TypeString(), "");
  EXPECT_FALSE(component.Visible());
  component.SetVisible(true);
  component.SetID(7);
  component.SetBounds(TCefRect{1, 2, 3, 4});
  EXPECT_FALSE(component.Visible());
  EXPECT_EQ(component.ID(), 0);
  const TCefRect bounds = component.Bounds();
  EXPECT_EQ(bounds.width, 0);
  TCefPoint point{10, 20};
  EXPECT_FALSE(component.ConvertPointToScreen(point));
  EXPECT_EQ(point.x, 10);
  EXPECT_EQ(point.y, 20);
  EXPECT_FALSE(component.AsView());
  EXPECT_FALSE(component.AsPanel());
  EXPECT_FALSE(component.Browser());
  component.SetPreferAccelerators(true);
}

TEST_F(ViewComponentTest, CreateViewRunsAtOnceOnTheUiThreadAndLaterFromElsewhere) {
  CountingViewComponent component(nullptr);
  test::RunOnUi([&] {
    component.CreateView();
    EXPECT_EQ(component.Created, 1) << "created before CreateView returned";
  });
  component.CreateView();
  test::FlushUi();
  EXPECT_EQ(component.Created, 2);
  EXPECT_TRUE(component.OnUi);
}

TEST_F(ViewComponentTest, APendingCreationReachesNothingOnceTheComponentHasGone) {
  // The UI thread is held busy so that the creation task runs only after
  // the component has been destroyed.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  ASSERT_TRUE(CefPostTask(TID_UI, MakeRef<test::ClosureTask>([released] { released.wait(); })));
  auto* component = new CountingViewComponent(nullptr);
  component->CreateView();
  delete component;
  release.set_value();
  test::FlushUi();  // under the address sanitizer a call into the freed component would fail here
}

// A component whose creation raises: the task reports and ends normally.
class RaisingViewComponent : public TCEFViewComponent {
 public:
  using TCEFViewComponent::TCEFViewComponent;
  void doCreateCustomView() override { throw Exception("no view today"); }
};

TEST_F(ViewComponentTest, AnExceptionOfTheCreationStopsAtTheTask) {
  RaisingViewComponent component(nullptr);
  ::testing::internal::CaptureStderr();
  component.CreateView();
  test::FlushUi();
  const std::string report = ::testing::internal::GetCapturedStderr();
  // Reported once on the debugger output, under the delegate's name, and the engine's UI thread goes on.
  const std::string line = "ICefViewDelegateEvents.Execute error : no view today";
  int reported = 0;
  std::istringstream lines(report);
  for (std::string one; std::getline(lines, one);) reported += one == line ? 1 : 0;
  EXPECT_EQ(reported, 1) << report;
  CountingViewComponent after(nullptr);
  after.CreateView();
  test::FlushUi();
  EXPECT_EQ(after.Created, 1);
}

// ---- The browser view component and its delegate, over a stand-in for the
// engine's browser view creation that keeps what the engine would keep.

struct BrowserViewStandIn {
  static BrowserViewStandIn*& Current() {
    static BrowserViewStandIn* current = nullptr;
    return current;
  }
  TestViewObject<cef_browser_view_t> view;
  cef_browser_view_delegate_t* delegate = nullptr;
  cef_client_t* client = nullptr;
  int creations = 0;
  std::string url;

  static cef_browser_view_t* Create(cef_client_t* client, const cef_string_t* url, const cef_browser_settings_t*,
                                    cef_dictionary_value_t* extra_info, cef_request_context_t* request_context,
                                    cef_browser_view_delegate_t* delegate) {
    auto* self = Current();
    ++self->creations;
    self->url = CefString(url);
    ReleaseStruct(extra_info);
    ReleaseStruct(request_context);
    // Keeps the client and the delegate as the engine does until the browser closes.
    ReleaseStruct(self->client);
    self->client = client;
    ReleaseStruct(self->delegate);
    self->delegate = delegate;
    return self->view.HandOver();
  }
  // The engine closes the browser: it lets go of client and delegate.
  void Close() {
    ReleaseStruct(client);
    ReleaseStruct(delegate);
    client = nullptr;
    delegate = nullptr;
  }
};

class BrowserViewComponentTest : public ViewEngineTest {
 protected:
  void SetUp() override {
    ViewEngineTest::SetUp();
    saved_ = cef_browser_view_create;
    BrowserViewStandIn::Current() = &standIn_;
    cef_browser_view_create = &BrowserViewStandIn::Create;
  }
  void TearDown() override {
    standIn_.Close();
    cef_browser_view_create = saved_;
    BrowserViewStandIn::Current() = nullptr;
    EXPECT_EQ(standIn_.view.refs, 1) << "browser view references not balanced";
    ViewEngineTest::TearDown();
  }
  // Creates the browser view on the UI thread; the answer of CreateBrowserView.
  bool Create(TCEFBrowserViewComponent& aComponent, const std::string& aUrl) {
    bool created = false;
    test::RunOnUi([&] {
      TCefBrowserSettings settings{};
      settings.size = sizeof settings;
      created = aComponent.CreateBrowserView(MakeRef<TCefClientOwn>(), aUrl, settings, nullptr, nullptr);
    });
    return created;
  }
  cef_view_t* ViewArg() { return &standIn_.view.HandOver()->base; }
  cef_browser_view_t* BrowserViewArg() { return standIn_.view.HandOver(); }

  BrowserViewStandIn standIn_;
  decltype(cef_browser_view_create) saved_ = nullptr;
};

TEST_F(BrowserViewComponentTest, OffTheUiThreadOrWithoutAClientNothingIsCreated) {
  TCEFBrowserViewComponent component(nullptr);
  TCefBrowserSettings settings{};
  EXPECT_FALSE(component.CreateBrowserView(MakeRef<TCefClientOwn>(), "about:blank", settings, nullptr, nullptr));
  test::RunOnUi(
      [&] { EXPECT_FALSE(component.CreateBrowserView(nullptr, "about:blank", settings, nullptr, nullptr)); });
  EXPECT_EQ(standIn_.creations, 0);
  EXPECT_FALSE(component.Initialized());
}

TEST_F(BrowserViewComponentTest, ASecondCreationReusesTheDelegateAndReplacesTheView) {
  TCEFBrowserViewComponent component(nullptr);
  ASSERT_TRUE(Create(component, "file:///one.html"));
  cef_browser_view_delegate_t* first = standIn_.delegate;
  ASSERT_TRUE(Create(component, "file:///two.html"));
  EXPECT_EQ(standIn_.delegate, first);
  EXPECT_EQ(standIn_.creations, 2);
  EXPECT_EQ(standIn_.url, "file:///two.html");
  EXPECT_TRUE(component.Initialized());
  EXPECT_EQ(standIn_.view.refs, 2) << "one reference for the component's one browser view";
  component.DestroyView();
  EXPECT_FALSE(component.Initialized());
}

TEST_F(BrowserViewComponentTest, TheDelegatesAnswersFollowTheHandlers) {
  TCEFBrowserViewComponent component(nullptr);
  ASSERT_TRUE(Create(component, "about:blank"));
  cef_browser_view_delegate_t* d = standIn_.delegate;
  ASSERT_NE(d, nullptr);
  // The engine is never asked to take the three sizes from the delegate.
  EXPECT_EQ(d->base.get_preferred_size, nullptr);
  EXPECT_EQ(d->base.get_minimum_size, nullptr);
  EXPECT_EQ(d->base.get_maximum_size, nullptr);

  // No handlers: no toolbar, no popup delegate, popup creation refused.
  EXPECT_EQ(d->get_chrome_toolbar_type(d), CEF_CTT_NONE);
  EXPECT_EQ(d->on_popup_browser_view_created(d, BrowserViewArg(), BrowserViewArg(), 0), 0);
  EXPECT_EQ(d->get_delegate_for_popup_browser_view(d, BrowserViewArg(), nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(d->base.get_height_for_width(&d->base, ViewArg(), 100), 0);

  component.OnGetChromeToolbarType = [](TObject*, int& aType) { aType = CEF_CTT_NORMAL; };
  component.OnPopupBrowserViewCreated = [](TObject*, const Ref<ICefBrowserView>&, const Ref<ICefBrowserView>& aPopup,
                                           bool aDevTools, bool& aResult) { aResult = aPopup && aDevTools; };
  component.OnGetHeightForWidth = [](TObject*, const Ref<ICefView>&, int aWidth, int& aResult) {
    aResult = aWidth / 2;
  };
  TCefRect seen{};
  int focus = 0, blur = 0;
  component.OnLayoutChanged = [&](TObject* aSender, const Ref<ICefView>& aView, TCefRect aBounds) {
    EXPECT_EQ(aSender, &component);
    EXPECT_TRUE(aView);
    seen = aBounds;
    aBounds.width = 999;  // a copy: the engine's rectangle stays as it was
  };
  component.OnFocus = [&](TObject*, const Ref<ICefView>&) { ++focus; };
  component.OnBlur = [&](TObject*, const Ref<ICefView>&) { ++blur; };
  EXPECT_EQ(d->get_chrome_toolbar_type(d), CEF_CTT_NORMAL);
  EXPECT_EQ(d->on_popup_browser_view_created(d, BrowserViewArg(), BrowserViewArg(), 1), 1);
  EXPECT_EQ(d->base.get_height_for_width(&d->base, ViewArg(), 100), 50);
  const cef_rect_t engineRect{1, 2, 30, 40};
  d->base.on_layout_changed(&d->base, ViewArg(), &engineRect);
  EXPECT_EQ(seen.width, 30);
  EXPECT_EQ(engineRect.width, 30);
  d->base.on_focus(&d->base, ViewArg());
  d->base.on_blur(&d->base, ViewArg());
  EXPECT_EQ(focus, 1);
  EXPECT_EQ(blur, 1);
}

TEST_F(BrowserViewComponentTest, AHandlerThatRaisesIsReportedAndTheEngineGetsTheNeutralAnswer) {
  TCEFBrowserViewComponent component(nullptr);
  ASSERT_TRUE(Create(component, "about:blank"));
  cef_browser_view_delegate_t* d = standIn_.delegate;
  component.OnGetChromeToolbarType = [](TObject*, int& aType) {
    aType = CEF_CTT_LOCATION;
    throw Exception("handler failed");
  };
  component.OnPopupBrowserViewCreated = [](TObject*, const Ref<ICefBrowserView>&, const Ref<ICefBrowserView>&, bool,
                                           bool&) { throw std::runtime_error("not an Exception"); };
  component.OnBrowserCreated = [](TObject*, const Ref<ICefBrowserView>&, const Ref<ICefBrowser>&) {
    throw Exception("created failed");
  };
  // The Exception is swallowed after the report: the value the handler left stands.
  EXPECT_EQ(d->get_chrome_toolbar_type(d), CEF_CTT_LOCATION);
  // Any other exception stops at the engine boundary with the neutral answer.
  EXPECT_EQ(d->on_popup_browser_view_created(d, BrowserViewArg(), BrowserViewArg(), 0), 0);
  d->on_browser_created(d, BrowserViewArg(), nullptr);
}

TEST_F(BrowserViewComponentTest, ADelegateTheEngineStillHoldsReachesNothingOnceTheComponentHasGone) {
  auto* component = new TCEFBrowserViewComponent(nullptr);
  int created = 0;
  component->OnBrowserCreated = [&](TObject*, const Ref<ICefBrowserView>&, const Ref<ICefBrowser>&) { ++created; };
  component->OnGetChromeToolbarType = [](TObject*, int& aType) { aType = CEF_CTT_NORMAL; };
  ASSERT_TRUE(Create(*component, "about:blank"));
  cef_browser_view_delegate_t* d = standIn_.delegate;
  d->on_browser_created(d, BrowserViewArg(), nullptr);
  EXPECT_EQ(created, 1);
  delete component;
  // The engine's reference is its own: the delegate lives on, cut off.
  EXPECT_EQ(test::HeaderOf(d)->has_at_least_one_ref(test::HeaderOf(d)), 1);
  d->on_browser_created(d, BrowserViewArg(), nullptr);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(d->get_chrome_toolbar_type(d), CEF_CTT_NONE);
  standIn_.Close();  // the last reference: the delegate goes now
}

// DestroyView lets the delegate go from the program's side only: the engine
// and any other holder keep their references, the delegate reports nothing
// more, and it is freed when the last holder lets go (a leak or an early
// free shows under the sanitizers).
TEST_F(BrowserViewComponentTest, DestroyViewLeavesTheDelegateToItsOtherHoldersCutOffFromTheComponent) {
  TCEFBrowserViewComponent component(nullptr);
  int created = 0;
  component.OnBrowserCreated = [&](TObject*, const Ref<ICefBrowserView>&, const Ref<ICefBrowser>&) { ++created; };
  ASSERT_TRUE(Create(component, "about:blank"));
  cef_browser_view_delegate_t* d = standIn_.delegate;
  cef_base_ref_counted_t* header = test::HeaderOf(d);
  Ref<TCefBaseRefCountedOwn> other(CefGetObject(d));  // another holder on the program's side
  d->on_browser_created(d, BrowserViewArg(), nullptr);
  ASSERT_EQ(created, 1);

  component.DestroyView();
  EXPECT_FALSE(component.Initialized());
  EXPECT_EQ(other->RefCount(), 2) << "the engine's and the other holder's references";
  d->on_browser_created(d, BrowserViewArg(), nullptr);
  EXPECT_EQ(created, 1) << "a delegate let go of still reached the component";

  standIn_.Close();  // the engine lets go
  EXPECT_EQ(header->has_one_ref(header), 1);
  other = nullptr;  // the last holder: the delegate goes now
}

// ---- Wrappers of engine-owned structures made by the test.

TEST(ViewWrapperTest, UnWrapOfNullGivesNullAndCreatorsWithoutDelegateCallNothing) {
  EXPECT_FALSE(TCefViewRef::UnWrap(nullptr));
  EXPECT_FALSE(TCefWindowRef::UnWrap(nullptr));
  EXPECT_FALSE(TCefDisplayRef::UnWrap(nullptr));
  EXPECT_FALSE(TCefWindowRef::CreateTopLevel(nullptr));
  EXPECT_FALSE(TCefPanelRef::CreatePanel(nullptr));
  EXPECT_FALSE(TCefLabelButtonRef::CreateLabelButton(nullptr, "x"));
  EXPECT_FALSE(TCefMenuButtonRef::CreateMenuButton(nullptr, "x"));
  EXPECT_FALSE(TCefTextfieldRef::CreateTextField(nullptr));
  EXPECT_FALSE(TCefScrollViewRef::CreateScrollView(nullptr));
  EXPECT_FALSE(TCefBrowserViewRef::GetForBrowser(nullptr));
}

TEST(ViewWrapperTest, ParentViewOfABrowserViewIsAPlainViewThatAsksTheEngineForItsPanel) {
  static TestViewObject<cef_panel_t> parent;
  static TestViewObject<cef_browser_view_t> child;
  parent.s.base.as_panel = [](cef_view_t*) { return parent.HandOver(); };
  child.s.base.get_parent_view = [](cef_view_t*) { return &parent.HandOver()->base; };
  child.s.base.as_panel = [](cef_view_t*) -> cef_panel_t* { return nullptr; };
  {
    const Ref<ICefBrowserView> view = TCefBrowserViewRef::UnWrap(child.HandOver());
    const Ref<ICefView> up = view->GetParentView();
    ASSERT_TRUE(up);
    EXPECT_FALSE(Supports<ICefPanel>(up)) << "a plain view wrapper";
    EXPECT_TRUE(up->AsPanel());
    EXPECT_FALSE(view->AsPanel());
  }
  EXPECT_EQ(parent.refs, 1);
  EXPECT_EQ(child.refs, 1);
}

TEST(ViewWrapperTest, ArgumentsGoConvertedAndObjectsWithOneAddedReference) {
  static TestViewObject<cef_window_t> window;
  static TestViewObject<cef_view_t> other;
  static int lastFlags[3];
  static cef_view_t* lastView = nullptr;
  window.s.set_accelerator = [](cef_window_t*, int, int, int shift, int ctrl, int alt) {
    lastFlags[0] = shift;
    lastFlags[1] = ctrl;
    lastFlags[2] = alt;
  };
  window.s.base.base.convert_point_to_view = [](cef_view_t*, cef_view_t* v, cef_point_t* p) {
    lastView = v;
    v->base.release(&v->base);  // the engine takes over the reference
    p->x += 5;
    return 1;
  };
  {
    const Ref<ICefWindow> w = TCefWindowRef::UnWrap(window.HandOver());
    w->SetAccelerator(1, 65, true, false, true);
    EXPECT_EQ(lastFlags[0], 1);
    EXPECT_EQ(lastFlags[1], 0);
    EXPECT_EQ(lastFlags[2], 1);
    const Ref<ICefView> o = TCefViewRef::UnWrap(other.HandOver());
    TCefPoint point{1, 1};
    EXPECT_TRUE(w->ConvertPointToView(o, point));
    EXPECT_EQ(point.x, 6);
    EXPECT_EQ(lastView, other.get());
  }
  EXPECT_EQ(window.refs, 1);
  EXPECT_EQ(other.refs, 1);
}

}  // namespace
}  // namespace tmx
