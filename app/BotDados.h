// What the dialogue rules need of the database: the menu as last read, the
// log of attended contacts and the attachment path. TBotDAO provides it; the
// dialogue never touches a connection or a dataset itself, so a lost server
// never stops a contact from being answered.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tmx {

// One row of `filtros`: the option text, its answer and its number (none
// when the column is null).
struct TBotOpcao {
  std::optional<std::int32_t> numero;
  std::string filtro;
  std::string resposta;
};

// The business name (`configuracao.nome` of the first row) and the options in
// the order of their numbers. `lido` is false for the empty menu of a road
// that has not read one from the database yet: nothing may be said from it.
struct TBotMenu {
  std::string nome;
  std::vector<TBotOpcao> opcoes;
  bool lido = true;
};

class IBotDados {
 public:
  virtual ~IBotDados() = default;
  // The current menu; the menu last read when the database cannot be reached.
  virtual TBotMenu LerMenu() = 0;
  // The service starts: the menu is read now, without waiting for it, and
  // kept, so that a database that goes away later leaves it in force for the
  // first contact too.
  virtual void PrepararMenu() {}
  // Adds a row (date, time, chat id, phone) to `registros`; a row that cannot
  // be written now is kept and written, in order, once the database is back.
  virtual void RegistrarAtendimento(const std::string& Id, const std::string& Telefone) = 0;
  // Path of the file attached to every answer; empty for none.
  virtual std::string Arquivo() const = 0;
  // `aviso` is called on the dialogue's thread when the first menu has been
  // read (contacts that came before it wait for it); nullptr stops it.
  virtual void SetOnMenuLido(std::function<void()> aviso) = 0;
};

}  // namespace tmx
