// Wrappers of what the engine hands over with a context menu: the menu model
// (items addressed by command id or, in the ...At forms, by index), the
// parameters of the click, and the continuations of a menu the program runs.
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"
#include "browser/bindings/CefHandlerInterfaces.h"

namespace tmx {

// Menu model wrapper without fields of its own: the items live in the engine's structure, so two
// wrappers of one menu see the same items and there is nothing here to keep in step. Callers work
// through ICefMenuModel, while the base class supplies the reference and the data pointer.
class TCefMenuModelRef : public TCefBaseRefCountedRef, public ICefMenuModel {
 public:
  // Expects a pointer to a cef_menu_model_t, which void* cannot enforce. The explicit keyword
  // keeps a bare pointer from turning into a wrapper by itself.
  explicit TCefMenuModelRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefMenuModel> UnWrap(void* aData);
  // A new menu model of the engine with the delegate (or none); nil when the
  // library is not loaded.
  static Ref<ICefMenuModel> New(const Ref<ICefMenuModelDelegate>& aDelegate);

  bool IsSubMenu() override;
  bool Clear() override;
  std::size_t GetCount() override;
  bool AddSeparator() override;
  bool AddItem(int aCommandId, const std::string& aText) override;
  bool AddCheckItem(int aCommandId, const std::string& aText) override;
  bool AddRadioItem(int aCommandId, const std::string& aText, int aGroupId) override;
  Ref<ICefMenuModel> AddSubMenu(int aCommandId, const std::string& aText) override;
  bool InsertSeparatorAt(std::size_t aIndex) override;
  bool InsertItemAt(std::size_t aIndex, int aCommandId, const std::string& aText) override;
  bool InsertCheckItemAt(std::size_t aIndex, int aCommandId, const std::string& aText) override;
  bool InsertRadioItemAt(std::size_t aIndex, int aCommandId, const std::string& aText, int aGroupId) override;
  Ref<ICefMenuModel> InsertSubMenuAt(std::size_t aIndex, int aCommandId, const std::string& aText) override;
  bool Remove(int aCommandId) override;
  bool RemoveAt(std::size_t aIndex) override;
  int GetIndexOf(int aCommandId) override;
  int GetCommandIdAt(std::size_t aIndex) override;
  // The one setter here that changes how an item is addressed: after SetCommandIdAt(2, 101)
  // succeeds, the methods that take a command id reach that item through 101.
  bool SetCommandIdAt(std::size_t aIndex, int aCommandId) override;
  std::string GetLabel(int aCommandId) override;
  std::string GetLabelAt(std::size_t aIndex) override;
  bool SetLabel(int aCommandId, const std::string& aText) override;
  bool SetLabelAt(std::size_t aIndex, const std::string& aText) override;
  TCefMenuItemType GetType(int aCommandId) override;
  TCefMenuItemType GetTypeAt(std::size_t aIndex) override;
  int GetGroupId(int aCommandId) override;
  int GetGroupIdAt(std::size_t aIndex) override;
  bool SetGroupId(int aCommandId, int aGroupId) override;
  bool SetGroupIdAt(std::size_t aIndex, int aGroupId) override;
  Ref<ICefMenuModel> GetSubMenu(int aCommandId) override;
  Ref<ICefMenuModel> GetSubMenuAt(std::size_t aIndex) override;
  bool IsVisible(int aCommandId) override;
  // Spelled with a small first letter, like setChecked and setCheckedAt below; override compiles
  // only with exactly the name the interface uses.
  bool isVisibleAt(std::size_t aIndex) override;
  bool SetVisible(int aCommandId, bool aVisible) override;
  bool SetVisibleAt(std::size_t aIndex, bool aVisible) override;
  bool IsEnabled(int aCommandId) override;
  bool IsEnabledAt(std::size_t aIndex) override;
  bool SetEnabled(int aCommandId, bool aEnabled) override;
  bool SetEnabledAt(std::size_t aIndex, bool aEnabled) override;
  bool IsChecked(int aCommandId) override;
  bool IsCheckedAt(std::size_t aIndex) override;
  bool setChecked(int aCommandId, bool aChecked) override;
  bool setCheckedAt(std::size_t aIndex, bool aChecked) override;
  bool HasAccelerator(int aCommandId) override;
  bool HasAcceleratorAt(std::size_t aIndex) override;
  bool SetAccelerator(int aCommandId, int aKeyCode, bool aShiftPressed, bool aCtrlPressed,
                      bool aAltPressed) override;
  bool SetAcceleratorAt(std::size_t aIndex, int aKeyCode, bool aShiftPressed, bool aCtrlPressed,
                        bool aAltPressed) override;
  bool RemoveAccelerator(int aCommandId) override;
  bool RemoveAcceleratorAt(std::size_t aIndex) override;
  // The return value says whether the engine gave an accelerator; the three modifiers are written
  // even when it is false.
  bool GetAccelerator(int aCommandId, int& aKeyCode, bool& aShiftPressed, bool& aCtrlPressed,
                      bool& aAltPressed) override;
  bool GetAcceleratorAt(std::size_t aIndex, int& aKeyCode, bool& aShiftPressed, bool& aCtrlPressed,
                        bool& aAltPressed) override;
  bool SetColor(int aCommandId, TCefMenuColorType aColorType, TCefColor aColor) override;
  // Takes int rather than std::size_t, and override ties that choice to the interface, so the type
  // can only change in both places together.
  bool SetColorAt(int aIndex, TCefMenuColorType aColorType, TCefColor aColor) override;
  bool GetColor(int aCommandId, TCefMenuColorType aColorType, TCefColor& aColor) override;
  bool GetColorAt(int aIndex, TCefMenuColorType aColorType, TCefColor& aColor) override;
  bool SetFontList(int aCommandId, const std::string& aFontList) override;
  bool SetFontListAt(int aIndex, const std::string& aFontList) override;

