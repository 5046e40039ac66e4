/*
 * Wraps the engine objects that accompany downloads, drag and drop, images and dialogs, so that
 * the program can use them as reference counted C++ objects. UnWrap turns a raw engine pointer
 * into a wrapper, and the methods then forward to the function pointers of its structure,
 * converting strings, flags and object arguments on the way. Drag data and images can also be
 * created by the program itself, through New. The callback wrappers run the other way round: the
 * engine hands them out and waits until the program answers through them.
 */
#include "browser/bindings/CefDownloadRef.h"

#include "browser/bindings/CefStringList.h"
#include "browser/bindings/CefValueRef.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefLibFunctions.h"
#include "platform/classes/Classes.h"

namespace tmx {

// Makes an empty drag data object. Callers must be ready for a null result, which is what they get
// while the engine library is not loaded.
Ref<ICefDragData> TCefDragDataRef::New() {
  // The create function comes from the engine library, so it must not be called before the library
  // is there.
  if (!CefLibLoaded()) return nullptr;
  return UnWrap(cef_drag_data_create());
}

// Makes an image without any picture data; AddBitmap, AddPng or AddJpeg then fill it. It is null
// while the library is not loaded, as with drag data.
Ref<ICefImage> TCefImageRef::New() {
  if (!CefLibLoaded()) return nullptr;
  return UnWrap(cef_image_create());
}

Ref<ICefDownloadItem> TCefDownLoadItemRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefDownLoadItemRef, ICefDownloadItem>(aData);
}
// The state questions go to the engine each time and nothing is cached, so two calls in a row may
// differ while the download moves on.
bool TCefDownLoadItemRef::IsValid() {
  return S()->is_valid(S()) != 0;
}
bool TCefDownLoadItemRef::IsInProgress() {
  return S()->is_in_progress(S()) != 0;
}
bool TCefDownLoadItemRef::IsComplete() {
  return S()->is_complete(S()) != 0;
}
bool TCefDownLoadItemRef::IsCanceled() {
  return S()->is_canceled(S()) != 0;
}
std::int64_t TCefDownLoadItemRef::GetCurrentSpeed() {
  return S()->get_current_speed(S());
}
// The engine's number is not clamped: a negative value, used when the total size is unknown,
// reaches the caller as it is.
int TCefDownLoadItemRef::GetPercentComplete() {
  return S()->get_percent_complete(S());
}
std::int64_t TCefDownLoadItemRef::GetTotalBytes() {
  return S()->get_total_bytes(S());
}
std::int64_t TCefDownLoadItemRef::GetReceivedBytes() {
  return S()->get_received_bytes(S());
}
TDateTime TCefDownLoadItemRef::GetStartTime() {
  // The engine keeps times in its own base time type, which is converted here to the program's
  // TDateTime.
  return CefBaseTimeToDateTime(S()->get_start_time(S()));
}
TDateTime TCefDownLoadItemRef::GetEndTime() {
  return CefBaseTimeToDateTime(S()->get_end_time(S()));
}
std::string TCefDownLoadItemRef::GetFullPath() {
  // The returned text is a copy and stays valid after the wrapper is gone.
  return CefStringFreeAndGet(S()->get_full_path(S()));
}
std::uint32_t TCefDownLoadItemRef::GetId() {
  return S()->get_id(S());
}
std::string TCefDownLoadItemRef::GetUrl() {
  return CefStringFreeAndGet(S()->get_url(S()));
}
std::string TCefDownLoadItemRef::GetOriginalUrl() {
  return CefStringFreeAndGet(S()->get_original_url(S()));
}
std::string TCefDownLoadItemRef::GetSuggestedFileName() {
  return CefStringFreeAndGet(S()->get_suggested_file_name(S()));
}
std::string TCefDownLoadItemRef::GetContentDisposition() {
  return CefStringFreeAndGet(S()->get_content_disposition(S()));
}
std::string TCefDownLoadItemRef::GetMimeType() {
  return CefStringFreeAndGet(S()->get_mime_type(S()));
}

Ref<ICefBeforeDownloadCallback> TCefBeforeDownloadCallbackRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefBeforeDownloadCallbackRef, ICefBeforeDownloadCallback>(aData);
}
void TCefBeforeDownloadCallbackRef::Cont(const std::string& aDownloadPath, bool aShowDialog) {
  // Lets the waiting download go on to the given path. The temporary string view lives until the
  // whole call has ended, so it needs no named variable.
  S()->cont(S(), CefStringView(aDownloadPath), aShowDialog ? 1 : 0);
}

Ref<ICefDownloadItemCallback> TCefDownloadItemCallbackRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefDownloadItemCallbackRef, ICefDownloadItemCallback>(aData);
}
void TCefDownloadItemCallbackRef::Cancel() {
  // Cancel, Pause and Resume are requests without a result. Their effect shows in the download
  // item's state, not here.
  S()->cancel(S());
}
void TCefDownloadItemCallbackRef::Pause() {
  S()->pause(S());
}
void TCefDownloadItemCallbackRef::Resume() {
  S()->resume(S());
}

