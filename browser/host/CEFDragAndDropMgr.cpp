/*
 * Carries drags out of and into a windowless browser and converts HTML to and from its clipboard
 * form. Outgoing, CloneDragData keeps the engine's data with the permitted effects, and
 * StartDragging, which needs that clone, stores it as global-memory formats, runs the drag loop
 * and lets the data go. Incoming, DragEnter passes on the kept data while a clone is held, and
 * otherwise what DataObjectToDragData makes of the object dragged in; the later notifications
 * carry no data. Both directions share the registered format ids and the position-based HTML
 * helpers.
 */
#include "browser/host/CEFDragAndDropMgr.h"

#include <cstring>
#include <vector>

#include "browser/bindings/CefDownloadRef.h"
#include "browser/bindings/CefStreamWriter.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefErrorReporting.h"
#include "browser/host/CefFileChecks.h"
#include "platform/classes/Exception.h"

namespace tmx {

namespace {

// StartDragging can add two text formats, one link, one HTML and two file formats, six in all;
// offering another one means raising this, as Add drops whatever exceeds it.
constexpr int kMaxDragFormats = 6;

// The formats of one outgoing drag, in the order they are offered.
struct TDragFormats {
  // Entry i of Formats describes entry i of Media, and only the first Count entries of both are
  // filled.
  TFormatEtc Formats[kMaxDragFormats];
  TStgMedium Media[kMaxDragFormats];
  int Count = 0;

