#include "app/BotCanal.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "automation/RAzaverUtils.h"
#include "datasets/ZConnection.h"
#include "platform/classes/DateUtils.h"
#include "platform/classes/Exception.h"
#include "src/core/ZClasses.h"
#include "src/core/ZEncoding.h"
#include "src/dbc/ZDbcIntfs.h"

namespace tmx {

namespace {

UnicodeString Texto(const std::string& utf8) {
  return ZRawToUnicode(utf8, zCP_UTF8);
}
std::string Utf8(const UnicodeString& text) {
  return ZUnicodeToRaw(text, zCP_UTF8);
}

// The server's errors that refuse a row for its own values: written again, it
// would be refused again. Every other refusal (read-only server, missing
// privilege, full disk, lock wait, a table being rebuilt) passes.
bool RecusadoPeloConteudo(const std::exception& e) {
  static constexpr std::array<int, 8> kCodigos = {
      1048,  // a column cannot be null
      1264,  // a value out of range
      1265,  // data truncated
      1292,  // a wrong value (date, number)
      1300,  // an invalid character string
      1366,  // an incorrect value for the column (its character set)
      1367,  // an illegal value
      1406,  // a value too long for its column
  };
  const auto* sql = dynamic_cast<const EZSQLThrowable*>(&e);
  return sql != nullptr && std::find(kCodigos.begin(), kCodigos.end(), sql->ErrorCode()) != kCodigos.end();
}

// How long a writer waits for the one before it to finish on the server
// (an insert in flight on a connection left behind), well within the
// connection's read timeout.
constexpr int kEsperaVezSegundos = 10;
// The lock's name: one per database, within the server's 64 characters.
constexpr const char* kNomeDaVez = "concat('tramontix.registros.', md5(database()))";

}  // namespace

TBotCanal::TBotCanal(const TBotConfiguracao& cfg, TBotLogLine log, const std::string& diario)
    : FConexao(std::make_unique<TZConnection>(nullptr)),
      FLog(std::move(log)),
      FArquivo(cfg.ARQUIVO),
      FContexto(std::make_unique<QObject>()),
      FDiario(diario) {
  // Every wait on the server is bounded (ConfigurarConexao), so that the
  // worker comes back to its queue (and the program can end) while a server
  // does not answer.
  AplicarConfiguracao(cfg);
  // The worker never touches the screen (the SQL-wait cursor is the GUI's).
  FConexao->SetSQLHourGlass(false);
  RetomarDiario();
  FSonda = std::make_unique<TBotSonda>(
      cfg, [this](bool responde, const std::string& erro) { Sondado(responde, erro); });
  FWorker = std::thread([this] { Executar(); });
}

TBotCanal::~TBotCanal() {
  Finalizar();
  FWorker.join();
  FSonda.reset();
  FContexto.reset();  // no line of the worker or the check is delivered after this point
  try {
    FConexao->Disconnect();
  } catch (...) {
    // the server is gone already
  }
}

bool TBotCanal::Finalizar() {
  return ConcluirFim(AguardarFim());
}

bool TBotCanal::AguardarFim() {
  Clock::time_point fim;
  {
    std::lock_guard<std::mutex> guard(FLock);
    if (!FParar) {
      FParar = true;
      FFim = Clock::now() + std::chrono::milliseconds(FEsperaFim);
    }
    fim = FFim;
  }
  FAcordar.notify_all();
  const bool trabalhadorSaiu = FFimDoTrabalhador.Aguardar(fim);
  return FSonda->Parar(fim) && trabalhadorSaiu;
}

std::string TBotCanal::DesfechoDoFim(bool saiu) const {
  if (saiu) return {};
  const std::size_t pendentes = Pendentes();
  return "o banco de dados não respondeu em " + std::to_string(WholeSecondsUp(EsperaFimAnunciada())) + " s; " +
         std::to_string(pendentes) +
         (pendentes == 1 ? " registro de atendimento fica" : " registros de atendimento ficam") +
         " no diário para a próxima execução";
}

bool TBotCanal::ConcluirFim(bool saiu, bool dito) {
  if (saiu) return true;
  if (FLog && !dito) FLog("Finalizando: " + DesfechoDoFim(saiu));
  // What the worker or the check does once the server answers reaches
  // nothing of the program (these run on this thread only).
  FLog = nullptr;
  OnEstado = nullptr;
  FOnMenuLido = nullptr;
  return false;
}

void EncerrarCanal(std::unique_ptr<TBotCanal> canal) {
  if (!canal || canal->Finalizar()) return;
  // Never destroyed: destroying it would wait for the server. Held here, it
  // is not a leak but what the process still runs at its end.
  static auto* const deixados = new std::vector<std::unique_ptr<TBotCanal>>;
  deixados->push_back(std::move(canal));
}

void TBotCanal::Configurar(const TBotConfiguracao& cfg) {
  FSonda->Configurar(cfg);
  {
    std::lock_guard<std::mutex> guard(FLock);
    FNovaConfiguracao = cfg;
    // The operator corrected the settings: the next attempt comes at once.
    FPausa = 0;
    FProximaTentativa = Clock::time_point{};
  }
  FAcordar.notify_all();
}

void TBotCanal::Verificar() {
  FSonda->Verificar();
}

void TBotCanal::ServidorRespondeu() {
  FSonda->Atividade();
}

void TBotCanal::Sondado(bool responde, const std::string& erro) {
  if (!responde) {
    MudarEstado(TEstadoBanco::Indisponivel, "Banco de dados indisponível: " + erro);
    FAcordar.notify_all();  // the worker's attempts start
    return;
  }
  {
    std::lock_guard<std::mutex> guard(FLock);
    if (FEstado == TEstadoBanco::Conectado) return;
    // The server is back: the worker opens its session again now and says so.
    FVerificar = true;
    FPausa = 0;
    FProximaTentativa = Clock::time_point{};
  }
  FAcordar.notify_all();
}

void TBotCanal::InformarFalha() {
  {
    std::lock_guard<std::mutex> guard(FLock);
    FEstado = TEstadoBanco::Indisponivel;
    FVerificar = true;
  }
  FAcordar.notify_all();
}

void TBotCanal::AplicarConfiguracao(const TBotConfiguracao& cfg) {
  FErroConfiguracao.clear();
  const std::string antes = Destino();
  try {
    ConfigurarConexao(*FConexao, cfg, true);
  } catch (const std::exception& e) {
    FErroConfiguracao = e.what();
  }
  if (Destino() != antes) {
    // Codes read in another database say nothing of this one's rows.
    std::lock_guard<std::mutex> guard(FLock);
    for (TRegistro& registro : FPendentes) registro.codigoAntes.reset();
  }
}

void TBotCanal::RetomarDiario() {
  std::vector<TDiarioRegistros::TLinha> linhas;
  try {
    linhas = FDiario.Recuperar();
  } catch (const std::exception& e) {
    DiarioFalhou(e);
    return;
  }
  const std::string destino = Destino();
  for (TDiarioRegistros::TLinha& linha : linhas) {
    TRegistro registro{linha.numero, std::move(linha.id), std::move(linha.telefone), linha.quando,
                       std::nullopt};
    // A code read on another server or database says nothing of this one's rows.
    if (linha.codigoAntes && linha.destino == destino) registro.codigoAntes = linha.codigoAntes;
    FNumero = std::max(FNumero, linha.numero);
    FPendentes.push_back(std::move(registro));
  }
  if (!linhas.empty())
    Avisar("Registros de atendimento pendentes de uma execução anterior: " + std::to_string(linhas.size()) +
               ", gravados assim que o banco de dados aceitar",
           false);
}

void TBotCanal::DiarioFalhou(const std::exception& e) {
  if (FDiarioFalhou.exchange(true)) return;
  Avisar(std::string(e.what()) + "; os registros de atendimento aguardam só na memória", false);
}

bool TBotCanal::FimChegou() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FParar && Clock::now() >= FFim;
}

