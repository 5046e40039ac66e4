// The view component: a non-visual component standing for one engine view.
// It shows the view's state as properties, forwards its operations to the
// view, and turns the delegate's notifications into events. A subclass
// creates and keeps the view; without one every reader answers its default
// and every setter does nothing.
//
// The engine-facing objects (delegates, creation tasks) reach the component
// only through links it cuts when it goes, so none calls it afterwards.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "browser/views/CefViewDelegate.h"
#include "browser/views/CefViewInterfaces.h"
#include "platform/classes/Component.h"

namespace tmx {

using TOnGetPreferredSizeEvent = std::function<void(TObject*, const Ref<ICefView>&, TCefSize&)>;
using TOnGetMinimumSizeEvent = TOnGetPreferredSizeEvent;
using TOnGetMaximumSizeEvent = TOnGetPreferredSizeEvent;
using TOnGetHeightForWidthEvent = std::function<void(TObject*, const Ref<ICefView>&, int, int&)>;
using TOnParentViewChangedEvent = std::function<void(TObject*, const Ref<ICefView>&, bool, const Ref<ICefView>&)>;
using TOnChildViewChangedEvent = TOnParentViewChangedEvent;
using TOnWindowChangedEvent = std::function<void(TObject*, const Ref<ICefView>&, bool)>;
using TOnLayoutChangedEvent = std::function<void(TObject*, const Ref<ICefView>&, TCefRect)>;
using TOnFocusEvent = std::function<void(TObject*, const Ref<ICefView>&)>;
using TOnBlurEvent = TOnFocusEvent;

class TCEFViewComponent : public TComponent, public virtual ICefViewDelegateEvents {
 public:
  explicit TCEFViewComponent(TComponent* AOwner);
  ~TCEFViewComponent() override;

  // Creates the custom view on the engine's UI thread: at once when called
  // there, otherwise through a posted task that reaches nothing once the
  // component has gone.
  void CreateView();
  virtual void DestroyView() {}
  virtual void Initialize();

  bool Initialized() { return GetInitialized(); }
  Ref<ICefView> AsView() { return GetAsView(); }
  Ref<ICefBrowserView> AsBrowserView() { return GetAsBrowserView(); }
  Ref<ICefButton> AsButton() { return GetAsButton(); }
  Ref<ICefPanel> AsPanel() { return GetAsPanel(); }
  Ref<ICefScrollView> AsScrollView() { return GetAsScrollView(); }
  Ref<ICefTextfield> AsTextfield() { return GetAsTextfield(); }

  std::string TypeString();
  std::string ToStringEx(bool include_children);
  bool Valid();
  bool Attached();
  bool IsSame(const Ref<ICefView>& that);
  Ref<ICefViewDelegate> Delegate();
  Ref<ICefWindow> Window();
  Ref<ICefView> ParentView();
  Ref<ICefView> GetViewForID(int id_);
  int ID();
  void SetID(int aValue);
  int GroupID();
  void SetGroupID(int aValue);
  TCefRect Bounds();
  void SetBounds(const TCefRect& aValue);
  TCefRect BoundsInScreen();
  TCefSize Size();
  void SetSize(const TCefSize& aValue);
  TCefPoint Position();
  void SetPosition(const TCefPoint& aValue);
  TCefSize PreferredSize();
  TCefSize MinimumSize();
  TCefSize MaximumSize();
  void SizeToPreferredSize();
  void InvalidateLayout();
  void RequestFocus();
  int GetHeightForWidth(int width);
  bool Visible();
  void SetVisible(bool aValue);
  bool Enabled();
  void SetEnabled(bool aValue);
  bool Focusable();
  void SetFocusable(bool aValue);
  bool Drawn();
  bool AccessibilityFocusable();
  TCefColor BackgroundColor();
  void SetBackgroundColor(TCefColor aValue);
  bool ConvertPointToScreen(TCefPoint& point);
  bool ConvertPointFromScreen(TCefPoint& point);
  bool ConvertPointToWindow(TCefPoint& point);
  bool ConvertPointFromWindow(TCefPoint& point);
  bool ConvertPointToView(const Ref<ICefView>& view, TCefPoint& point);
  bool ConvertPointFromView(const Ref<ICefView>& view, TCefPoint& point);

  // Events, raised only when assigned.
  TOnGetPreferredSizeEvent OnGetPreferredSize;
  TOnGetMinimumSizeEvent OnGetMinimumSize;
  TOnGetMaximumSizeEvent OnGetMaximumSize;
  TOnGetHeightForWidthEvent OnGetHeightForWidth;
  TOnParentViewChangedEvent OnParentViewChanged;
  TOnChildViewChangedEvent OnChildViewChanged;
  TOnWindowChangedEvent OnWindowChanged;
  TOnLayoutChangedEvent OnLayoutChanged;
  TOnFocusEvent OnFocus;
  TOnBlurEvent OnBlur;

  // ICefViewDelegateEvents
  void doOnGetPreferredSize(const Ref<ICefView>& view, TCefSize& aResult) override;
  void doOnGetMinimumSize(const Ref<ICefView>& view, TCefSize& aResult) override;
  void doOnGetMaximumSize(const Ref<ICefView>& view, TCefSize& aResult) override;
  void doOnGetHeightForWidth(const Ref<ICefView>& view, int width, int& aResult) override;
  void doOnParentViewChanged(const Ref<ICefView>& view, bool added, const Ref<ICefView>& parent) override;
  void doOnChildViewChanged(const Ref<ICefView>& view, bool added, const Ref<ICefView>& child) override;
  void doOnWindowChanged(const Ref<ICefView>& view, bool added) override;
  void doOnLayoutChanged(const Ref<ICefView>& view, const TCefRect& new_bounds) override;
  void doOnFocus(const Ref<ICefView>& view) override;
  void doOnBlur(const Ref<ICefView>& view) override;
  void doCreateCustomView() override {}

 protected:
  // Cuts the creation tasks still pending off the component. Each destructor calls it first, so
  // that no task reaches a component partly destroyed.
  void DetachPendingTasks() { FTaskLink->Clear(); }

  virtual bool GetInitialized() { return false; }
  virtual Ref<ICefView> GetAsView() { return nullptr; }
  virtual Ref<ICefBrowserView> GetAsBrowserView();
  virtual Ref<ICefButton> GetAsButton();
  virtual Ref<ICefPanel> GetAsPanel();
  virtual Ref<ICefScrollView> GetAsScrollView();
  virtual Ref<ICefTextfield> GetAsTextfield();

 private:
  // The view when the component holds one, else null.
  Ref<ICefView> ViewIfAny();

  // Shared with the creation tasks still pending; cut when the component goes.
  std::shared_ptr<TViewEventsLink<ICefViewDelegateEvents>> FTaskLink;
};

}  // namespace tmx