  void Add(std::uint16_t aFormat, bool aStored, const TStgMedium& aMedium) {
    // A medium that could not be filled is left out, so callers pass the result of the storage
    // call straight in.
    if (!aStored || Count == kMaxDragFormats) return;
    Formats[Count] = TFormatEtc{aFormat, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    Media[Count++] = aMedium;
  }
};

// Pads to the width of the placeholders in HtmlToCFHtml: 140 becomes "000140", while a number of
// six or more digits comes back unchanged.
std::string ZeroFiller(int aNumber) {
  std::string digits = std::to_string(aNumber);
  if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
  return digits;
}

void ReplaceAll(std::string& aText, const std::string& aFrom, const std::string& aTo) {
  // The search resumes behind the inserted text, so a replacement is not itself searched again.
  // aFrom must not be empty, since an empty text matches everywhere.
  for (std::size_t at = aText.find(aFrom); at != std::string::npos; at = aText.find(aFrom, at + aTo.size()))
    aText.replace(at, aFrom.size(), aTo);
}

// The 1-based position of aNeedle in aText, 0 when absent.
int PositionOf(const std::string& aText, const std::string& aNeedle, std::size_t aFrom = 0) {
  // aFrom is a 0-based index although the result is 1-based; passing a 1-based position therefore
  // starts the search one character after it.
  const std::size_t at = aText.find(aNeedle, aFrom);
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

int NumberOf(const std::string& aValue) {
  // Nine digits is the longest length that always fits an int, so stoi cannot throw. Signs and
  // blanks are refused too: "-1" gives -1 through the digit test, which callers treat as not
  // given.
  if (aValue.empty() || aValue.size() > 9) return -1;
  for (const char c : aValue)
    if (c < '0' || c > '9') return -1;
  return std::stoi(aValue);
}

// The terminator becomes part of the string's length, so code that stores the string by its length
// stores the zero as well.
std::u16string WithZero(const std::string& aUtf8) {
  return Utf8ToUtf16(aUtf8) + u'\0';
}

}  // namespace

// The ids are known only after registration, hence fields and not constants. The link and HTML ids
// serve both directions, the two file ids only outgoing drags.
TCEFDragAndDropMgr::TCEFDragAndDropMgr()
    : FCFMozUrl(RegisterClipboardFormat("text/x-moz-url")),
      FCFHtml(RegisterClipboardFormat("HTML Format")),
      FFileDesc(RegisterClipboardFormat("FileGroupDescriptorW")),
      FFileContents(RegisterClipboardFormat("FileContents")) {}

TCEFDragAndDropMgr::~TCEFDragAndDropMgr() = default;

bool TCEFDragAndDropMgr::CloneDragData(const Ref<ICefDragData>& aDragData, std::uint32_t aAllowedOps) {
  if (!aDragData) return false;
  // A link or a file counts by its flag alone, even when both fragments are empty.
  if (aDragData->GetFragmentText().empty() && aDragData->GetFragmentHtml().empty() && !aDragData->IsLink() &&
      !aDragData->IsFile())
    return false;
  DragOperationToDropEffect(aAllowedOps, FOLEEffect);
  FCurrentDragData = aDragData->Clone();
  if (FCurrentDragData) FCurrentDragData->ResetFileContents();
  return static_cast<bool>(FCurrentDragData);
}

std::uint32_t TCEFDragAndDropMgr::StartDragging() {
  if (!FCurrentDragData) return DRAG_OPERATION_NONE;
  const Ref<ICefDragData> data = FCurrentDragData;
  TDragFormats drag;
  TStgMedium medium;
  const std::string text = data->GetFragmentText();
  if (!text.empty()) {
    // medium is reused for each format. Add takes it by reference, so it sees what the storage
    // call put there, whatever order the arguments are evaluated in.
    drag.Add(CF_UNICODETEXT, GetStorageForString(medium, WithZero(text)), medium);
    drag.Add(CF_TEXT, GetStorageForBytes(medium, text.c_str(), text.size() + 1), medium);
  }
  if (data->IsLink() && !data->GetLinkUrl().empty()) {
    std::string link = data->GetLinkUrl();
    // Address and title are joined by a carriage return, the separator DataObjectToDragData looks
    // for first; without a title the address stands alone.
    if (const std::string title = data->GetLinkTitle(); !title.empty()) {
      link += '\r';
      link += title;
    }
    drag.Add(FCFMozUrl, GetStorageForString(medium, WithZero(link)), medium);
  }
  const std::string html = data->GetFragmentHtml();
  if (!html.empty()) {
    const std::string cfHtml = HtmlToCFHtml(html, data->GetFragmentBaseUrl());
    drag.Add(FCFHtml, GetStorageForBytes(medium, cfHtml.c_str(), cfHtml.size() + 1), medium);
  }
  if (data->IsFile()) {
    // The engine writes the contents into a buffer that grows by their size.
    const std::size_t size = data->GetFileContents(nullptr);
    if (size > 0) {
      drag.Add(FFileDesc, GetStorageForFileDescriptor(medium, Utf8ToUtf16(data->GetFileName())), medium);
      const Ref<TCefBytesWriteHandler> handler = MakeRef<TCefBytesWriteHandler>(static_cast<std::uint32_t>(size));
      data->GetFileContents(TCefStreamWriterRef::CreateForHandler(handler));
      drag.Add(FFileContents,
               GetStorageForBytes(medium, handler->GetData(), static_cast<std::size_t>(handler->GetDataSize())),
               medium);
    }
  }
  std::uint32_t effect = DROPEFFECT_NONE;
  // With no format stored the loop is not run and the result is DRAG_OPERATION_NONE.
  if (drag.Count > 0) {
    const Ref<IDataObject> object = MakeRef<TOLEDataObject>(drag.Formats, drag.Media, drag.Count);
    const Ref<IDropSource> source = MakeRef<TOLEDropSource>();
    // Only a completed drop counts: after a cancelled or failed loop the effect is reset, whatever
    // value the loop left in it.
    if (DoDragDrop(DragSource, object.get(), source.get(), FOLEEffect, effect) != DRAGDROP_S_DROP)
      effect = DROPEFFECT_NONE;
  }
  // Released only after the loop, because DragEnter uses the kept data when the drag passes over
  // the browser's own widget. Clearing it earlier would send that case through the conversion.
  FCurrentDragData = nullptr;
  std::uint32_t operations = DRAG_OPERATION_NONE;
  DropEffectToDragOperation(effect, operations);
  return operations;
}

// Takes the formats in the order the source lists them and stops at the first that converts, so
// the source's order decides between, say, text and HTML.
void TCEFDragAndDropMgr::DataObjectToDragData(IDataObject* aDataObject, Ref<ICefDragData>& aDragData) {
  aDragData = TCefDragDataRef::New();
  Ref<IEnumFORMATETC> formats;
  // On these exits aDragData is the new, empty object, or null if none could be made.
  if (aDataObject == nullptr || !aDragData || aDataObject->EnumFormatEtc(DATADIR_GET, formats) != S_OK || !formats)
    return;
  try {
    TFormatEtc format;
    std::uint32_t fetched = 0;
    bool converted = false;
    while (!converted && formats->Next(1, &format, &fetched) == S_OK && fetched == 1) {
      TStgMedium medium;
      const bool read = (format.tymed & TYMED_HGLOBAL) != 0 && aDataObject->GetData(format, medium) == S_OK;
      // The enumerator's caller owns the target device block, so it is freed before the continue
      // below, for formats that are read and for those that are not.
      CoTaskMemFree(format.ptd);
      if (!read) continue;
      if (format.cfFormat == CF_UNICODETEXT) {
        aDragData->SetFragmentText(Utf16ToUtf8(GlobalText16(medium.hGlobal)));
        converted = true;
      } else if (format.cfFormat == CF_TEXT) {
        aDragData->SetFragmentText(GlobalText8(medium.hGlobal));
        converted = true;
      } else if (format.cfFormat == FCFMozUrl) {
        const std::string link = Utf16ToUtf8(GlobalText16(medium.hGlobal));
        // The last separator splits the text: "U\rT" gives address "U" and title "T". Without any
        // separator the whole text serves as both.
        std::size_t split = link.rfind('\r');
        if (split == std::string::npos) split = link.rfind('\n');
        aDragData->SetLinkUrl(split == std::string::npos ? link : link.substr(0, split));
        aDragData->SetLinkTitle(split == std::string::npos ? link : link.substr(split + 1));
        converted = true;
      } else if (format.cfFormat == FCFHtml) {
        std::string html, baseUrl;
        CFHtmlToHtml(GlobalText8(medium.hGlobal), html, baseUrl);
        aDragData->SetFragmentHtml(html);
        aDragData->SetFragmentBaseUrl(baseUrl);
        converted = true;
      } else if (format.cfFormat == CF_HDROP) {
        char16_t name[MAX_PATH + 1];
        // This index asks for the number of files instead of a name.
        const std::uint32_t count = DragQueryFileW(medium.hGlobal, 0xFFFFFFFFu, nullptr, 0);
        for (std::uint32_t i = 0; i < count; ++i) {
          if (DragQueryFileW(medium.hGlobal, i, name, MAX_PATH + 1) == 0) continue;
          const std::string path = Utf16ToUtf8(name);
          const std::size_t slash = path.find_last_of('/');
          std::string display = slash == std::string::npos ? path : path.substr(slash + 1);
          // A path ending in a slash leaves no last part, so the full path is shown instead. Since
          // converted is set per added file, a list that yields none lets the next format have its
          // turn.
          aDragData->AddFile(path, display.empty() ? path : display);
          converted = true;
        }
      }
      ReleaseStgMedium(&medium);
    }
  } catch (const std::exception& e) {
    // A true answer from the handler passes the exception on; otherwise the caller gets whatever
    // was set before it.
    if (CustomExceptionHandler("TCEFDragAndDropMgr.DataObjectToDragData", e)) throw;
  }
}

HRESULT TCEFDragAndDropMgr::DragEnter(IDataObject* aDataObject, std::uint32_t aKeyState, TPointL aPoint,
                                      std::uint32_t& aEffect) {
  if (!OnDragEnter) return E_UNEXPECTED;
  // The local reference keeps the data alive during the event, and a conversion is written here
  // without touching the kept clone.
  Ref<ICefDragData> data = FCurrentDragData;
  if (!data) DataObjectToDragData(aDataObject, data);
  OnDragEnter(this, data, static_cast<int>(aKeyState), aPoint, aEffect);
  return S_OK;
}

HRESULT TCEFDragAndDropMgr::DragOver(std::uint32_t aKeyState, TPointL aPoint, std::uint32_t& aEffect) {
  if (!OnDragOver) return E_UNEXPECTED;
  OnDragOver(this, static_cast<int>(aKeyState), aPoint, aEffect);
  return S_OK;
}

HRESULT TCEFDragAndDropMgr::DragLeave() {
  if (!OnDragLeave) return E_UNEXPECTED;
  OnDragLeave(this);
  return S_OK;
}

// The data object is ignored: a listener has to work with the data it received from OnDragEnter.
HRESULT TCEFDragAndDropMgr::Drop(IDataObject*, std::uint32_t aKeyState, TPointL aPoint, std::uint32_t& aEffect) {
  if (!OnDrop) return E_UNEXPECTED;
  OnDrop(this, static_cast<int>(aKeyState), aPoint, aEffect);
  return S_OK;
}

std::string TCEFDragAndDropMgr::HtmlToCFHtml(const std::string& aHtml, const std::string& aBaseUrl) {
  if (aHtml.empty()) return std::string();
  std::string text =
      "Version:0.9\r\nStartHTML:<<<<<1\r\nEndHTML:<<<<<2\r\nStartFragment:<<<<<3\r\nEndFragment:<<<<<4\r\n"
      "StartSelection:<<<<<3\r\nEndSelection:<<<<<4\r\n";
  if (!aBaseUrl.empty()) text += "SourceURL:" + aBaseUrl + "\r\n";
  text += "<html>\r\n<body>\r\n<!--StartFragment-->\r\n" + aHtml + "\r\n<!--EndFragment-->\r\n</body>\r\n</html>";
  // The numbers take the placeholders' six characters: the positions hold.
  const int startHtml = PositionOf(text, "<html>") + 6;
  const int endHtml = PositionOf(text, "</html>");
  const int startFragment = PositionOf(text, "<!--StartFragment-->") + 20;
  const int endFragment = PositionOf(text, "<!--EndFragment-->");
  ReplaceAll(text, "<<<<<1", ZeroFiller(startHtml));
  ReplaceAll(text, "<<<<<2", ZeroFiller(endHtml));
  // Also fills StartSelection, which shares this placeholder, just as EndSelection shares the next
  // one.
  ReplaceAll(text, "<<<<<3", ZeroFiller(startFragment));
  ReplaceAll(text, "<<<<<4", ZeroFiller(endFragment));
  return text;
}

int TCEFDragAndDropMgr::FindStringField(const std::string& aText, const std::string& aName, std::string& aValue) {
  const int position = PositionOf(aText, aName);
  if (position == 0) return 0;
  // For "Version:" in "Version:0.9" the position is 1, so the value starts at index 8 and runs to
  // the line break or the end of the text.
  const std::size_t start = static_cast<std::size_t>(position - 1) + aName.size();
  const std::size_t end = std::min(aText.find_first_of("\r\n", start), aText.size());
  if (end > start) aValue = aText.substr(start, end - start);
  return position;
}

void TCEFDragAndDropMgr::CFHtmlToHtml(const std::string& aCFHtml, std::string& aHtml, std::string& aBaseUrl) {
  aHtml.clear();
  aBaseUrl.clear();
  static const char* const kFields[] = {"Version:", "StartHTML:", "EndHTML:", "StartFragment:", "EndFragment:"};
  std::string values[5];
  int positions[5];
  for (int i = 0; i < 5; ++i) positions[i] = FindStringField(aCFHtml, kFields[i], values[i]);
  if (values[0] != "0.9") return;
  // The fields must appear in exactly this order. A missing one has position 0 and fails here as
  // well.
  for (int i = 1; i < 5; ++i)
    if (positions[i] <= positions[i - 1]) return;
  const int startHtml = NumberOf(values[1]), endHtml = NumberOf(values[2]);
  const int startFragment = NumberOf(values[3]), endFragment = NumberOf(values[4]);

  int start = 0, end = 0;
  // The fragment markers win over the header's numbers, then come the fragment numbers, then the
  // html numbers. Both outputs were cleared, so every early return leaves them empty.
  const int comment = PositionOf(aCFHtml, "<!--StartFragment");
  const int closing = comment > 0 ? PositionOf(aCFHtml, "-->", static_cast<std::size_t>(comment)) : 0;
  if (closing > 0) {
    // closing is the 1-based position of "-->", so three further is the first character of the
    // fragment.
    start = closing + 3;
    end = PositionOf(aCFHtml, "<!--EndFragment", static_cast<std::size_t>(start - 1));
  } else if (startFragment > 0 && endFragment > 0) {
    start = startFragment;
    end = endFragment;
  } else {
    if (startHtml <= 0 || endHtml <= 0) return;
    start = startHtml;
    end = endHtml;
  }
  // end is exclusive and 1-based, so end - 1 may equal the size of the text but not exceed it.
  // Numbers from a foreign header are checked here before substr uses them.
  if (start <= 0 || end <= 0 || start >= end || static_cast<std::size_t>(end - 1) > aCFHtml.size()) return;
  aHtml = aCFHtml.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(end - start));
  FindStringField(aCFHtml, "SourceURL:", aBaseUrl);
}

}  // namespace tmx
