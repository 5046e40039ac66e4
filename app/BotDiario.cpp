/*
 * Keeps a text journal of numbered rows and rebuilds the list of unfinished ones from it. Small
 * helpers turn records into escaped, tab-separated lines and back, and Escrever appends them
 * through one descriptor that Abrir opens on first use. Recuperar replays the lines into a map
 * keyed by row number, where R adds a row, T annotates it and G removes it, then replaces the file
 * with what is left. The public operations that touch the file hold FLock throughout.
 */
#include "app/BotDiario.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

#include "platform/classes/Exception.h"

namespace tmx {
namespace {

// Leaves no raw tab or line break in a field, so in a record a raw tab is always a separator and a
// raw newline always its end.
std::string Escapado(const std::string& campo) {
  std::string texto;
  texto.reserve(campo.size());
  for (const char c : campo) {
    switch (c) {
      case '\\':
        texto += "\\\\";
        break;
      case '\t':
        texto += "\\t";
        break;
      case '\n':
        texto += "\\n";
        break;
      case '\r':
        texto += "\\r";
        break;
      default:
        texto += c;
    }
  }
  return texto;
}

// Undoes Escapado: the character after a backslash is decoded, and one other than t, n or r stands
// for itself, which covers the doubled backslash. A lone backslash at the end of the field is
// kept.
std::string Desescapado(const std::string& campo) {
  std::string texto;
  texto.reserve(campo.size());
  for (std::size_t i = 0; i < campo.size(); ++i) {
    if (campo[i] != '\\' || i + 1 == campo.size()) {
      texto += campo[i];
      continue;
    }
    const char c = campo[++i];
    texto += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return texto;
}

// Splits on raw tabs first and unescapes each piece afterwards; the other order would take a tab
// inside a field for a separator. Empty fields are kept, so a row with no phone still gives five.
std::vector<std::string> Campos(const std::string& linha) {
  std::vector<std::string> campos;
  std::size_t inicio = 0;
  for (;;) {
    const std::size_t tab = linha.find('\t', inicio);
    campos.push_back(
        Desescapado(linha.substr(inicio, tab == std::string::npos ? std::string::npos : tab - inicio)));
    if (tab == std::string::npos) return campos;
    inicio = tab + 1;
  }
}

// True only when the whole text is a number that fits T: an empty text, "12x" or an overflowing
// value is refused.
template <class T>
bool Numero(const std::string& texto, T& valor) {
  const char* fim = texto.data() + texto.size();
  const auto [ptr, erro] = std::from_chars(texto.data(), fim, valor);
  return !texto.empty() && erro == std::errc() && ptr == fim;
}

// The moment as the shortest text that reads back as the same double.
std::string Momento(TDateTime quando) {
  char texto[64];
  const auto [fim, erro] = std::to_chars(texto, texto + sizeof texto, quando);
  return erro == std::errc() ? std::string(texto, fim) : std::string("0");
}

std::string LinhaRegistro(const TDiarioRegistros::TLinha& linha) {
  return "R\t" + std::to_string(linha.numero) + '\t' + Momento(linha.quando) + '\t' + Escapado(linha.id) +
         '\t' + Escapado(linha.telefone) + '\n';
}

std::string LinhaTentativa(unsigned long long numero, long long codigo, const std::string& destino) {
  return "T\t" + std::to_string(numero) + '\t' + std::to_string(codigo) + '\t' + Escapado(destino) + '\n';
}

// The caller passes errno by value, before building the message can change it.
[[noreturn]] void Falhou(const std::string& arquivo, int erro) {
  throw Exception("Diário de registros pendentes " + arquivo + ": " + std::strerror(erro));
}

}  // namespace

TDiarioRegistros::TDiarioRegistros(std::string arquivo) : FArquivo(std::move(arquivo)) {}

TDiarioRegistros::~TDiarioRegistros() {
  if (FFd >= 0) ::close(FFd);
}

void TDiarioRegistros::Abrir() {
  if (FFd >= 0) return;
  FFd = ::open(FArquivo.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (FFd < 0) Falhou(FArquivo, errno);
}

// Called with FLock held. A write may take only part of the text, so the loop continues from what
// is done, and an interrupted call is repeated.
void TDiarioRegistros::Escrever(const std::string& texto, bool sincronizar) {
  Abrir();
  std::size_t feito = 0;
  while (feito < texto.size()) {
    const ssize_t n = ::write(FFd, texto.data() + feito, texto.size() - feito);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Falhou(FArquivo, errno);
    feito += static_cast<std::size_t>(n);
  }
  if (sincronizar && ::fdatasync(FFd) != 0) Falhou(FArquivo, errno);
}

std::vector<TDiarioRegistros::TLinha> TDiarioRegistros::Recuperar() {
  std::vector<TLinha> pendentes;
  if (FArquivo.empty()) return pendentes;
  std::lock_guard<std::mutex> guard(FLock);
  // Ordered by number, which is also the order of the rows returned and rewritten.
  std::map<unsigned long long, TLinha> linhas;
  {
    std::ifstream in(FArquivo, std::ios::binary);
    std::string texto((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t inicio = 0;
    // Only whole lines: the last one may have been cut short.
    for (std::size_t fim; (fim = texto.find('\n', inicio)) != std::string::npos; inicio = fim + 1) {
      const std::vector<std::string> campos = Campos(texto.substr(inicio, fim - inicio));
      unsigned long long numero = 0;
      if (campos.size() < 2 || !Numero(campos[1], numero)) continue;
      if (campos[0] == "R" && campos.size() == 5) {
        TLinha& linha = linhas[numero];
        linha.numero = numero;
        if (!Numero(campos[2], linha.quando)) linha.quando = 0;
        linha.id = campos[3];
        linha.telefone = campos[4];
      } else if (campos[0] == "T" && campos.size() == 4 && linhas.count(numero) != 0) {
        // The row must already be known, or the lookup below would create an empty one. When a row
        // has several T records, the last one stands.
        long long codigo = 0;
        if (!Numero(campos[2], codigo)) continue;
        linhas[numero].codigoAntes = codigo;
        linhas[numero].destino = campos[3];
      } else if (campos[0] == "G") {
        linhas.erase(numero);
      }
    }
  }
  // The journal again, with only the rows still waiting.
  std::string texto;
  for (auto& [numero, linha] : linhas) {
    texto += LinhaRegistro(linha);
    if (linha.codigoAntes) texto += LinhaTentativa(numero, *linha.codigoAntes, linha.destino);
    pendentes.push_back(std::move(linha));
  }
  // A descriptor left open would go on writing to the old file after the rename has replaced it.
  if (FFd >= 0) {
    ::close(FFd);
    FFd = -1;
  }
  const std::string novo = FArquivo + ".novo";
  // Truncating clears what an interrupted earlier rewrite may have left. FFd points at the new
  // file for now, so Abrir returns at once and Escrever writes there.
  FFd = ::open(novo.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (FFd < 0) Falhou(novo, errno);
  try {
    Escrever(texto, true);
  } catch (...) {
    ::close(FFd);
    FFd = -1;
    throw;
  }
  ::close(FFd);
  FFd = -1;
  // The new text is synced before it takes the journal's name, so a failure up to here leaves the
  // old journal in place. With FFd at -1, the next write opens the renamed file.
  if (std::rename(novo.c_str(), FArquivo.c_str()) != 0) Falhou(FArquivo, errno);
  return pendentes;
}

void TDiarioRegistros::Acrescentar(const TLinha& linha) {
  if (FArquivo.empty()) return;
  std::lock_guard<std::mutex> guard(FLock);
  Escrever(LinhaRegistro(linha), true);
}

void TDiarioRegistros::Tentativa(unsigned long long numero, long long codigoAntes,
                                 const std::string& destino) {
  if (FArquivo.empty()) return;
  std::lock_guard<std::mutex> guard(FLock);
  // On the disk before the row goes to the server: a row written just before
  // the program's end is then found again instead of written twice.
  Escrever(LinhaTentativa(numero, codigoAntes, destino), true);
}

void TDiarioRegistros::Gravado(unsigned long long numero) {
  if (FArquivo.empty()) return;
  std::lock_guard<std::mutex> guard(FLock);
  // A lost mark costs a look in the table at the next start, not a row.
  Escrever("G\t" + std::to_string(numero) + '\n', false);
}

void TDiarioRegistros::Limpar() {
  if (FArquivo.empty()) return;
  std::lock_guard<std::mutex> guard(FLock);
  Abrir();
  // The descriptor stays open; since it was opened with O_APPEND, the next record lands at the
  // start of the emptied file.
  if (::ftruncate(FFd, 0) != 0) Falhou(FArquivo, errno);
}

}  // namespace tmx
