/*
 * Turns the engine's PDF print settings into a PdfPage, starting from its defaults and overwriting
 * only what the settings give.
 */
#include "platform/engine/EnginePdf.h"

#include <algorithm>

namespace tmx::engine {

PdfPage PdfPageOf(const cef_pdf_print_settings_t& s) {
  PdfPage page;
  // One missing size discards both; 215900 by 279400 becomes 215.9 by 279.4 mm.
  if (s.page_width > 0 && s.page_height > 0) {
    page.width_mm = s.page_width / 1000.0;
    page.height_mm = s.page_height / 1000.0;
  }
  page.landscape = s.landscape != 0;
  // 72 points to the inch, 2.54 cm to the inch: about 28.35 points.
  constexpr double kDefaultMarginPoints = 72.0 / 2.54;
  switch (s.margin_type) {
    case PDF_PRINT_MARGIN_NONE:
    case PDF_PRINT_MARGIN_MINIMUM:
      break;
    case PDF_PRINT_MARGIN_CUSTOM:
      page.margin_top = std::max(0, s.margin_top);
      page.margin_right = std::max(0, s.margin_right);
      page.margin_bottom = std::max(0, s.margin_bottom);
      page.margin_left = std::max(0, s.margin_left);
      break;
    default:
      page.margin_top = page.margin_right = page.margin_bottom = page.margin_left = kDefaultMarginPoints;
      break;
  }
  return page;
}

}  // namespace tmx::engine
