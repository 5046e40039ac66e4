#include "app/BotDAO.h"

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
  FCanal.reset();
  DestroyComponents();
}

void TBotDAO::Avisar(const std::string& texto) {
  if (FLog) FLog(texto);
}

void TBotDAO::DataModuleCreate() {
  FConfiguracao = LerERPIni(FArquivoIni);
  FCanal = std::make_unique<TBotCanal>(FConfiguracao, FLog, DiarioRegistros(FArquivoIni));
  // The database and its tables first, so that a first start against an
  // empty server connects.
  CriarBanco();
  try {
    ConfigurarConexao(*con, FConfiguracao, true);
    con->Connect();
    _ARQUIVO = FConfiguracao.ARQUIVO;
    FCanal->SetArquivo(_ARQUIVO);
    qconfiguracao->Close();
    qconfiguracao->Open();
    filtros->Close();
    filtros->Open();
  } catch (const std::exception& e) {
    FMensagemInicial = std::string("Instale o MYSQL SERVER ou configure corretamente. ") + e.what();
    Avisar(FMensagemInicial);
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

std::string TBotDAO::RetornaValor(const std::string& SQL, const std::string& Tipo) {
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

bool TBotDAO::AplicarConfiguracao(const TBotConfiguracao& cfg) {
  _ARQUIVO = cfg.ARQUIVO;
  FCanal->SetArquivo(cfg.ARQUIVO);
  const bool mudou = !MesmaConexao(FConfiguracao, cfg);
  if (mudou) {
    ConfigurarConexao(*con, cfg, true);
    FCanal->Configurar(cfg);
  }
  FConfiguracao = cfg;
  return mudou;
}

// The new catalogue replaces the active one, or nothing changes: its file is
// read before the first statement, and both statements commit together.
void TBotDAO::RegistrarCatalogo(const std::string& Arquivo) {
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
