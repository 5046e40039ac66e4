/*
 * Stands between host code and one engine view: calls go down to the view, notifications come up
 * as events. Readers and setters fetch the view afresh through ViewIfAny, which relies on the
 * subclass's GetInitialized and GetAsView, so no view is stored here. On the way up a delegate
 * calls the doOn methods, which raise the event if a handler is assigned. CreateView runs the
 * subclass's doCreateCustomView on the UI thread, directly or by a posted task that shares a link
 * with the component, and that link is cleared on destruction.
 */
#include "browser/views/CEFViewComponent.h"

#include "browser/bindings/CefTask.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefErrorReporting.h"

namespace tmx {

namespace {

// Creates a component's custom view on the engine's UI thread, once, if the
// component is still there. An Exception is reported as
// "ICefViewDelegateEvents.Execute"; what leaves Execute is stopped at the
// engine boundary by the task's callback.
class TCefCreateComponentViewTask : public TCefTaskOwn {
 public:
  // The task shares the link and not the component, because it may wait in the queue longer than
  // the component lives.
  explicit TCefCreateComponentViewTask(std::shared_ptr<TViewEventsLink<ICefViewDelegateEvents>> aLink)
      : FLink(std::move(aLink)) {}

  void Execute() override {
    // Moving the link out first makes the task one-shot: a second Execute finds null and returns,
    // and the task's hold on the link ends with this call.
    const auto link = std::exchange(FLink, nullptr);
    if (!link) return;
    link->Report([](ICefViewDelegateEvents& aEvents) {
      CefGuarded("ICefViewDelegateEvents.Execute", [&] { aEvents.doCreateCustomView(); });
    });
  }

