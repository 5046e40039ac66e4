// The drag-and-drop manager of a windowless browser: the engine's drag data
// goes out as a data object in up to six formats through the drag loop, and a
// data object dropped onto the browser's widget comes in as new engine drag
// data, the drop target's notifications passed on through four events. It
// writes and reads the HTML clipboard format ("HTML Format").
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "browser/bindings/CefHandlerInterfaces.h"
#include "browser/host/OLEDragAndDrop.h"

class QObject;

namespace tmx {

class TCEFDragAndDropMgr : public TOLEDragAndDropMgr {
 public:
  TCEFDragAndDropMgr();
  ~TCEFDragAndDropMgr() override;

  // Keeps a clone of aDragData (without its file contents) for the next
  // StartDragging, with the effects of aAllowedOps; false for data with
  // nothing to carry.
  bool CloneDragData(const Ref<ICefDragData>& aDragData, std::uint32_t aAllowedOps);
  // Runs the drag loop with the kept drag data; the operation the target took.
  std::uint32_t StartDragging();
  // New engine drag data of the first format of aDataObject that converts.
  void DataObjectToDragData(IDataObject* aDataObject, Ref<ICefDragData>& aDragData);

  HRESULT DragEnter(IDataObject* aDataObject, std::uint32_t aKeyState, TPointL aPoint,
                    std::uint32_t& aEffect) override;
  HRESULT DragOver(std::uint32_t aKeyState, TPointL aPoint, std::uint32_t& aEffect) override;
  HRESULT DragLeave() override;
  HRESULT Drop(IDataObject* aDataObject, std::uint32_t aKeyState, TPointL aPoint, std::uint32_t& aEffect) override;

  // The HTML clipboard text of aHtml (empty for empty html); the numbers are
  // 1-based positions in the text.
  static std::string HtmlToCFHtml(const std::string& aHtml, const std::string& aBaseUrl);
  static void CFHtmlToHtml(const std::string& aCFHtml, std::string& aHtml, std::string& aBaseUrl);
  // The 1-based position of aName in aText (0 when absent); aValue gets the
  // rest of its line when that is not empty.
  static int FindStringField(const std::string& aText, const std::string& aName, std::string& aValue);

  std::function<void(TCEFDragAndDropMgr*, const Ref<ICefDragData>&, int, TPointL, std::uint32_t&)> OnDragEnter;
  std::function<void(TCEFDragAndDropMgr*, int, TPointL, std::uint32_t&)> OnDragOver;
  std::function<void(TCEFDragAndDropMgr*)> OnDragLeave;
  std::function<void(TCEFDragAndDropMgr*, int, TPointL, std::uint32_t&)> OnDrop;
  // The object Qt's drag starts from (the browser's widget).
  QObject* DragSource = nullptr;

  const Ref<ICefDragData>& CurrentDragData() const { return FCurrentDragData; }

 private:
  Ref<ICefDragData> FCurrentDragData;
  std::uint32_t FOLEEffect = 0;  // the effects the kept drag allows
  std::uint16_t FCFMozUrl;
  std::uint16_t FCFHtml;
  std::uint16_t FFileDesc;
  std::uint16_t FFileContents;
};

}  // namespace tmx