Ref<ICefDragData> TCefDragDataRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefDragDataRef, ICefDragData>(aData);
}
Ref<ICefDragData> TCefDragDataRef::Clone() {
  // The clone is a separate engine structure and gets a wrapper of its own.
  return UnWrap(S()->clone(S()));
}
// Worth asking before a change, because the setters below return nothing and so can't report that
// they were refused.
bool TCefDragDataRef::IsReadOnly() {
  return S()->is_read_only(S()) != 0;
}
bool TCefDragDataRef::IsLink() {
  return S()->is_link(S()) != 0;
}
bool TCefDragDataRef::IsFragment() {
  return S()->is_fragment(S()) != 0;
}
bool TCefDragDataRef::IsFile() {
  return S()->is_file(S()) != 0;
}
std::string TCefDragDataRef::GetLinkUrl() {
  return CefStringFreeAndGet(S()->get_link_url(S()));
}
std::string TCefDragDataRef::GetLinkTitle() {
  return CefStringFreeAndGet(S()->get_link_title(S()));
}
std::string TCefDragDataRef::GetLinkMetadata() {
  return CefStringFreeAndGet(S()->get_link_metadata(S()));
}
std::string TCefDragDataRef::GetFragmentText() {
  return CefStringFreeAndGet(S()->get_fragment_text(S()));
}
std::string TCefDragDataRef::GetFragmentHtml() {
  return CefStringFreeAndGet(S()->get_fragment_html(S()));
}
std::string TCefDragDataRef::GetFragmentBaseUrl() {
  return CefStringFreeAndGet(S()->get_fragment_base_url(S()));
}
std::string TCefDragDataRef::GetFileName() {
  return CefStringFreeAndGet(S()->get_file_name(S()));
}
std::size_t TCefDragDataRef::GetFileContents(const Ref<ICefStreamWriter>& aWriter) {
  // The engine writes into the given stream and the result is its byte count. The writer's engine
  // structure is passed, not the wrapper.
  return S()->get_file_contents(S(), static_cast<cef_stream_writer_t*>(CefGetData(aWriter)));
}
// Fills aNames by way of an engine string list. A result of 0 does not tell a null list, a refusal
// by the engine and an empty set of names apart.
int TCefDragDataRef::GetFileNames(TStrings* aNames) {
  if (aNames == nullptr) return 0;
  const Ref<ICefStringList> engineList = MakeRef<TCefStringListOwn>();
  // When the engine answers 0 the method leaves before the copy, so aNames keeps what it held.
  if (S()->get_file_names(S(), engineList->GetHandle()) == 0) return 0;
  engineList->CopyToStrings(aNames);
  // This counts the whole target list after the copy, not the names taken from the engine.
  return aNames->Count();
}
void TCefDragDataRef::SetLinkUrl(const std::string& aUrl) {
  S()->set_link_url(S(), CefStringView(aUrl));
}
void TCefDragDataRef::SetLinkTitle(const std::string& aTitle) {
  S()->set_link_title(S(), CefStringView(aTitle));
}
void TCefDragDataRef::SetLinkMetadata(const std::string& aData) {
  S()->set_link_metadata(S(), CefStringView(aData));
}
void TCefDragDataRef::SetFragmentText(const std::string& aText) {
  S()->set_fragment_text(S(), CefStringView(aText));
}
void TCefDragDataRef::SetFragmentHtml(const std::string& aHtml) {
  S()->set_fragment_html(S(), CefStringView(aHtml));
}
void TCefDragDataRef::SetFragmentBaseUrl(const std::string& aBaseUrl) {
  S()->set_fragment_base_url(S(), CefStringView(aBaseUrl));
}
void TCefDragDataRef::ResetFileContents() {
  S()->reset_file_contents(S());
}
void TCefDragDataRef::AddFile(const std::string& aPath, const std::string& aDisplayName) {
  // Both string views are temporaries of the same statement, so both are still alive while the
  // engine reads them.
  S()->add_file(S(), CefStringView(aPath), CefStringView(aDisplayName));
}
void TCefDragDataRef::ClearFilenames() {
  S()->clear_filenames(S());
}
Ref<ICefImage> TCefDragDataRef::GetImage() {
  // The image comes back in a wrapper of its own class, with its own reference, and can be kept
  // after the drag data is released.
  return TCefImageRef::UnWrap(S()->get_image(S()));
}
TCefPoint TCefDragDataRef::GetImageHotspot() {
  return S()->get_image_hotspot(S());
}
bool TCefDragDataRef::HasImage() {
  return S()->has_image(S()) != 0;
}