std::string TBotCanal::Destino() const {
  return FConexao->HostName() + ":" + std::to_string(FConexao->Port()) + "/" + FConexao->Database();
}

std::size_t TBotCanal::Pendentes() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FPendentes.size();
}

bool TBotCanal::Ocupado() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FOcupado;
}

bool TBotCanal::Fora() const {
  return Estado() == TEstadoBanco::Indisponivel;
}

TEstadoBanco TBotCanal::Estado() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FEstado;
}

int TBotCanal::PrimeiraRetentativa() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FPrimeiraRetentativa;
}
void TBotCanal::SetPrimeiraRetentativa(int ms) {
  std::lock_guard<std::mutex> guard(FLock);
  FPrimeiraRetentativa = std::max(ms, 1);
}
int TBotCanal::IntervaloRetentativa() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FIntervaloRetentativa;
}
void TBotCanal::SetIntervaloRetentativa(int ms) {
  std::lock_guard<std::mutex> guard(FLock);
  FIntervaloRetentativa = std::max(ms, 1);
}
int TBotCanal::EsperaFim() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FEsperaFim;
}
void TBotCanal::SetEsperaFim(int ms) {
  SetEsperaFim(ms, -1);
}
void TBotCanal::SetEsperaFim(int ms, int anunciadaMs) {
  std::lock_guard<std::mutex> guard(FLock);
  FEsperaFim = std::max(ms, 0);
  FEsperaFimAnunciada = anunciadaMs;
}
int TBotCanal::EsperaFimAnunciada() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FEsperaFimAnunciada >= 0 ? FEsperaFimAnunciada : FEsperaFim;
}
int TBotCanal::EsperaMenu() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FEsperaMenu;
}
void TBotCanal::SetEsperaMenu(int ms) {
  std::lock_guard<std::mutex> guard(FLock);
  FEsperaMenu = std::max(ms, 0);
}

