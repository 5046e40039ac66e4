/*
 * Registers UTF-16 as the ADO driver's one character set when it is constructed.
 */
#include "drivers/ado/ZPlainAdoDriver.h"

#include "src/core/ZEncoding.h"

namespace tmx {

TZAdoPlainDriver::TZAdoPlainDriver() {
  LoadCodePages();
}

void TZAdoPlainDriver::LoadCodePages() {
  AddCodePage(u"CP_UTF16", 0, ceUTF16, ZOSCodePage, UnicodeString(), 1, true);
}

}  // namespace tmx
