// The tests' answer to the script holder's question in place of the program's
// (automation/RAzaverJSPlainAddress.cpp): their fixture server serves the
// script over plain HTTP on 127.0.0.1, and only that address is admitted
// besides HTTPS. Linked as an object into the tests and the tests' copies of
// the program that fetch the script from it; never into the program.
#include <QUrl>

#include "automation/RAzaverJS.h"

namespace tmx {

bool PlainScriptAddressAdmitted(const QUrl& address) {
  return address.scheme().toLower() == "http" && address.host() == "127.0.0.1";
}

}  // namespace tmx
