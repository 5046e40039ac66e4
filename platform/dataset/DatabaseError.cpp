/*
 * Builds the framework's error messages and throws them as EDatabaseError, with the component's
 * name in front when it has one.
 */
#include "platform/dataset/DatabaseError.h"

#include "platform/classes/Component.h"

namespace tmx {

void DatabaseError(const std::string& message, const TComponent* component) {
  if (component && !component->Name().empty()) throw EDatabaseError(component->Name() + ": " + message);
  throw EDatabaseError(message);
}

std::string FormatMessage(const char* format, const std::string& arg1, const std::string& arg2,
                          const std::string& arg3) {
  const std::string* args[] = {&arg1, &arg2, &arg3};
  std::string out;
  int next = 0;
  for (const char* p = format; *p; ++p) {
    // Arguments are taken in order, for %s and %d alike, and their own text is not scanned for
    // marks; a fourth mark is copied as it stands.
    if (p[0] == '%' && (p[1] == 's' || p[1] == 'd') && next < 3) {
      out += *args[next++];
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

void DatabaseErrorFmt(const char* format, const std::string& arg1, const TComponent* component) {
  DatabaseError(FormatMessage(format, arg1), component);
}

}  // namespace tmx
