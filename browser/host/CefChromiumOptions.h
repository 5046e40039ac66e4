// The three groups of per-browser options that the browser component keeps
// with its form and turns into the engine's browser settings: the page's
// options, its fonts, and printing to PDF. The defaults leave every choice
// to the engine.
#pragma once

#include <cstdint>
#include <string>

#include "browser/host/CefProperty.h"
#include "platform/engine/capi/EngineTypes.h"

namespace tmx {

using TCefPdfPrintMarginType = cef_pdf_print_margin_type_t;

// The cef_state_t options have three states, so STATE_DEFAULT is not the same as disabled: it
// means no choice was made here. Code that reads them must not treat them as booleans.
class TChromiumOptions {
  TMX_CEF_PROPERTY(cef_state_t, Javascript, STATE_DEFAULT)
  TMX_CEF_PROPERTY(cef_state_t, JavascriptCloseWindows, STATE_DEFAULT)
  TMX_CEF_PROPERTY(cef_state_t, JavascriptAccessClipboard, STATE_DEFAULT)
  TMX_CEF_PROPERTY(cef_state_t, JavascriptDomPaste, STATE_DEFAULT)
  TMX_CEF_PROPERTY(cef_state_t, ImageLoading, STATE_DEFAULT)
  TMX_CEF_PROPERTY(cef_state_t, ImageShrinkStandaloneToFit, STATE_DEFAULT)
  TMX_CEF_PROPERTY(cef_state_t, TextAreaResize, STATE_DEFAULT)
  TMX_CEF_PROPERTY(cef_state_t, TabToLinks, STATE_DEFAULT)
  TMX_CEF_PROPERTY(cef_state_t, LocalStorage, STATE_DEFAULT)
  TMX_CEF_PROPERTY(cef_state_t, Databases, STATE_DEFAULT)
  TMX_CEF_PROPERTY(cef_state_t, Webgl, STATE_DEFAULT)
  TMX_CEF_PROPERTY(cef_state_t, ChromeStatusBubble, STATE_DEFAULT)
  TMX_CEF_PROPERTY(std::uint32_t, BackgroundColor, 0)
  TMX_CEF_PROPERTY(std::string, AcceptLanguageList, {})
  TMX_CEF_PROPERTY(int, WindowlessFrameRate, 30)
};

// An empty family name or a size of 0 stands for "not set" rather than for a real font value.
// RemoteFonts is the one three-state option in this group.
class TChromiumFontOptions {
  TMX_CEF_PROPERTY(std::string, StandardFontFamily, {})
  TMX_CEF_PROPERTY(std::string, FixedFontFamily, {})
  TMX_CEF_PROPERTY(std::string, SerifFontFamily, {})
  TMX_CEF_PROPERTY(std::string, SansSerifFontFamily, {})
  TMX_CEF_PROPERTY(std::string, CursiveFontFamily, {})
  TMX_CEF_PROPERTY(std::string, FantasyFontFamily, {})
  TMX_CEF_PROPERTY(int, DefaultFontSize, 0)
  TMX_CEF_PROPERTY(int, DefaultFixedFontSize, 0)
  TMX_CEF_PROPERTY(int, MinimumFontSize, 0)
  TMX_CEF_PROPERTY(int, MinimumLogicalFontSize, 0)
  TMX_CEF_PROPERTY(cef_state_t, RemoteFonts, STATE_DEFAULT)
};

// The four bool options have no "engine decides" state, unlike the cef_state_t options above:
// false is a definite no. In CEF the four margin values count only when margin_type is the custom
// type, so with the default type, changing them alone has no effect. A page width and height of 0
// name no paper size.
class TPDFPrintOptions {
  TMX_CEF_PROPERTY(int, page_width, 0)
  TMX_CEF_PROPERTY(int, page_height, 0)
  TMX_CEF_PROPERTY(int, scale_factor, 100)
  TMX_CEF_PROPERTY(int, margin_top, 0)
  TMX_CEF_PROPERTY(int, margin_right, 0)
  TMX_CEF_PROPERTY(int, margin_bottom, 0)
  TMX_CEF_PROPERTY(int, margin_left, 0)
  TMX_CEF_PROPERTY(TCefPdfPrintMarginType, margin_type, PDF_PRINT_MARGIN_DEFAULT)
  TMX_CEF_PROPERTY(bool, header_footer_enabled, false)
  TMX_CEF_PROPERTY(bool, selection_only, false)
  TMX_CEF_PROPERTY(bool, landscape, false)
  TMX_CEF_PROPERTY(bool, backgrounds_enabled, false)
};

}  // namespace tmx