TBotMenu TBotCanal::LerMenu() {
  std::unique_lock<std::mutex> guard(FLock);
  // The server is away (the worker tries again on its own), or the worker
  // is still held up by it: the menu last read answers at once. Settings the
  // operator corrected are used from the next read on: the worker tries them
  // first, within the same bound, whether it has taken them yet or not.
  const bool corrigida = FNovaConfiguracao || FTentandoNova;
  if ((FEstado == TEstadoBanco::Indisponivel && !corrigida) || FRetido) return FMenu;
  const unsigned long long pedido = ++FMenuPedido;
  FAcordar.notify_all();
  if (!FMenuPronto.wait_for(guard, std::chrono::milliseconds(FEsperaMenu),
                            [&] { return FMenuLido >= pedido; }))
    FRetido = true;
  return FMenu;
}

void TBotCanal::PrepararMenu() {
  {
    std::lock_guard<std::mutex> guard(FLock);
    ++FMenuPedido;
  }
  FAcordar.notify_all();
}

void TBotCanal::RegistrarAtendimento(const std::string& Id, const std::string& Telefone) {
  {
    std::lock_guard<std::mutex> guard(FLock);
    TRegistro registro{++FNumero, Id, Telefone, Now(), std::nullopt};
    // On the disk before the answer counts as logged.
    try {
      FDiario.Acrescentar({registro.numero, Id, Telefone, registro.quando, std::nullopt, std::string()});
    } catch (const std::exception& e) {
      DiarioFalhou(e);
    }
    FPendentes.push_back(std::move(registro));
  }
  FAcordar.notify_all();
}

bool TBotCanal::AguardarOciosidade(int ms) {
  const auto limite = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(FLock);
      if (FPendentes.empty() && !FOcupado && FMenuLido >= FMenuPedido) break;
    }
    if (Clock::now() >= limite) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The lines and changes of state the worker handed over.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return true;
}

// ---- worker thread ----

