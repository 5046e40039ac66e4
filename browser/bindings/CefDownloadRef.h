// Wrappers of the engine objects that come with downloads, drag and drop,
// images and dialogs: the download item and its two continuations, the drag
// data, the image, and the continuations of file and JavaScript dialogs.
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"
#include "browser/bindings/CefHandlerInterfaces.h"

namespace tmx {

// Answers questions about one download and offers nothing that changes it; stopping or pausing
// goes through TCefDownloadItemCallbackRef. The engine's rule is that an item is not kept beyond
// the callback that brought it, so a caller that wants to recognise the download later should keep
// the number from GetId, not the wrapper.
class TCefDownLoadItemRef : public TCefBaseRefCountedRef, public ICefDownloadItem {
 public:
  explicit TCefDownLoadItemRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefDownloadItem> UnWrap(void* aData);
  bool IsValid() override;
  bool IsInProgress() override;
  bool IsComplete() override;
  bool IsCanceled() override;
  std::int64_t GetCurrentSpeed() override;
  // The engine itself answers -1 while the total size is unknown, so callers should not take the
  // range to be just 0 to 100.
  int GetPercentComplete() override;
  std::int64_t GetTotalBytes() override;
  std::int64_t GetReceivedBytes() override;
  TDateTime GetStartTime() override;
  TDateTime GetEndTime() override;
  std::string GetFullPath() override;
  std::uint32_t GetId() override;
  std::string GetUrl() override;
  std::string GetOriginalUrl() override;
  std::string GetSuggestedFileName() override;
  std::string GetContentDisposition() override;
  std::string GetMimeType() override;

 protected:
  // Protected, so outside code can neither delete a wrapper nor put one on the stack; its life is
  // governed by the reference count.
  ~TCefDownLoadItemRef() override = default;

 private:
  // The constructor takes a void pointer, which carries no type, so the structure named here must
  // be the one the wrapper was built from. The same holds for S() in the classes below.
  cef_download_item_t* S() const { return DataAs<cef_download_item_t>(); }
};

// Continuation of the question where a download is to be saved. The download waits for Cont, which
// may come after the engine's callback has returned if the wrapper is kept until then.
class TCefBeforeDownloadCallbackRef : public TCefBaseRefCountedRef, public ICefBeforeDownloadCallback {
 public:
  explicit TCefBeforeDownloadCallbackRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefBeforeDownloadCallback> UnWrap(void* aData);
  void Cont(const std::string& aDownloadPath, bool aShowDialog) override;

 protected:
  ~TCefBeforeDownloadCallbackRef() override = default;

 private:
  cef_before_download_callback_t* S() const { return DataAs<cef_before_download_callback_t>(); }
};

// Control over a download that is already running. Unlike the one-time answer of Cont above, Pause
// and Resume can alternate on the same object.
class TCefDownloadItemCallbackRef : public TCefBaseRefCountedRef, public ICefDownloadItemCallback {
 public:
  explicit TCefDownloadItemCallbackRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefDownloadItemCallback> UnWrap(void* aData);
  void Cancel() override;
  void Pause() override;
  void Resume() override;

 protected:
  ~TCefDownloadItemCallbackRef() override = default;

 private:
  cef_download_item_callback_t* S() const { return DataAs<cef_download_item_callback_t>(); }
};

class TCefImageRef;

// Carries a link, a fragment of text or HTML, or files; the IsLink, IsFragment and IsFile
// questions tell which getters are worth calling.
class TCefDragDataRef : public TCefBaseRefCountedRef, public ICefDragData {
 public:
  explicit TCefDragDataRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefDragData> UnWrap(void* aData);
  // An empty drag data of the engine; nil when the library is not loaded.
  static Ref<ICefDragData> New();
  Ref<ICefDragData> Clone() override;
  bool IsReadOnly() override;
  bool IsLink() override;
  bool IsFragment() override;
  bool IsFile() override;
  std::string GetLinkUrl() override;
  std::string GetLinkTitle() override;
  std::string GetLinkMetadata() override;
  std::string GetFragmentText() override;
  std::string GetFragmentHtml() override;
  std::string GetFragmentBaseUrl() override;
  std::string GetFileName() override;
  std::size_t GetFileContents(const Ref<ICefStreamWriter>& aWriter) override;
  // The names go into a list supplied by the caller, so the list has to exist before the call.
  int GetFileNames(TStrings* aNames) override;
  void SetLinkUrl(const std::string& aUrl) override;
  void SetLinkTitle(const std::string& aTitle) override;
  void SetLinkMetadata(const std::string& aData) override;
  void SetFragmentText(const std::string& aText) override;
  void SetFragmentHtml(const std::string& aHtml) override;
  void SetFragmentBaseUrl(const std::string& aBaseUrl) override;
  void ResetFileContents() override;
  void AddFile(const std::string& aPath, const std::string& aDisplayName) override;
  void ClearFilenames() override;
  Ref<ICefImage> GetImage() override;
  TCefPoint GetImageHotspot() override;
  bool HasImage() override;

