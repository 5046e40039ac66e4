#include "app/GerarExcel.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "app/DataSetTableModel.h"
#include "automation/RAzaverUtils.h"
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

// A field whose tag is not 0 is left out: its column stays empty, and the
// other fields keep the columns of their positions.
bool Exportado(const TField& campo) {
  return campo.Tag() == 0;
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
      if (!Exportado(campo)) continue;
      EscreverCelula(planilha, linha, lxw_col_t(i), campo, formatos);
      anotar(i, TextoDoCampo(campo));
    }
  }
  for (int i = 0; i < campos; ++i) {
    if (!Exportado(*dataset.Fields()[i])) continue;
    const std::string rotulo = dataset.Fields()[i]->DisplayLabel();
    Verificar(worksheet_write_string(planilha, 0, lxw_col_t(i), rotulo.c_str(), nullptr));
    anotar(i, rotulo);
    Verificar(worksheet_set_column(planilha, lxw_col_t(i), lxw_col_t(i), double(larguras[std::size_t(i)] + 2),
                                   nullptr));
  }
}

// What "xdg-mime <argumentos>" answers (its first line, without parameters
// such as "; charset=binary"), the way the desktop's opener asks; empty when
// it cannot tell within the bound.
QString PerguntarAoDesktop(const QStringList& argumentos) {
  constexpr int kRespostaMs = 5000;
  const QString consulta = QStandardPaths::findExecutable("xdg-mime");
  if (consulta.isEmpty()) return {};
  QProcess processo;
  processo.setStandardInputFile(QProcess::nullDevice());
  processo.start(consulta, argumentos);
  if (!processo.waitForFinished(kRespostaMs)) {
    processo.kill();
    processo.waitForFinished(kRespostaMs);
    return {};
  }
  if (processo.exitStatus() != QProcess::NormalExit || processo.exitCode() != 0) return {};
  const QString resposta = QString::fromLocal8Bit(processo.readAllStandardOutput());
  return resposta.section('\n', 0, 0).section(';', 0, 0).trimmed();
}

// The desktop's program (its .desktop name) for the file's type; empty when
// none is registered.
QString ProgramaPadrao(const QString& arquivo) {
  const QString tipo = PerguntarAoDesktop({"query", "filetype", arquivo});
  return tipo.isEmpty() ? QString() : PerguntarAoDesktop({"query", "default", tipo});
}

}  // namespace

bool AbrirNoDesktop(const std::string& arquivo) {
  const QString caminho = QString::fromStdString(arquivo);
  const QString programa = ProgramaPadrao(caminho);
  const QString abridor = QStandardPaths::findExecutable("xdg-open");
  if (programa.isEmpty() || abridor.isEmpty()) return false;
  // The opener and the program it starts outlive this call (and the
  // program); what they print goes to the console log.
  const std::string log = LogConsoleFile();
  const QString saida = log.empty() ? QProcess::nullDevice() : QString::fromStdString(log);
  LogAdd("Abrindo " + arquivo + " com " + programa.toStdString(), "Exportar");
  QProcess processo;
  processo.setProgram(abridor);
  processo.setArguments({caminho});
  processo.setStandardInputFile(QProcess::nullDevice());
  processo.setStandardOutputFile(saida, QIODevice::Append);
  processo.setStandardErrorFile(saida, QIODevice::Append);
  return processo.startDetached();
}

std::string TextoPlanilhaGravada(const TPlanilhaGravada& planilha) {
  std::string texto = "Planilha gravada em " + planilha.Arquivo;
  if (!planilha.Aberta) texto += "\nNenhum programa de planilhas (.xlsx) está instalado para abri-la.";
  return texto;
}

TPlanilhaGravada GerarExcel(TDataSet& dataset, const TAcoesPlanilha& acoes) {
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
  return {arquivo, acoes.Abrir && acoes.Abrir(arquivo)};
}

}  // namespace tmx
