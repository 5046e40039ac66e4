#include "app/GerarExcel.h"

#include <xlsxwriter.h>

#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#include <algorithm>
#include <vector>

#include "app/DataSetTableModel.h"
#include "platform/classes/DateUtils.h"
#include "platform/classes/Exception.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Fields.h"

namespace tmx {

namespace {

constexpr const char* kErro = "Erro";
constexpr const char* kIncompativel = "Versão do Ms-Excel Incompatível";
constexpr const char* kDesconhecido =
    "Aconteceu um erro desconhecido durante a conversãoda tabela para o Ms-Excel";

std::string NovoArquivo(const std::string& pasta) {
  const QString dir = pasta.empty() ? QDir::tempPath() : QString::fromStdString(pasta);
  const std::string nome = "Relatorio-" + FormatDateTime("yyyymmdd-hhnnss-zzz", Now()) + ".xlsx";
  return QDir(dir).filePath(QString::fromStdString(nome)).toStdString();
}

void Verificar(lxw_error status) {
  if (status != LXW_NO_ERROR) throw Exception(lxw_strerror(status));
}

// Writes the cells and the labels; the widths follow the longest text of each
// column.
void EscreverPlanilha(lxw_worksheet* planilha, TDataSet& dataset) {
  const int campos = dataset.FieldCount();
  std::vector<std::size_t> larguras(std::size_t(campos), 0);
  auto anotar = [&](int coluna, const std::string& texto) {
    larguras[std::size_t(coluna)] = std::max(larguras[std::size_t(coluna)], texto.size());
  };
  dataset.First();
  for (lxw_row_t linha = 1; !dataset.Eof(); ++linha, dataset.Next()) {
    for (int i = 0; i < campos; ++i) {
      const TField& campo = *dataset.Fields()[i];
      const std::string texto = TextoDoCampo(campo);
      if (campo.DataType() == ftDate) {
        const std::string entre = "\"" + texto + "\"";
        Verificar(worksheet_write_string(planilha, linha, lxw_col_t(i), entre.c_str(), nullptr));
        anotar(i, entre);
      } else if (campo.DataType() == ftFloat && !campo.IsNull()) {
        Verificar(worksheet_write_number(planilha, linha, lxw_col_t(i), campo.AsFloat(), nullptr));
        anotar(i, texto);
      } else {
        Verificar(worksheet_write_string(planilha, linha, lxw_col_t(i), texto.c_str(), nullptr));
        anotar(i, texto);
      }
    }
  }
  for (int i = 0; i < campos; ++i) {
    const std::string rotulo = dataset.Fields()[i]->DisplayLabel();
    Verificar(worksheet_write_string(planilha, 0, lxw_col_t(i), rotulo.c_str(), nullptr));
    anotar(i, rotulo);
    Verificar(worksheet_set_column(planilha, lxw_col_t(i), lxw_col_t(i), double(larguras[std::size_t(i)] + 2),
                                   nullptr));
  }
}

}  // namespace

void AbrirNoDesktop(const std::string& arquivo) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(arquivo)));
}

std::string GerarExcel(TDataSet& dataset, const TAcoesPlanilha& acoes) {
  auto avisar = [&](const char* texto) {
    if (acoes.Aviso) acoes.Aviso(texto, kErro);
  };
  const std::string arquivo = NovoArquivo(acoes.Pasta);
  lxw_workbook* pasta = workbook_new(arquivo.c_str());
  lxw_worksheet* planilha = pasta ? workbook_add_worksheet(pasta, nullptr) : nullptr;
  if (!planilha) {
    avisar(kIncompativel);
    avisar(kDesconhecido);
    if (pasta) workbook_close(pasta);
    return {};
  }
  try {
    EscreverPlanilha(planilha, dataset);
  } catch (const std::exception&) {
    workbook_close(pasta);
    QFile::remove(QString::fromStdString(arquivo));
    avisar(kDesconhecido);
    return {};
  }
  if (workbook_close(pasta) != LXW_NO_ERROR) {
    avisar(kDesconhecido);
    return {};
  }
  if (acoes.Abrir) acoes.Abrir(arquivo);
  return arquivo;
}

}  // namespace tmx
