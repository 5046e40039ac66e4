// The page of a PDF print as the engine's settings describe it, read the same way by every back end:
// sizes in micrometres (none: A4), margins in points (the default margin 1 cm, none for "no" and
// "minimum" margins), portrait or landscape.
#pragma once

#include "platform/engine/capi/EngineTypes.h"

namespace tmx::engine {

struct PdfPage {
  double width_mm = 210, height_mm = 297;  // portrait size; landscape turns it
  bool landscape = false;
  double margin_top = 0, margin_right = 0, margin_bottom = 0, margin_left = 0;  // points
};

PdfPage PdfPageOf(const cef_pdf_print_settings_t& settings);

}  // namespace tmx::engine