 protected:
  ~TCefDragDataRef() override = default;

 private:
  cef_drag_data_t* S() const { return DataAs<cef_drag_data_t>(); }
};

// Holds one picture as several representations, each for its own scale factor, which is why most
// methods take a scale.
class TCefImageRef : public TCefBaseRefCountedRef, public ICefImage {
 public:
  explicit TCefImageRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefImage> UnWrap(void* aData);
  // An empty image of the engine; nil when the library is not loaded.
  static Ref<ICefImage> New();
  bool IsEmpty() override;
  bool IsSame(const Ref<ICefImage>& aThat) override;
  // The engine reads four bytes for each pixel, so aPixelDataSize has to be at least width *
  // height * 4: a 16 by 16 bitmap needs 1024 bytes.
  bool AddBitmap(float aScaleFactor, int aPixelWidth, int aPixelHeight, TCefColorType aColorType,
                 TCefAlphaType aAlphaType, const void* aPixelData, std::size_t aPixelDataSize) override;
  bool AddPng(float aScaleFactor, const void* aPngData, std::size_t aPngDataSize) override;
  bool AddJpeg(float aScaleFactor, const void* aJpegData, std::size_t aJpegDataSize) override;
  std::size_t GetWidth() override;
  std::size_t GetHeight() override;
  bool HasRepresentation(float aScaleFactor) override;
  bool RemoveRepresentation(float aScaleFactor) override;
  // The representation found may have another scale than the one asked for, so its real scale
  // comes back separately from the pixel size.
  bool GetRepresentationInfo(float aScaleFactor, float& aActualScaleFactor, int& aPixelWidth,
                             int& aPixelHeight) override;
  // The binary value holds bare pixels without dimensions; the two reference parameters are needed
  // to interpret it.
  Ref<ICefBinaryValue> GetAsBitmap(float aScaleFactor, TCefColorType aColorType, TCefAlphaType aAlphaType,
                                   int& aPixelWidth, int& aPixelHeight) override;
  Ref<ICefBinaryValue> GetAsPng(float aScaleFactor, bool aWithTransparency, int& aPixelWidth,
                                int& aPixelHeight) override;
  // JPEG has no alpha channel, hence a quality here in place of the transparency flag of GetAsPng.
  Ref<ICefBinaryValue> GetAsJpeg(float aScaleFactor, int aQuality, int& aPixelWidth,
                                 int& aPixelHeight) override;

 protected:
  ~TCefImageRef() override = default;

 private:
  cef_image_t* S() const { return DataAs<cef_image_t>(); }
};

// Continuation of a file dialog shown by the application: the request stays open until Cont brings
// the chosen paths or Cancel gives up, so each path out of the dialog must reach one of them.
class TCefFileDialogCallbackRef : public TCefBaseRefCountedRef, public ICefFileDialogCallback {
 public:
  explicit TCefFileDialogCallbackRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefFileDialogCallback> UnWrap(void* aData);
  void Cont(TStrings* aFilePaths) override;
  void Cancel() override;

 protected:
  ~TCefFileDialogCallbackRef() override = default;

 private:
  cef_file_dialog_callback_t* S() const { return DataAs<cef_file_dialog_callback_t>(); }
};

// Continuation of a JavaScript dialog. There is no separate Cancel: a dismissed dialog is also
// answered through Cont, with aSuccess false.
class TCefJsDialogCallbackRef : public TCefBaseRefCountedRef, public ICefJsDialogCallback {
 public:
  explicit TCefJsDialogCallbackRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefJsDialogCallback> UnWrap(void* aData);
  // aUserInput matters for a prompt; alert and confirm have no text to return.
  void Cont(bool aSuccess, const std::string& aUserInput) override;

 protected:
  ~TCefJsDialogCallbackRef() override = default;

 private:
  cef_jsdialog_callback_t* S() const { return DataAs<cef_jsdialog_callback_t>(); }
};

}  // namespace tmx
