// The browser component's option groups: page settings, fonts and PDF
// output, as the component reads them when it creates a browser or prints.
#pragma once

#include <cstdint>
#include <string>

#include "browser/bindings/CefInterfaces.h"
#include "platform/engine/capi/EngineTypes.h"

namespace tmx {

using TCefState = cef_state_t;
using TCefColor = cef_color_t;
using TCefPdfPrintMarginType = cef_pdf_print_margin_type_t;

// Each use makes a getter, a setter and a private field. TMX_CHROMIUM_OPTION(int,
// WindowlessFrameRate, 30) gives WindowlessFrameRate(), SetWindowlessFrameRate() and
// FWindowlessFrameRate, which starts at 30. The getter returns a copy, and the setter stores any
// value unchecked. The expansion ends in a private section, so a member written after a use is
// private unless it states its access. A type containing a comma would be split into two macro
// arguments.
#define TMX_CHROMIUM_OPTION(type, name, initial) \
 public:                                         \
  type name() const {                            \
    return F##name;                              \
  }                                              \
  void Set##name(const type& aValue) {           \
    F##name = aValue;                            \
  }                                              \
                                                 \
 private:                                        \
  type F##name = initial;

// The switches start at STATE_DEFAULT, which leaves the choice to the engine, so a page feature is
// forced on or off only after its setter was called.
class TChromiumOptions {
  TMX_CHROMIUM_OPTION(int, WindowlessFrameRate, 30)
  TMX_CHROMIUM_OPTION(TCefState, Javascript, STATE_DEFAULT)
  TMX_CHROMIUM_OPTION(TCefState, JavascriptCloseWindows, STATE_DEFAULT)
  TMX_CHROMIUM_OPTION(TCefState, JavascriptAccessClipboard, STATE_DEFAULT)
  TMX_CHROMIUM_OPTION(TCefState, JavascriptDomPaste, STATE_DEFAULT)
  TMX_CHROMIUM_OPTION(TCefState, ImageLoading, STATE_DEFAULT)
  TMX_CHROMIUM_OPTION(TCefState, ImageShrinkStandaloneToFit, STATE_DEFAULT)
  TMX_CHROMIUM_OPTION(TCefState, TextAreaResize, STATE_DEFAULT)
  TMX_CHROMIUM_OPTION(TCefState, TabToLinks, STATE_DEFAULT)
  TMX_CHROMIUM_OPTION(TCefState, LocalStorage, STATE_DEFAULT)
  TMX_CHROMIUM_OPTION(TCefState, Databases, STATE_DEFAULT)
  TMX_CHROMIUM_OPTION(TCefState, Webgl, STATE_DEFAULT)
  TMX_CHROMIUM_OPTION(TCefState, ChromeStatusBubble, STATE_DEFAULT)
  TMX_CHROMIUM_OPTION(TCefColor, BackgroundColor, 0)
  TMX_CHROMIUM_OPTION(std::string, AcceptLanguageList, "")
};

// Sizes start at 0 and names start empty, so a group nobody has touched carries no font choice of
// its own.
class TChromiumFontOptions {
  TMX_CHROMIUM_OPTION(std::string, StandardFontFamily, "")
  TMX_CHROMIUM_OPTION(std::string, FixedFontFamily, "")
  TMX_CHROMIUM_OPTION(std::string, SerifFontFamily, "")
  TMX_CHROMIUM_OPTION(std::string, SansSerifFontFamily, "")
  TMX_CHROMIUM_OPTION(std::string, CursiveFontFamily, "")
  TMX_CHROMIUM_OPTION(std::string, FantasyFontFamily, "")
  TMX_CHROMIUM_OPTION(int, DefaultFontSize, 0)
  TMX_CHROMIUM_OPTION(int, DefaultFixedFontSize, 0)
  TMX_CHROMIUM_OPTION(int, MinimumFontSize, 0)
  TMX_CHROMIUM_OPTION(int, MinimumLogicalFontSize, 0)
  TMX_CHROMIUM_OPTION(TCefState, RemoteFonts, STATE_DEFAULT)
};

// PrintToPDF reads this group anew for each print and does nothing when the component has none.
// The scale starts at 100 while the page sizes and margins start at 0, and the four switches start
// off.
class TPDFPrintOptions {
  TMX_CHROMIUM_OPTION(int, PageWidth, 0)
  TMX_CHROMIUM_OPTION(int, PageHeight, 0)
  TMX_CHROMIUM_OPTION(int, ScaleFactor, 100)
  TMX_CHROMIUM_OPTION(int, MarginTop, 0)
  TMX_CHROMIUM_OPTION(int, MarginRight, 0)
  TMX_CHROMIUM_OPTION(int, MarginBottom, 0)
  TMX_CHROMIUM_OPTION(int, MarginLeft, 0)
  TMX_CHROMIUM_OPTION(TCefPdfPrintMarginType, MarginType, PDF_PRINT_MARGIN_DEFAULT)
  TMX_CHROMIUM_OPTION(bool, HeaderFooterEnabled, false)
  TMX_CHROMIUM_OPTION(bool, SelectionOnly, false)
  TMX_CHROMIUM_OPTION(bool, Landscape, false)
  TMX_CHROMIUM_OPTION(bool, BackgroundsEnabled, false)
};

#undef TMX_CHROMIUM_OPTION

}  // namespace tmx
