#include "app/GerarExcel.h"

#include <xlsxwriter.h>

#include <QDesktopServices>
#include <QDir>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <cstdlib>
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

// The operator's documents folder (made when missing); the home folder when
// the desktop names none.
QString PastaDocumentos() {
  QString pasta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (pasta.isEmpty()) pasta = QDir::homePath();
  QDir().mkpath(pasta);
  return pasta;
}

std::string NovoArquivo(const std::string& pasta) {
  const QString dir = pasta.empty() ? PastaDocumentos() : QString::fromStdString(pasta);
  const std::string nome = "Relatorio-" + FormatDateTime("yyyymmdd-hhnnss-zzz", Now()) + ".xlsx";
  return QDir(dir).filePath(QString::fromStdString(nome)).toStdString();
}

void Verificar(lxw_error status) {
  if (status != LXW_NO_ERROR) throw Exception(lxw_strerror(status));
}

// Cell formats of dates and times, shown as the grids show them.
struct TFormatos {
  lxw_format* data;
  lxw_format* hora;
  lxw_format* dataHora;
};

TFormatos CriarFormatos(lxw_workbook* pasta) {
  TFormatos f{workbook_add_format(pasta), workbook_add_format(pasta), workbook_add_format(pasta)};
  format_set_num_format(f.data, "dd/mm/yyyy");
  format_set_num_format(f.hora, "hh:mm");
  format_set_num_format(f.dataHora, "dd/mm/yyyy hh:mm:ss");
  return f;
}

bool Inteiro(TFieldType tipo) {
  switch (tipo) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftLongWord:
    case ftShortint:
    case ftByte:
      return true;
    default:
      return false;
  }
}

bool Decimal(TFieldType tipo) {
  return tipo == ftFloat || tipo == ftCurrency || tipo == ftBCD || tipo == ftFMTBcd || tipo == ftExtended;
}

// The format of a date or time field; null for other fields.
lxw_format* FormatoDeData(TFieldType tipo, const TFormatos& formatos) {
  switch (tipo) {
    case ftDate:
      return formatos.data;
    case ftTime:
      return formatos.hora;
    case ftDateTime:
    case ftTimeStamp:
      return formatos.dataHora;
    default:
      return nullptr;
  }
}

// Dates and times become date cells (a serial day number, which is what a
// TDateTime holds, with a date format) and numbers become numbers, so that
// the spreadsheet sorts and sums them; the rest, an integer beyond a
// double's exact range and a date before the spreadsheet's first day are
// written as their text.
void EscreverCelula(lxw_worksheet* planilha, lxw_row_t linha, lxw_col_t coluna, const TField& campo,
                    const TFormatos& formatos) {
  if (campo.IsNull()) return;
  const TFieldType tipo = campo.DataType();
  constexpr std::int64_t kExato = std::int64_t(1) << 53;
  if (lxw_format* formato = FormatoDeData(tipo, formatos); formato && campo.AsDateTime() >= 0) {
    Verificar(worksheet_write_number(planilha, linha, coluna, campo.AsDateTime(), formato));
  } else if (Inteiro(tipo) && std::llabs(campo.AsLargeInt()) <= kExato) {
    Verificar(worksheet_write_number(planilha, linha, coluna, double(campo.AsLargeInt()), nullptr));
  } else if (Decimal(tipo)) {
    Verificar(worksheet_write_number(planilha, linha, coluna, campo.AsFloat(), nullptr));
  } else {
    Verificar(worksheet_write_string(planilha, linha, coluna, TextoDoCampo(campo).c_str(), nullptr));
  }
}

// Writes the cells and the labels; the widths follow the longest text of each
// column.
void EscreverPlanilha(lxw_workbook* pasta, lxw_worksheet* planilha, TDataSet& dataset) {
  const TFormatos formatos = CriarFormatos(pasta);
  const int campos = dataset.FieldCount();
  std::vector<std::size_t> larguras(std::size_t(campos), 0);
  auto anotar = [&](int coluna, const std::string& texto) {
    larguras[std::size_t(coluna)] = std::max(larguras[std::size_t(coluna)], texto.size());
  };
  dataset.First();
  for (lxw_row_t linha = 1; !dataset.Eof(); ++linha, dataset.Next()) {
    for (int i = 0; i < campos; ++i) {
      const TField& campo = *dataset.Fields()[i];
      EscreverCelula(planilha, linha, lxw_col_t(i), campo, formatos);
      anotar(i, TextoDoCampo(campo));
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
    EscreverPlanilha(pasta, planilha, dataset);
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
