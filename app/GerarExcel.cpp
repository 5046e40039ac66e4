#include "app/GerarExcel.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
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

// The desktop's folders of one kind: the variable's list, or its default.
QStringList PastasXdg(const char* variavel, const QString& padrao) {
  const QString lista = qEnvironmentVariable(variavel);
  QStringList pastas = (lista.isEmpty() ? padrao : lista).split(':', Qt::SkipEmptyParts);
  for (QString& pasta : pastas)
    if (pasta.endsWith('/') && pasta.size() > 1) pasta.chop(1);
  return pastas;
}

QStringList PastasDeConfiguracao() {
  return PastasXdg("XDG_CONFIG_HOME", QDir::homePath() + "/.config") +
         PastasXdg("XDG_CONFIG_DIRS", "/etc/xdg");
}

// The "applications" folders of the desktop's data, the user's first.
QStringList PastasDeProgramas() {
  QStringList pastas = PastasXdg("XDG_DATA_HOME", QDir::homePath() + "/.local/share") +
                       PastasXdg("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
  for (QString& pasta : pastas) pasta += "/applications";
  return pastas;
}

// The file of a .desktop name: in the first applications folder that holds
// it, as "vendor/name" for "vendor-name", or in the folder or a subfolder.
QString ArquivoDoPrograma(const QString& desktop) {
  for (const QString& pasta : PastasDeProgramas()) {
    if (!QFileInfo(pasta).isDir()) continue;
    // As the desktop's tools look it up: the vendor is what comes before the
    // last dash, the name what follows the first.
    if (desktop.contains('-')) {
      const QString arquivo =
          pasta + '/' + desktop.left(desktop.lastIndexOf('-')) + '/' + desktop.mid(desktop.indexOf('-') + 1);
      if (QFileInfo(arquivo).isReadable()) return arquivo;
    }
    if (QFileInfo(pasta + '/' + desktop).isReadable()) return pasta + '/' + desktop;
    for (const QString& sub : QDir(pasta).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
      if (QFileInfo(pasta + '/' + sub + '/' + desktop).isReadable()) return pasta + '/' + sub + '/' + desktop;
  }
  return {};
}

// Whether the program a .desktop name stands for is installed: its file is
// there and the program its Exec line starts too.
bool ProgramaInstalado(const QString& desktop) {
  QFile arquivo(ArquivoDoPrograma(desktop));
  if (arquivo.fileName().isEmpty() || !arquivo.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  static const QRegularExpression kExec("^Exec(\\[[^]=]*\\])?=(.*)$");
  while (!arquivo.atEnd()) {
    const QRegularExpressionMatch linha = kExec.match(QString::fromUtf8(arquivo.readLine()).trimmed());
    if (!linha.hasMatch()) continue;
    const QString programa = linha.captured(2).section(' ', 0, 0, QString::SectionSkipEmpty);
    return !programa.isEmpty() && !QStandardPaths::findExecutable(programa).isEmpty();
  }
  return false;
}

// The program files of a folder and its subfolders that declare the type,
// in name order.
void ProgramasQueDeclaram(const QString& pasta, const QString& tipo, QStringList& arquivos) {
  const QDir dir(pasta);
  for (const QString& nome : dir.entryList({"*.desktop"}, QDir::Files, QDir::Name)) {
    QFile arquivo(dir.filePath(nome));
    if (arquivo.open(QIODevice::ReadOnly) && arquivo.readAll().contains((tipo + ';').toUtf8()))
      arquivos << dir.filePath(nome);
  }
  for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
    ProgramasQueDeclaram(dir.filePath(sub), tipo, arquivos);
}

// With no list naming one: the program that declares the type with the
// highest "InitialPreference" (the first found among equals).
QString ProgramaQueDeclaraOTipo(const QString& tipo) {
  QString escolhido;
  int preferencia = -1;
  static const QRegularExpression kPreferencia("InitialPreference=(\\d+)");
  for (const QString& pasta : PastasDeProgramas()) {
    QStringList arquivos;
    ProgramasQueDeclaram(pasta, tipo, arquivos);
    for (const QString& caminho : arquivos) {
      QFile arquivo(caminho);
      if (!arquivo.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
      const QRegularExpressionMatch achado = kPreferencia.match(QString::fromUtf8(arquivo.readAll()));
      const int esta = achado.hasMatch() ? achado.captured(1).toInt() : 0;
      if (esta > preferencia) {
        preferencia = esta;
        escolhido = QFileInfo(caminho).fileName();
      }
    }
  }
  return escolhido;
}

// The program a "mimeapps.list" names first for the type as its default
// ("tipo=a.desktop;b.desktop;"), when it is installed. Only the first: the
// desktop's opener asks the desktop's query tool, which looks no further,
// and a program named after it would not be the one that opens the file.
QString ProgramaDaLista(const QString& lista, const QString& tipo) {
  QFile arquivo(lista);
  if (!arquivo.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  bool naSecao = false;
  while (!arquivo.atEnd()) {
    const QString linha = QString::fromUtf8(arquivo.readLine()).trimmed();
    if (linha.startsWith('[')) {
      naSecao = linha == "[Default Applications]";
    } else if (naSecao && linha.startsWith(tipo + '=')) {
      const QString desktop = linha.mid(tipo.size() + 1).section(';', 0, 0).trimmed();
      return ProgramaInstalado(desktop) ? desktop : QString();
    }
  }
  return {};
}

// The first program a cache of the installed programs names for the type
// ("tipo=a.desktop;b.desktop;", in any section), as registered.
QString ProgramaDoCache(const QString& cache, const QString& tipo) {
  QFile arquivo(cache);
  if (!arquivo.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  while (!arquivo.atEnd()) {
    const QString linha = QString::fromUtf8(arquivo.readLine()).trimmed();
    if (linha.startsWith(tipo + '=')) return linha.mid(tipo.size() + 1).section(';', 0, 0).trimmed();
  }
  return {};
}

// The desktop's default program (its .desktop name) for a file type, by the
// desktop's own lists: the "mimeapps.list" files of the configuration and
// data folders (the current desktop's own first), then the caches the
// installed programs registered, then the programs that declare the type.
// Read here, as the desktop's own query tool reads them, rather than asked of
// that tool: a shell script whose answer on a busy machine took longer than
// the window may wait, and the workbook was then said to have no program.
QString ProgramaPadraoDoTipo(const QString& tipo) {
  QStringList prefixos;
  for (const QString& desktop : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(':', Qt::SkipEmptyParts))
    prefixos << desktop.toLower() + '-';
  prefixos << QString();
  for (const QString& pasta : PastasDeConfiguracao() + PastasDeProgramas())
    for (const QString& prefixo : prefixos) {
      const QString programa = ProgramaDaLista(pasta + '/' + prefixo + "mimeapps.list", tipo);
      if (!programa.isEmpty()) return programa;
    }
  for (const QString& pasta : PastasDeProgramas())
    for (const QString& prefixo : {qEnvironmentVariable("XDG_MENU_PREFIX"), QString()})
      for (const char* lista : {"defaults.list", "mimeinfo.cache"}) {
        const QString programa = ProgramaDoCache(pasta + '/' + prefixo + lista, tipo);
        if (!programa.isEmpty()) return programa;
      }
  return ProgramaQueDeclaraOTipo(tipo);
}

// The desktop's program (its .desktop name) for the file's type; empty when
// none is registered.
QString ProgramaPadrao(const QString& arquivo) {
  const QMimeType tipo = QMimeDatabase().mimeTypeForFile(arquivo);
  return tipo.isValid() && !tipo.isDefault() ? ProgramaPadraoDoTipo(tipo.name()) : QString();
}

}  // namespace

std::string ProgramaPadraoDoDesktop(const std::string& tipo) {
  return ProgramaPadraoDoTipo(QString::fromStdString(tipo)).toStdString();
}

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