void TBotCanal::Executar() {
  std::unique_lock<std::mutex> guard(FLock);
  while (!FParar) {
    const bool lerMenu = FMenuPedido > FMenuLido;
    const bool hora = Clock::now() >= FProximaTentativa;
    // Rows are written at once while the server is well, after the pause
    // otherwise; while it is away the worker looks for it after each pause.
    const bool gravar = !FPendentes.empty() && hora;
    const bool sondar = (FEstado == TEstadoBanco::Indisponivel && hora) || FVerificar;
    if (!lerMenu && !gravar && !sondar) {
      if (FEstado == TEstadoBanco::Conectado && FPendentes.empty()) {
        FAcordar.wait(guard);
      } else {
        FAcordar.wait_until(guard, FProximaTentativa);
      }
      continue;
    }
    const unsigned long long pedido = FMenuPedido;
    FVerificar = false;
    FOcupado = true;
    guard.unlock();
    Trabalhar(lerMenu);
    guard.lock();
    FOcupado = false;
    FTentandoNova = false;
    FRetido = false;
    if (lerMenu) FMenuLido = std::max(FMenuLido, pedido);
    FMenuPronto.notify_all();
  }
  guard.unlock();
  FFimDoTrabalhador.Terminou();
}

void TBotCanal::Trabalhar(bool lerMenu) {
  try {
    GarantirConexao();
    bool nuncaLido;
    {
      std::lock_guard<std::mutex> guard(FLock);
      nuncaLido = !FMenu.lido;
    }
    LerMenuPedido(lerMenu || nuncaLido);
    GravarPendentes();
    FSonda->Atividade();
  } catch (const std::exception& e) {
    Falhou(e);
  } catch (...) {
    Falhou(Exception("erro desconhecido"));
  }
}

void TBotCanal::GarantirConexao() {
  std::optional<TBotConfiguracao> nova;
  {
    std::lock_guard<std::mutex> guard(FLock);
    nova.swap(FNovaConfiguracao);
    FTentandoNova = FTentandoNova || nova.has_value();
  }
  if (nova) AplicarConfiguracao(*nova);
  if (!FErroConfiguracao.empty()) throw Exception(FErroConfiguracao);
  tmx::GarantirConexao(*FConexao);
}

TBotMenu TBotCanal::LerMenuDoBanco() {
  TBotMenu menu;
  IZConnection& con = *FConexao->DbcConnection();
  Ref<IZResultSet> opcoes =
      con.PrepareStatement(Texto("select numero, filtro, resposta from filtros order by numero"))
          ->ExecuteQueryPrepared();
  while (opcoes->Next()) {
    TBotOpcao opcao;
    if (!opcoes->IsNull(1)) opcao.numero = opcoes->GetInt(1);
    opcao.filtro = Utf8(opcoes->GetString(2));
    opcao.resposta = Utf8(opcoes->GetString(3));
    menu.opcoes.push_back(std::move(opcao));
  }
  opcoes->Close();
  Ref<IZResultSet> configuracao =
      con.PrepareStatement(Texto("select nome from configuracao"))->ExecuteQueryPrepared();
  if (configuracao->Next()) menu.nome = Utf8(configuracao->GetString(1));
  configuracao->Close();
  return menu;
}

// A read asked for is answered as soon as the menu is read: the conversation
// waiting for it (its menu or its answer) waits for the read, not for the rows
// the worker writes afterwards.
void TBotCanal::LerMenuPedido(bool sempre) {
  unsigned long long pedido;
  {
    std::lock_guard<std::mutex> guard(FLock);
    pedido = FMenuPedido;
    if (!sempre && pedido <= FMenuLido) return;
  }
  GuardarMenu(LerMenuDoBanco());
  {
    std::lock_guard<std::mutex> guard(FLock);
    FMenuLido = std::max(FMenuLido, pedido);
    FRetido = false;
  }
  FMenuPronto.notify_all();
}

void TBotCanal::GuardarMenu(TBotMenu menu) {
  bool primeiro;
  {
    std::lock_guard<std::mutex> guard(FLock);
    primeiro = !FMenu.lido;
    FMenu = std::move(menu);
  }
  if (!primeiro) return;
  QMetaObject::invokeMethod(
      FContexto.get(),
      [this] {
        if (FOnMenuLido) FOnMenuLido();
      },
      Qt::QueuedConnection);
}