 private:
  std::shared_ptr<TViewEventsLink<ICefViewDelegateEvents>> FLink;
};

// All-zero answers for a missing view. A caller cannot tell them from a real empty rectangle or
// the origin; Initialized() makes the difference visible.
const TCefRect kNoRect{};
const TCefSize kNoSize{};
const TCefPoint kNoPoint{};

}  // namespace

TCEFViewComponent::TCEFViewComponent(TComponent* AOwner)
    : TComponent(AOwner),
      FTaskLink(std::make_shared<TViewEventsLink<ICefViewDelegateEvents>>(this)) {
  // Reaches this class's Initialize even while a subclass is being built, so a subclass
  // constructor has to call its own.
  Initialize();
}

TCEFViewComponent::~TCEFViewComponent() {
  DetachPendingTasks();
}

void TCEFViewComponent::Initialize() {
  // An emptied std::function tests false, so the doOn methods fall silent until handlers are
  // assigned again.
  OnGetPreferredSize = nullptr;
  OnGetMinimumSize = nullptr;
  OnGetMaximumSize = nullptr;
  OnGetHeightForWidth = nullptr;
  OnParentViewChanged = nullptr;
  OnChildViewChanged = nullptr;
  OnWindowChanged = nullptr;
  OnLayoutChanged = nullptr;
  OnFocus = nullptr;
  OnBlur = nullptr;
}

void TCEFViewComponent::CreateView() {
  // On the UI thread the subclass's creation code has finished when CreateView returns, and an
  // exception goes straight to the caller. The posted path returns before anything is made and
  // reports an Exception under the task's name instead.
  if (CefCurrentlyOn(TID_UI)) {
    doCreateCustomView();
    return;
  }
  CefPostTask(TID_UI, MakeRef<TCefCreateComponentViewTask>(FTaskLink));
}

// The one gate to the view for the readers and setters below. GetInitialized is asked first, so a
// subclass's GetAsView runs only once it says that it has a view.
Ref<ICefView> TCEFViewComponent::ViewIfAny() {
  return GetInitialized() ? GetAsView() : nullptr;
}

// Asks the view itself, and CEF answers null for a view of another kind. A subclass that holds the
// exact type can override this, as the browser view component does.
Ref<ICefBrowserView> TCEFViewComponent::GetAsBrowserView() {
  const Ref<ICefView> view = ViewIfAny();
  return view ? view->AsBrowserView() : nullptr;
}
Ref<ICefButton> TCEFViewComponent::GetAsButton() {
  const Ref<ICefView> view = ViewIfAny();
  return view ? view->AsButton() : nullptr;
}
Ref<ICefPanel> TCEFViewComponent::GetAsPanel() {
  const Ref<ICefView> view = ViewIfAny();
  return view ? view->AsPanel() : nullptr;
}
Ref<ICefScrollView> TCEFViewComponent::GetAsScrollView() {
  const Ref<ICefView> view = ViewIfAny();
  return view ? view->AsScrollView() : nullptr;
}
Ref<ICefTextfield> TCEFViewComponent::GetAsTextfield() {
  const Ref<ICefView> view = ViewIfAny();
  return view ? view->AsTextfield() : nullptr;
}

// Each reader: the view's answer, or its default without a view.
#define TMX_VIEW_READ(expr, fallback)            \
  const Ref<ICefView> view = ViewIfAny();        \
  return view ? (expr) : (fallback)
// The expression is evaluated only with a view in hand, and the local reference lasts for the
// whole call. Both macros declare the name view, which the argument has to use. The reader macro
// is two statements, so it cannot stand as the branch of an if.
#define TMX_VIEW_DO(expr)                        \
  if (const Ref<ICefView> view = ViewIfAny()) expr

std::string TCEFViewComponent::TypeString() {
  TMX_VIEW_READ(view->GetTypeString(), std::string());
}
std::string TCEFViewComponent::ToStringEx(bool include_children) {
  TMX_VIEW_READ(view->ToStringEx(include_children), std::string());
}
bool TCEFViewComponent::Valid() {
  TMX_VIEW_READ(view->IsValid(), false);
}
bool TCEFViewComponent::Attached() {
  TMX_VIEW_READ(view->IsAttached(), false);
}
bool TCEFViewComponent::IsSame(const Ref<ICefView>& that) {
  TMX_VIEW_READ(view->IsSame(that), false);
}
Ref<ICefViewDelegate> TCEFViewComponent::Delegate() {
  TMX_VIEW_READ(view->GetDelegate(), nullptr);
}
Ref<ICefWindow> TCEFViewComponent::Window() {
  TMX_VIEW_READ(view->GetWindow(), nullptr);
}
Ref<ICefView> TCEFViewComponent::ParentView() {
  TMX_VIEW_READ(view->GetParentView(), nullptr);
}
Ref<ICefView> TCEFViewComponent::GetViewForID(int id_) {
  TMX_VIEW_READ(view->GetViewForID(id_), nullptr);
}
int TCEFViewComponent::ID() {
  TMX_VIEW_READ(view->GetID(), 0);
}
void TCEFViewComponent::SetID(int aValue) {
  TMX_VIEW_DO(view->SetID(aValue));
}
int TCEFViewComponent::GroupID() {
  // CEF itself answers -1 for a view in no group, so a missing view reads like an ungrouped one.
  TMX_VIEW_READ(view->GetGroupID(), -1);
}
void TCEFViewComponent::SetGroupID(int aValue) {
  TMX_VIEW_DO(view->SetGroupID(aValue));
}
TCefRect TCEFViewComponent::Bounds() {
  TMX_VIEW_READ(view->GetBounds(), kNoRect);
}
void TCEFViewComponent::SetBounds(const TCefRect& aValue) {
  TMX_VIEW_DO(view->SetBounds(aValue));
}
TCefRect TCEFViewComponent::BoundsInScreen() {
  TMX_VIEW_READ(view->GetBoundsInScreen(), kNoRect);
}
TCefSize TCEFViewComponent::Size() {
  TMX_VIEW_READ(view->GetSize(), kNoSize);
}
void TCEFViewComponent::SetSize(const TCefSize& aValue) {
  TMX_VIEW_DO(view->SetSize(aValue));
}
TCefPoint TCEFViewComponent::Position() {
  TMX_VIEW_READ(view->GetPosition(), kNoPoint);
}
void TCEFViewComponent::SetPosition(const TCefPoint& aValue) {
  TMX_VIEW_DO(view->SetPosition(aValue));
}
TCefSize TCEFViewComponent::PreferredSize() {
  TMX_VIEW_READ(view->GetPreferredSize(), kNoSize);
}
TCefSize TCEFViewComponent::MinimumSize() {
  TMX_VIEW_READ(view->GetMinimumSize(), kNoSize);
}
TCefSize TCEFViewComponent::MaximumSize() {
  TMX_VIEW_READ(view->GetMaximumSize(), kNoSize);
}
void TCEFViewComponent::SizeToPreferredSize() {
  TMX_VIEW_DO(view->SizeToPreferredSize());
}
void TCEFViewComponent::InvalidateLayout() {
  TMX_VIEW_DO(view->InvalidateLayout());
}
void TCEFViewComponent::RequestFocus() {
  TMX_VIEW_DO(view->RequestFocus());
}
int TCEFViewComponent::GetHeightForWidth(int width) {
  TMX_VIEW_READ(view->GetHeightForWidth(width), 0);
}
bool TCEFViewComponent::Visible() {
  TMX_VIEW_READ(view->IsVisible(), false);
}
void TCEFViewComponent::SetVisible(bool aValue) {
  TMX_VIEW_DO(view->SetVisible(aValue));
}
bool TCEFViewComponent::Enabled() {
  TMX_VIEW_READ(view->IsEnabled(), false);
}
void TCEFViewComponent::SetEnabled(bool aValue) {
  TMX_VIEW_DO(view->SetEnabled(aValue));
}
bool TCEFViewComponent::Focusable() {
  TMX_VIEW_READ(view->IsFocusable(), false);
}
void TCEFViewComponent::SetFocusable(bool aValue) {
  TMX_VIEW_DO(view->SetFocusable(aValue));
}
bool TCEFViewComponent::Drawn() {
  TMX_VIEW_READ(view->IsDrawn(), false);
}
bool TCEFViewComponent::AccessibilityFocusable() {
  TMX_VIEW_READ(view->IsAccessibilityFocusable(), false);
}
TCefColor TCEFViewComponent::BackgroundColor() {
  // Zero has an empty alpha byte, so in CEF's ARGB colours a missing view reads as fully
  // transparent.
  TMX_VIEW_READ(view->GetBackgroundColor(), 0u);
}
void TCEFViewComponent::SetBackgroundColor(TCefColor aValue) {
  TMX_VIEW_DO(view->SetBackgroundColor(aValue));
}
bool TCEFViewComponent::ConvertPointToScreen(TCefPoint& point) {
  // The point is both input and output: the view rewrites it in place. Without a view the answer
  // is false and the coordinates stay as passed, so callers need the result before they use them.
  // The other five conversions follow the same pattern.
  TMX_VIEW_READ(view->ConvertPointToScreen(point), false);
}
bool TCEFViewComponent::ConvertPointFromScreen(TCefPoint& point) {
  TMX_VIEW_READ(view->ConvertPointFromScreen(point), false);
}
bool TCEFViewComponent::ConvertPointToWindow(TCefPoint& point) {
  TMX_VIEW_READ(view->ConvertPointToWindow(point), false);
}
bool TCEFViewComponent::ConvertPointFromWindow(TCefPoint& point) {
  TMX_VIEW_READ(view->ConvertPointFromWindow(point), false);
}
bool TCEFViewComponent::ConvertPointToView(const Ref<ICefView>& aView, TCefPoint& point) {
  TMX_VIEW_READ(view->ConvertPointToView(aView, point), false);
}
bool TCEFViewComponent::ConvertPointFromView(const Ref<ICefView>& aView, TCefPoint& point) {
  TMX_VIEW_READ(view->ConvertPointFromView(aView, point), false);
}

#undef TMX_VIEW_READ
#undef TMX_VIEW_DO

// aResult arrives with the caller's default and goes to the handler by reference; without a
// handler it returns unchanged. The other size methods and the height method work the same way.
void TCEFViewComponent::doOnGetPreferredSize(const Ref<ICefView>& view, TCefSize& aResult) {
  if (OnGetPreferredSize) OnGetPreferredSize(this, view, aResult);
}
void TCEFViewComponent::doOnGetMinimumSize(const Ref<ICefView>& view, TCefSize& aResult) {
  if (OnGetMinimumSize) OnGetMinimumSize(this, view, aResult);
}
void TCEFViewComponent::doOnGetMaximumSize(const Ref<ICefView>& view, TCefSize& aResult) {
  if (OnGetMaximumSize) OnGetMaximumSize(this, view, aResult);
}
void TCEFViewComponent::doOnGetHeightForWidth(const Ref<ICefView>& view, int width, int& aResult) {
  if (OnGetHeightForWidth) OnGetHeightForWidth(this, view, width, aResult);
}
void TCEFViewComponent::doOnParentViewChanged(const Ref<ICefView>& view, bool added, const Ref<ICefView>& parent) {
  if (OnParentViewChanged) OnParentViewChanged(this, view, added, parent);
}
void TCEFViewComponent::doOnChildViewChanged(const Ref<ICefView>& view, bool added, const Ref<ICefView>& child) {
  if (OnChildViewChanged) OnChildViewChanged(this, view, added, child);
}
void TCEFViewComponent::doOnWindowChanged(const Ref<ICefView>& view, bool added) {
  if (OnWindowChanged) OnWindowChanged(this, view, added);
}
void TCEFViewComponent::doOnLayoutChanged(const Ref<ICefView>& view, const TCefRect& new_bounds) {
  // The handler gets a copy: what it does to it never reaches the engine.
  if (OnLayoutChanged) OnLayoutChanged(this, view, new_bounds);
}
void TCEFViewComponent::doOnFocus(const Ref<ICefView>& view) {
  if (OnFocus) OnFocus(this, view);
}
void TCEFViewComponent::doOnBlur(const Ref<ICefView>& view) {
  if (OnBlur) OnBlur(this, view);
}

}  // namespace tmx
