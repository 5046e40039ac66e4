// The program refreshes its automation script over HTTPS only. This answer is
// alone in its file so that the tests, whose fixture server serves plain HTTP
// on loopback, can link a definition of their own in its place; the program
// is always linked with this one.
#include <QUrl>

#include "automation/RAzaverJS.h"

namespace tmx {

bool PlainScriptAddressAdmitted(const QUrl&) {
  return false;
}

}  // namespace tmx