void TBotCanal::SetOnMenuLido(std::function<void()> aviso) {
  FOnMenuLido = std::move(aviso);
}

void TBotCanal::GravarPendentes() {
  for (;;) {
    // The program ends: what is left waits in the journal.
    if (FimChegou()) return;
    // A read of the menu asked meanwhile goes before the next row.
    LerMenuPedido(false);
    TRegistro registro;
    {
      std::lock_guard<std::mutex> guard(FLock);
      if (FPendentes.empty()) break;
      registro = FPendentes.front();
    }
    TResultadoGravacao resultado;
    try {
      resultado = GravarOuDescartar(registro);
    } catch (...) {
      GuardarTentativa(registro);
      throw;
    }
    if (resultado == TResultadoGravacao::Deixado) {
      GuardarTentativa(registro);
      return;
    }
    if (resultado == TResultadoGravacao::Recusado) {
      GuardarTentativa(registro);
      AdiarTentativa();
      return;
    }
    std::lock_guard<std::mutex> guard(FLock);
    FPendentes.pop_front();
    SaiuDaFila(registro);
  }
  Normalizou();
}

void TBotCanal::SaiuDaFila(const TRegistro& registro) {
  try {
    if (FPendentes.empty())
      FDiario.Limpar();
    else
      FDiario.Gravado(registro.numero);
  } catch (const std::exception& e) {
    DiarioFalhou(e);
  }
}

void TBotCanal::Normalizou() {
  TEstadoBanco antes;
  {
    std::lock_guard<std::mutex> guard(FLock);
    antes = FEstado;
    FPausa = 0;
    FProximaTentativa = Clock::time_point{};
  }
  if (antes == TEstadoBanco::Indisponivel)
    MudarEstado(TEstadoBanco::Conectado, "Banco de dados disponível novamente");
  else if (antes == TEstadoBanco::GravacaoRecusada)
    MudarEstado(TEstadoBanco::Conectado, "Banco de dados gravando novamente: registros pendentes gravados");
}

void TBotCanal::GuardarTentativa(const TRegistro& registro) {
  // Only this thread takes rows off the front: it is still this row.
  std::lock_guard<std::mutex> guard(FLock);
  if (!FPendentes.empty()) FPendentes.front().codigoAntes = registro.codigoAntes;
}

TBotCanal::TResultadoGravacao TBotCanal::GravarOuDescartar(TRegistro& registro) {
  try {
    return Gravar(registro) ? TResultadoGravacao::Gravado : TResultadoGravacao::Deixado;
  } catch (const std::exception& e) {
    // A lost connection gave the lock back with it.
    if (!FConexao->PingServer()) throw;
    DevolverVez();
    if (RecusadoPeloConteudo(e)) {
      // The server refused this row itself: it could never be written and
      // must not hold up the rows after it, so the log keeps it instead.
      Avisar("Registro não gravado (" + registro.id + ", " + registro.telefone + "): " + e.what(), false);
      return TResultadoGravacao::Descartado;
    }
    MudarEstado(
        TEstadoBanco::GravacaoRecusada,
        std::string("Registros de atendimento aguardando: o banco de dados recusou a gravação: ") + e.what());
    return TResultadoGravacao::Recusado;
  }
}

bool TBotCanal::Gravar(TRegistro& registro) {
  TomarVez();
  if (registro.codigoAntes) {
    if (JaGravado(registro)) {
      DevolverVez();
      return true;
    }
  } else {
    registro.codigoAntes = MaiorCodigo();
    try {
      FDiario.Tentativa(registro.numero, *registro.codigoAntes, Destino());
    } catch (const std::exception& e) {
      DiarioFalhou(e);
    }
  }
  // The end gave up on this road (a server that did not answer): the next
  // start writes the row from the journal, so this road must not. Looked at
  // after the code is in the journal, so that a row this road does insert
  // is looked for there by the next start, which waits for the insert on
  // the server's lock.
  if (FimChegou()) {
    DevolverVez();
    return false;
  }
  // Date and time of the moment the contact was answered, also for a row
  // written later; id and phone go as parameters, never as SQL text.
  Ref<IZPreparedStatement> insert = FConexao->DbcConnection()->PrepareStatement(
      Texto("insert into registros(data, hora, id, telefone) values(?, ?, ?, ?)"));
  insert->SetDate(1, registro.quando);
  insert->SetTime(2, registro.quando);
  insert->SetString(3, Texto(registro.id));
  insert->SetString(4, Texto(registro.telefone));
  insert->ExecuteUpdatePrepared();
  insert->Close();
  DevolverVez();
  return true;
}

