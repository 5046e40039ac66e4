// The journal of the rows of attended contacts that wait for the database: a
// text file beside the program ("RegistrosPendentes.txt") in which every row
// is written before the answer counts as logged, so that a row the server
// has not taken yet outlives the program (a restart, a crash, an outage that
// outlasts the end). The next start replays it; the file is emptied once
// every row it holds is in the database.
//
// One line per record, fields separated by tabs (tabs, line breaks and
// backslashes inside a field escaped with a backslash):
//   R <n> <moment> <id> <phone>    a row to write (n: its number in the journal)
//   T <n> <code> <destination>     the highest row code of the table before the
//                                  first attempt to write row n, read on that
//                                  server and database
//   G <n>                          row n is in the database
// A line cut short by the program's end is ignored.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/classes/Types.h"

namespace tmx {

class TDiarioRegistros {
 public:
  struct TLinha {
    unsigned long long numero = 0;
    std::string id;
    std::string telefone;
    TDateTime quando = 0;
    // The code and destination of a first attempt (T record), when one was made.
    std::optional<long long> codigoAntes;
    std::string destino;
  };

  // The journal in `arquivo`; an empty name keeps no journal (every
  // operation then does nothing).
  explicit TDiarioRegistros(std::string arquivo);
  ~TDiarioRegistros();
  TDiarioRegistros(const TDiarioRegistros&) = delete;
  TDiarioRegistros& operator=(const TDiarioRegistros&) = delete;

  const std::string& Arquivo() const { return FArquivo; }

  // The rows not yet written, in order; the file is written again holding
  // only them (so that a line cut short is gone). Raises when the file
  // cannot be read or written.
  std::vector<TLinha> Recuperar();
  // Appends a row and hands it to the disk before returning. Raises when it
  // cannot be written.
  void Acrescentar(const TLinha& linha);
  // The first attempt to write row `numero` is about to start.
  void Tentativa(unsigned long long numero, long long codigoAntes, const std::string& destino);
  // Row `numero` is in the database.
  void Gravado(unsigned long long numero);
  // Every row is in the database: the journal is emptied.
  void Limpar();

 private:
  void Abrir();
  void Escrever(const std::string& texto, bool sincronizar);

  std::string FArquivo;
  std::mutex FLock;
  int FFd = -1;
};

}  // namespace tmx