 protected:
  // Protected so that outside code cannot delete the wrapper or put it on the stack; its life ends
  // through the reference count.
  ~TCefMenuModelRef() override = default;

 private:
  // Gives the base's untyped pointer the one type this class works with. The pointer must not be
  // kept past the wrapper's life, since the wrapper holds the engine reference.
  cef_menu_model_t* M() const { return DataAs<cef_menu_model_t>(); }
};

// Read-only view of one context click: the getters ask the engine at the time of the call, and
// nothing is stored here. Texts come back as std::string values, so they stay valid after the
// wrapper is gone.
class TCefContextMenuParamsRef : public TCefBaseRefCountedRef, public ICefContextMenuParams {
 public:
  explicit TCefContextMenuParamsRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefContextMenuParams> UnWrap(void* aData);

  int GetXCoord() override;
  int GetYCoord() override;
  TCefContextMenuTypeFlags GetTypeFlags() override;
  std::string GetLinkUrl() override;
  std::string GetUnfilteredLinkUrl() override;
  std::string GetSourceUrl() override;
  bool HasImageContents() override;
  std::string GetTitleText() override;
  std::string GetPageUrl() override;
  std::string GetFrameUrl() override;
  std::string GetFrameCharset() override;
  TCefContextMenuMediaType GetMediaType() override;
  TCefContextMenuMediaStateFlags GetMediaStateFlags() override;
  std::string GetSelectionText() override;
  std::string GetMisspelledWord() override;
  // Appends the engine's suggestions to the caller's list; false without a list.
  bool GetDictionarySuggestions(TStringList* aSuggestions) override;
  bool IsEditable() override;
  bool IsSpellCheckEnabled() override;
  TCefContextMenuEditStateFlags GetEditStateFlags() override;
  bool IsCustomMenu() override;

 protected:
  ~TCefContextMenuParamsRef() override = default;

 private:
  cef_context_menu_params_t* P() const { return DataAs<cef_context_menu_params_t>(); }
};

// The two menu continuations share their form: continue with a command, or cancel.
template <class S, class I>
class TCefMenuCallbackRef : public TCefBaseRefCountedRef, public I {
 public:
  explicit TCefMenuCallbackRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<I> UnWrap(void* aData) { return CefUnWrapAs<TCefMenuCallbackRef, I>(aData); }
  void Cont(int aCommandId, std::uint32_t aEventFlags) override {
    // The interface carries the flags as plain 32 bits, while the C function wants its
    // enumeration, to which C++ does not convert implicitly. The cast keeps combined bits: 2 | 4
    // arrives as 6.
    DataAs<S>()->cont(DataAs<S>(), aCommandId, static_cast<cef_event_flags_t>(aEventFlags));
  }
  // The other way to answer besides Cont. A menu the program runs itself waits for one of the two,
  // so a path that ends without a choice has to call this.
  void Cancel() override { DataAs<S>()->cancel(DataAs<S>()); }

 protected:
  ~TCefMenuCallbackRef() override = default;
};

using TCefRunContextMenuCallbackRef =
    TCefMenuCallbackRef<cef_run_context_menu_callback_t, ICefRunContextMenuCallback>;
using TCefRunQuickMenuCallbackRef =
    TCefMenuCallbackRef<cef_run_quick_menu_callback_t, ICefRunQuickMenuCallback>;

}  // namespace tmx