void TBotCanal::TomarVez() {
  Ref<IZPreparedStatement> pedido = FConexao->DbcConnection()->PrepareStatement(
      Texto(std::string("select get_lock(") + kNomeDaVez + ", ?)"));
  pedido->SetInt(1, kEsperaVezSegundos);
  Ref<IZResultSet> resposta = pedido->ExecuteQueryPrepared();
  const bool tomada = resposta->Next() && !resposta->IsNull(1) && resposta->GetInt(1) == 1;
  resposta->Close();
  pedido->Close();
  if (!tomada)
    throw Exception("outra conexão ainda grava um registro de atendimento há mais de " +
                    std::to_string(kEsperaVezSegundos) + " s");
}

void TBotCanal::DevolverVez() {
  try {
    Ref<IZResultSet> resposta =
        FConexao->DbcConnection()
            ->PrepareStatement(Texto(std::string("select release_lock(") + kNomeDaVez + ")"))
            ->ExecuteQueryPrepared();
    resposta->Close();
  } catch (const std::exception&) {
    // the connection is lost: the server gave the lock back with it
  }
}

long long TBotCanal::MaiorCodigo() {
  Ref<IZResultSet> maior = FConexao->DbcConnection()
                               ->PrepareStatement(Texto("select max(codigo) from registros"))
                               ->ExecuteQueryPrepared();
  const long long codigo = maior->Next() ? maior->GetLong(1) : 0;  // NULL (no rows) reads 0
  maior->Close();
  return codigo;
}

// Rows are written one at a time, in order, and the code read before the
// first attempt is above every row written before this one: a row of this
// contact after it is this row.
bool TBotCanal::JaGravado(const TRegistro& registro) {
  Ref<IZPreparedStatement> busca = FConexao->DbcConnection()->PrepareStatement(
      Texto("select codigo from registros where codigo > ? and id = ? and telefone = ? limit 1"));
  busca->SetLong(1, *registro.codigoAntes);
  busca->SetString(2, Texto(registro.id));
  busca->SetString(3, Texto(registro.telefone));
  Ref<IZResultSet> achado = busca->ExecuteQueryPrepared();
  const bool gravado = achado->Next();
  achado->Close();
  busca->Close();
  return gravado;
}

void TBotCanal::Falhou(const std::exception& e) {
  try {
    FConexao->Disconnect();
  } catch (...) {
    // the connection is lost already
  }
  AdiarTentativa();
  MudarEstado(TEstadoBanco::Indisponivel, std::string("Banco de dados indisponível: ") + e.what());
}

void TBotCanal::AdiarTentativa() {
  std::lock_guard<std::mutex> guard(FLock);
  FPausa = FPausa == 0 ? FPrimeiraRetentativa : std::min(FPausa * 2, FIntervaloRetentativa);
  FPausa = std::min(FPausa, FIntervaloRetentativa);
  FProximaTentativa = Clock::now() + std::chrono::milliseconds(FPausa);
}

void TBotCanal::MudarEstado(TEstadoBanco estado, const std::string& linha) {
  {
    std::lock_guard<std::mutex> guard(FLock);
    if (FEstado == estado) return;
    FEstado = estado;
  }
  Avisar(linha, true);
}

void TBotCanal::Avisar(const std::string& linha, bool estadoMudou) {
  QMetaObject::invokeMethod(
      FContexto.get(),
      [this, linha, estadoMudou] {
        if (FLog) FLog(linha);
        if (estadoMudou && OnEstado) OnEstado(Estado());
      },
      Qt::QueuedConnection);
}

}  // namespace tmx