Ref<ICefImage> TCefImageRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefImageRef, ICefImage>(aData);
}
bool TCefImageRef::IsEmpty() {
  return S()->is_empty(S()) != 0;
}
bool TCefImageRef::IsSame(const Ref<ICefImage>& aThat) {
  // As with other object arguments, the engine gets the structure behind aThat and makes the
  // comparison itself.
  return S()->is_same(S(), static_cast<cef_image_t*>(CefGetData(aThat))) != 0;
}
bool TCefImageRef::AddBitmap(float aScaleFactor, int aPixelWidth, int aPixelHeight, TCefColorType aColorType,
                             TCefAlphaType aAlphaType, const void* aPixelData, std::size_t aPixelDataSize) {
  // The pointer and the size go to the engine as given, so aPixelDataSize must be the true length
  // of the buffer in bytes. False means that no picture was added.
  return S()->add_bitmap(S(), aScaleFactor, aPixelWidth, aPixelHeight, aColorType, aAlphaType, aPixelData,
                         aPixelDataSize) != 0;
}
bool TCefImageRef::AddPng(float aScaleFactor, const void* aPngData, std::size_t aPngDataSize) {
  return S()->add_png(S(), aScaleFactor, aPngData, aPngDataSize) != 0;
}
bool TCefImageRef::AddJpeg(float aScaleFactor, const void* aJpegData, std::size_t aJpegDataSize) {
  return S()->add_jpeg(S(), aScaleFactor, aJpegData, aJpegDataSize) != 0;
}
std::size_t TCefImageRef::GetWidth() {
  return S()->get_width(S());
}
std::size_t TCefImageRef::GetHeight() {
  return S()->get_height(S());
}
bool TCefImageRef::HasRepresentation(float aScaleFactor) {
  // An image can hold several pictures, one for each scale factor, and the factor selects which
  // one is asked about.
  return S()->has_representation(S(), aScaleFactor) != 0;
}
bool TCefImageRef::RemoveRepresentation(float aScaleFactor) {
  return S()->remove_representation(S(), aScaleFactor) != 0;
}
bool TCefImageRef::GetRepresentationInfo(float aScaleFactor, float& aActualScaleFactor, int& aPixelWidth,
                                         int& aPixelHeight) {
  // The engine writes straight into the caller's three variables. Nothing is preset here, so they
  // should be read only after a true result.
  return S()->get_representation_info(S(), aScaleFactor, &aActualScaleFactor, &aPixelWidth, &aPixelHeight) !=
         0;
}
Ref<ICefBinaryValue> TCefImageRef::GetAsBitmap(float aScaleFactor, TCefColorType aColorType,
                                               TCefAlphaType aAlphaType, int& aPixelWidth,
                                               int& aPixelHeight) {
  // The pixel size goes out through the references while the data itself returns as a wrapped
  // binary value. GetAsPng and GetAsJpeg work in the same way.
  return TCefBinaryValueRef::UnWrap(
      S()->get_as_bitmap(S(), aScaleFactor, aColorType, aAlphaType, &aPixelWidth, &aPixelHeight));
}
Ref<ICefBinaryValue> TCefImageRef::GetAsPng(float aScaleFactor, bool aWithTransparency, int& aPixelWidth,
                                            int& aPixelHeight) {
  return TCefBinaryValueRef::UnWrap(
      S()->get_as_png(S(), aScaleFactor, aWithTransparency ? 1 : 0, &aPixelWidth, &aPixelHeight));
}
Ref<ICefBinaryValue> TCefImageRef::GetAsJpeg(float aScaleFactor, int aQuality, int& aPixelWidth,
                                             int& aPixelHeight) {
  return TCefBinaryValueRef::UnWrap(
      S()->get_as_jpeg(S(), aScaleFactor, aQuality, &aPixelWidth, &aPixelHeight));
}

Ref<ICefFileDialogCallback> TCefFileDialogCallbackRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefFileDialogCallbackRef, ICefFileDialogCallback>(aData);
}
// Answers the file dialog with the chosen paths, which must first be moved into a list of the
// engine's own kind.
void TCefFileDialogCallbackRef::Cont(TStrings* aFilePaths) {
  const Ref<ICefStringList> engineList = MakeRef<TCefStringListOwn>();
  engineList->AddStrings(aFilePaths);
  // engineList is a local Ref, so the handle stays valid until the engine has returned from cont
  // and is freed afterwards.
  S()->cont(S(), engineList->GetHandle());
}
void TCefFileDialogCallbackRef::Cancel() {
  // The other way to answer the dialog, without any paths.
  S()->cancel(S());
}

Ref<ICefJsDialogCallback> TCefJsDialogCallbackRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefJsDialogCallbackRef, ICefJsDialogCallback>(aData);
}
void TCefJsDialogCallbackRef::Cont(bool aSuccess, const std::string& aUserInput) {
  // aUserInput is passed in both cases, also when aSuccess is false; it matters for prompt
  // dialogs.
  S()->cont(S(), aSuccess ? 1 : 0, CefStringView(aUserInput));
}

}  // namespace tmx
