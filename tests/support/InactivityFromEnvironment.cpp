// The tests' interval of silence in place of the program's five minutes
// (app/BotDialogoInatividade.cpp): the environment's TRAMONTIX_INACTIVITY_MS
// when it holds a positive number of milliseconds, so that a test sees its
// conversations close without waiting five minutes; anything else keeps the
// five minutes. Linked as an object into the tests' copies of the program;
// never into the program.
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "app/BotDialogo.h"

namespace tmx {

int TempoInatividade() {
  const char* texto = std::getenv("TRAMONTIX_INACTIVITY_MS");
  if (texto == nullptr) return TBotDialogo::kTempoInatividade;
  int ms = 0;
  const char* fim = texto + std::strlen(texto);
  const auto [ptr, erro] = std::from_chars(texto, fim, ms);
  return erro == std::errc() && ptr == fim && ms > 0 ? ms : TBotDialogo::kTempoInatividade;
}

}  // namespace tmx
