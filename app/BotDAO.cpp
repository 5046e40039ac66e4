#include "app/BotDAO.h"

#include <chrono>
#include <vector>

#include "datasets/ZConnection.h"
#include "datasets/ZDataset.h"
#include "datasets/ZSqlProcessor.h"
#include "platform/classes/Exception.h"
#include "platform/classes/Streams.h"

namespace tmx {

std::string DiarioRegistros(const std::string& arquivoIni) {
  const std::size_t barra = arquivoIni.find_last_of('/');
  return (barra == std::string::npos ? std::string() : arquivoIni.substr(0, barra + 1)) + "RegistrosPendentes.txt";
}

TBotDAO::TBotDAO(TComponent* owner, const std::string& arquivoIni, TBotLogLine log)
    : TComponent(owner), FArquivoIni(arquivoIni), FLog(std::move(log)) {
  con = new TZConnection(this);
  // Its work runs on the data module's queue, which never touches the
  // screen (the SQL-wait cursor is the GUI's).
  con->SetSQLHourGlass(false);
  conScript = new TZConnection(this);
  qaux = new TZQuery(this);
  qaux->SetConnection(con);
  qconfiguracao = new TZQuery(this);
  qconfiguracao->SetConnection(con);
  qconfiguracao->SetCachedUpdates(true);
  qconfiguracao->SQL().SetText("select * from configuracao");
  filtros = new TZQuery(this);
  filtros->SetConnection(con);
  filtros->SQL().SetText("select * from filtros order by numero");
  Processor = new TZSQLProcessor(this);
  DataModuleCreate();
}

TBotDAO::~TBotDAO() {
  FFila.reset();  // the work on `con` ends before the connection goes
  EncerrarCanal(std::move(FCanal));
  DestroyComponents();
}

void EncerrarDAO(std::unique_ptr<TBotDAO> dao, const TEsperaDoFim& esperar) {
  if (!dao) return;
  const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(dao->Canal().EsperaFim());
  dao->FFila->PedirParada();
  bool canalSaiu = false, filaParou = false;
  const auto espera = [&] {
    canalSaiu = dao->Canal().AguardarFim();  // the same wait: the road and the queue end side by side
    filaParou = dao->FFila->Parou(fim);
    return dao->Canal().DesfechoDoFim(canalSaiu);
  };
  if (esperar)
    esperar(espera);
  else
    espera();
  dao->Canal().ConcluirFim(canalSaiu, static_cast<bool>(esperar));
  if (filaParou) return;  // freed here, the queue's thread done
  static auto* const deixados = new std::vector<std::unique_ptr<TBotDAO>>;
  deixados->push_back(std::move(dao));
}

void TBotDAO::Avisar(const std::string& texto) {
  if (FLog) FLog(texto);
}

void TBotDAO::DataModuleCreate() {
  FConfiguracao = LerERPIni(FArquivoIni);
  FCanal = std::make_unique<TBotCanal>(FConfiguracao, FLog, DiarioRegistros(FArquivoIni));
  FCanal->OnEstado = [this](TEstadoBanco estado) {
    const auto ouvintes = FOuvintes;  // a listener may leave while it is told
    for (const auto& [numero, ouvinte] : ouvintes)
      if (ouvinte) ouvinte(estado);
  };
  if (!FFila) FFila = std::make_unique<TBotFilaBanco>();
  // The database and its tables first, so that a first start against an
  // empty server connects.
  CriarBanco();
  // The attachment is a file beside the program, not data of the server: a
  // program started before its database sends it from the first answer on.
  AplicarArquivo(FConfiguracao.ARQUIVO);
  try {
    ConfigurarConexao(*con, FConfiguracao, true);
    con->Connect();
    qconfiguracao->Close();
    qconfiguracao->Open();
    filtros->Close();
    filtros->Open();
  } catch (const std::exception& e) {
    FMensagemInicial = std::string("Instale o MYSQL SERVER ou configure corretamente. ") + e.what();
    Avisar(FMensagemInicial);
    FCanal->InformarFalha();
  }
  if (qconfiguracao->Active() && !qconfiguracao->IsEmpty()) {
    _filtros = qconfiguracao->FieldByName("filtros")->AsString();
    _mensagem = qconfiguracao->FieldByName("mensagem")->AsString();
  }
  qconfiguracao->Close();
}

bool TBotDAO::CriarBanco() {
  // The script runs at the data module's creation and again when the main
  // window is created: the same failure is reported once.
  std::string falha;
  const bool criado =
      tmx::CriarBanco(*Processor, *conScript, FConfiguracao, [&falha](const std::string& l) { falha = l; });
  if (!falha.empty() && falha != FUltimaFalhaCriacao) Avisar(falha);
  FUltimaFalhaCriacao = falha;
  return criado;
}

void TBotDAO::Executar(TBotFilaBanco::TTrabalho trabalho, TBotFilaBanco::TFim fim, std::weak_ptr<void> dono) {
  FFila->Enfileirar(std::move(trabalho),
                    [this, fim = std::move(fim), dono = std::move(dono)](std::exception_ptr falha) {
                      if (falha || FCanal->Estado() != TEstadoBanco::Conectado)
                        FCanal->Verificar();
                      else
                        FCanal->ServidorRespondeu();
                      if (!dono.expired() && fim) fim(falha);
                    });
}

int TBotDAO::OuvirEstadoBanco(std::function<void(TEstadoBanco)> ouvinte) {
  FOuvintes[++FUltimoOuvinte] = std::move(ouvinte);
  return FUltimoOuvinte;
}

void TBotDAO::DeixarDeOuvirEstadoBanco(int numero) {
  FOuvintes.erase(numero);
}

std::string TBotDAO::RetornaValor(const std::string& SQL, const std::string& Tipo) {
  std::lock_guard<std::recursive_mutex> uso(FFila->Uso());
  std::string resultado;
  try {
    GarantirConexao(*con);
    qaux->Close();
    qaux->SQL().SetText(SQL);
    if (Tipo == "E") {
      qaux->ExecSQL();
      resultado = "OK";
    } else {
      qaux->Open();
      resultado = qaux->Fields()[0]->AsString();
    }
    qaux->Close();
  } catch (const std::exception& e) {
    try {
      qaux->Close();
    } catch (...) {
      // the first error is the one reported
    }
    throw Exception("Erro na execução do SQL: \r \"" + qaux->SQL().Text() + "\" \r ERRO: " + e.what());
  }
  return resultado;
}

void TBotDAO::AplicarArquivo(const std::string& arquivo) {
  _ARQUIVO = arquivo;
  FCanal->SetArquivo(arquivo);
}

bool TBotDAO::AplicarConfiguracao(const TBotConfiguracao& cfg) {
  std::lock_guard<std::recursive_mutex> uso(FFila->Uso());
  const bool mudou = !MesmaConexao(FConfiguracao, cfg);
  if (mudou) {
    ConfigurarConexao(*con, cfg, true);
    FCanal->Configurar(cfg);
  }
  FConfiguracao = cfg;
  return mudou;
}

void TBotDAO::ExperimentarConfiguracao(const TBotConfiguracao& cfg) {
  std::lock_guard<std::recursive_mutex> uso(FFila->Uso());
  ConfigurarConexao(*con, cfg, true);
}

void TBotDAO::RestaurarConfiguracao() {
  std::lock_guard<std::recursive_mutex> uso(FFila->Uso());
  ConfigurarConexao(*con, FConfiguracao, true);
}

// The new catalogue replaces the active one, or nothing changes: its file is
// read before the first statement, and both statements commit together.
void TBotDAO::RegistrarCatalogo(const std::string& Arquivo) {
  std::lock_guard<std::recursive_mutex> uso(FFila->Uso());
  GarantirConexao(*con);
  qaux->Close();
  qaux->SQL().SetText("INSERT INTO catalogo (data, catalogo, ativo) VALUES(current_date, :file, \"S\") ");
  qaux->ParamByName("file").LoadFromFile(Arquivo, ftBlob);
  con->StartTransaction();
  try {
    con->ExecuteDirect("update catalogo set ativo = \"N\"");
    qaux->ExecSQL();
    con->Commit();
  } catch (...) {
    try {
      con->Rollback();
    } catch (...) {
      // the first error is the one reported
    }
    throw;
  }
}

std::unique_ptr<TMemoryStream> TBotDAO::MostrarCatalogo() {
  std::lock_guard<std::recursive_mutex> uso(FFila->Uso());
  GarantirConexao(*con);
  qaux->Close();
  qaux->SQL().SetText("SELECT catalogo FROM catalogo WHERE ativo = \"S\"");
  auto stream = std::make_unique<TMemoryStream>();
  try {
    qaux->Open();
    const TBytes bytes = qaux->FieldByName("catalogo")->AsBytes();
    if (!bytes.empty()) stream->Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    stream->SetPosition(0);
  } catch (...) {
    qaux->Close();
    throw;
  }
  qaux->Close();
  return stream;
}

}  // namespace tmx
