// The program's interval of silence: always five minutes, whatever the
// environment holds. This answer is alone in its file so that the tests'
// copies of the program can link a definition of their own in its place
// (tests/support/InactivityFromEnvironment.cpp); the program is always linked
// with this one.
#include "app/BotDialogo.h"

namespace tmx {

int TempoInatividade() {
  return TBotDialogo::kTempoInatividade;
}

}  // namespace tmx
