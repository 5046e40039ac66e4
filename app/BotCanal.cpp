#include "app/BotCanal.h"

#include <QTimer>

#include "datasets/ZConnection.h"
#include "platform/classes/DateUtils.h"
#include "platform/classes/Exception.h"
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

}  // namespace

TBotCanal::TBotCanal(const TBotConfiguracao& cfg, TBotLogLine log)
    : FConexao(std::make_unique<TZConnection>(nullptr)),
      FLog(std::move(log)),
      FArquivo(cfg.ARQUIVO),
      FRetentativa(std::make_unique<QTimer>()) {
  Configurar(cfg);
  FRetentativa->setInterval(30000);
  QObject::connect(FRetentativa.get(), &QTimer::timeout, [this] { GravarPendentes(); });
}

TBotCanal::~TBotCanal() {
  FRetentativa.reset();
  try {
    FConexao->Disconnect();
  } catch (...) {
    // the server is gone already
  }
}

void TBotCanal::Configurar(const TBotConfiguracao& cfg) {
  FErroConfiguracao.clear();
  try {
    ConfigurarConexao(*FConexao, cfg, true);
  } catch (const std::exception& e) {
    FErroConfiguracao = e.what();
  }
}

int TBotCanal::IntervaloRetentativa() const {
  return FRetentativa->interval();
}
void TBotCanal::SetIntervaloRetentativa(int ms) {
  FRetentativa->setInterval(ms);
}

void TBotCanal::GarantirConexao() {
  if (!FErroConfiguracao.empty()) throw Exception(FErroConfiguracao);
  tmx::GarantirConexao(*FConexao);
}

TBotMenu TBotCanal::LerMenu() {
  try {
    GarantirConexao();
    FMenu = LerMenuDoBanco();
    Voltou();
  } catch (const std::exception& e) {
    Falhou(e);
  }
  return FMenu;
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

void TBotCanal::RegistrarAtendimento(const std::string& Id, const std::string& Telefone) {
  FPendentes.push_back({Id, Telefone, Now()});
  GravarPendentes();
}

void TBotCanal::GravarPendentes() {
  if (FPendentes.empty()) return;
  try {
    GarantirConexao();
    while (!FPendentes.empty()) {
      GravarOuDescartar(FPendentes.front());
      FPendentes.pop_front();
    }
    Voltou();
  } catch (const std::exception& e) {
    Falhou(e);
  }
  if (FPendentes.empty()) {
    FRetentativa->stop();
  } else if (!FRetentativa->isActive()) {
    FRetentativa->start();
  }
}

void TBotCanal::GravarOuDescartar(const TRegistro& registro) {
  try {
    Gravar(registro);
  } catch (const std::exception& e) {
    // With the server still answering, the server refused this row itself
    // (a value too long for its column): it could never be written and must
    // not hold up the rows after it, so the log keeps it instead.
    if (!FConexao->PingServer()) throw;
    if (FLog) FLog("Registro não gravado (" + registro.id + ", " + registro.telefone + "): " + e.what());
  }
}

void TBotCanal::Gravar(const TRegistro& registro) {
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
}

void TBotCanal::Falhou(const std::exception& e) {
  try {
    FConexao->Disconnect();
  } catch (...) {
    // the connection is lost already
  }
  if (FFora) return;
  FFora = true;
  if (FLog) FLog(std::string("Banco de dados indisponível: ") + e.what());
}

void TBotCanal::Voltou() {
  if (!FFora) return;
  FFora = false;
  if (FLog) FLog("Banco de dados disponível novamente");
}

}  // namespace tmx
