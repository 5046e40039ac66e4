/*
 * Shows a dataset in a Qt table through an in-memory copy of its rows as text. Recarregar fills
 * the copy, setData and ExcluirLinha change only the copy and note what changed, and Gravar
 * replays those notes on the dataset. Rows keep the key they were loaded with, which is how a
 * later save finds their records. An optional empty last row exists only in the row count, not in
 * FLinhas.
 */
#include "app/DataSetTableModel.h"

#include <algorithm>

#include "platform/classes/DateUtils.h"
#include "platform/classes/Exception.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/Fields.h"

namespace tmx {

std::string TextoDoCampo(const TField& field) {
  // A null field shows as blank. Times lose their seconds here (14:05:30 shows as 14:05), which is
  // one reason why saving writes only the cells that were edited.
  if (field.IsNull()) return {};
  switch (field.DataType()) {
    case ftDate:
      return FormatDateTime("dd/mm/yyyy", field.AsDateTime());
    case ftTime:
      return FormatDateTime("hh:nn", field.AsDateTime());
    default:
      return field.AsString();
  }
}

TDataSetTableModel::TDataSetTableModel(TDataSet& dataset, std::vector<TColuna> colunas, std::string chave,
                                       QObject* parent)
    : QAbstractTableModel(parent),
      FDataSet(dataset),
      FColunas(std::move(colunas)),
      FChave(std::move(chave)) {}

// Edits and deletions not yet saved are dropped with the old copy.
void TDataSetTableModel::Recarregar() {
  beginResetModel();
  FLinhas.clear();
  FExcluidas.clear();
  // New rows can be added to a table that could be read.
  FLinhaVazia = Editavel() && FDataSet.Active();
  if (FDataSet.Active()) {
    // The loop below moves the dataset's cursor, so the current record is remembered and restored
    // afterwards; 0 means there was none to return to.
    const int atual = FDataSet.IsEmpty() ? 0 : FDataSet.RecNo();
    const TField* chave = Editavel() ? FDataSet.FieldByName(FChave) : nullptr;
    for (FDataSet.First(); !FDataSet.Eof(); FDataSet.Next()) {
      TLinha linha;
      for (const TColuna& c : FColunas) {
        // A column whose field the dataset lacks stays blank, which keeps the texts aligned with
        // FColunas.
        const TField* field = FDataSet.FindField(c.campo);
        linha.textos.push_back(field ? QString::fromStdString(TextoDoCampo(*field)) : QString());
      }
      linha.alterados.assign(FColunas.size(), false);
      // Kept as the field's value, apart from the displayed texts, so the record can still be
      // located after its key column is edited.
      if (chave) linha.chave = chave->AsVariant();
      FLinhas.push_back(std::move(linha));
    }
    if (atual > 0) FDataSet.SetRecNo(atual);
  }
  endResetModel();
}

int TDataSetTableModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return int(FLinhas.size()) + (FLinhaVazia ? 1 : 0);
}

int TDataSetTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(FColunas.size());
}

QVariant TDataSetTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  // This row has no entry in FLinhas, so it must be answered before the indexing below.
  if (std::size_t(index.row()) >= FLinhas.size()) return QString();  // the last, empty row
  return FLinhas[std::size_t(index.row())].textos[std::size_t(index.column())];
}

bool TDataSetTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!Editavel() || !index.isValid() || role != Qt::EditRole || index.row() >= rowCount()) return false;
  QString texto;
  const std::string digitado = value.toString().toStdString();
  try {
    // Validated before any row is created, so a refused value leaves the table as it was.
    texto = QString::fromStdString(Validar(index.column(), digitado));
  } catch (const EConvertError&) {
    // The field's conversion speaks the database library's English; the
    // operator is told in the program's words.
    if (Falha)
      Falha("'" + digitado + "' não é um valor válido para " + FColunas[std::size_t(index.column())].titulo +
            ".");
    return false;
  } catch (const std::exception& e) {
    // Said in the program's words first, then the field's own text.
    if (Falha)
      Falha("'" + digitado + "' não foi aceito em " + FColunas[std::size_t(index.column())].titulo + ".\n" +
            e.what());
    return false;
  }
  if (std::size_t(index.row()) == FLinhas.size()) {
    if (texto.isEmpty()) return true;  // nothing typed into the empty row
    // The new row takes the index the empty row had, so `index` stays right. The reference below
    // is taken only afterwards, because adding to FLinhas may move its elements.
    NovaLinha();
  }
  TLinha& linha = FLinhas[std::size_t(index.row())];
  linha.textos[std::size_t(index.column())] = texto;
  linha.alterados[std::size_t(index.column())] = true;
  emit dataChanged(index, index);
  return true;
}

// The field's own conversion on a scratch record that is never posted: the
// grid refuses at once what saving would refuse, and shows the value as the
// field holds it.
std::string TDataSetTableModel::Validar(int coluna, const std::string& texto) {
  TField* field = FDataSet.FieldByName(FColunas[std::size_t(coluna)].campo);
  FDataSet.Append();
  try {
    field->SetAsString(texto);
    // Read before Cancel, which discards the scratch record. Both paths cancel, so the dataset is
    // not left in insert state.
    std::string valor = TextoDoCampo(*field);
    FDataSet.Cancel();
    return valor;
  } catch (...) {
    FDataSet.Cancel();
    throw;
  }
}

// The empty row becomes a new row and a new empty row follows it.
void TDataSetTableModel::NovaLinha() {
  // The view is told of an insertion after the empty row: with 3 stored rows the count is 4, the
  // empty row at index 3 becomes the new one and index 4 is announced as the next empty row.
  const int fim = rowCount();
  beginInsertRows({}, fim, fim);
  TLinha linha;
  linha.textos.assign(FColunas.size(), QString());
  linha.alterados.assign(FColunas.size(), false);
  linha.nova = true;
  FLinhas.push_back(std::move(linha));
  endInsertRows();
}

void TDataSetTableModel::ExcluirLinha(int linha) {
  if (linha < 0 || std::size_t(linha) >= FLinhas.size()) return;
  // The key must be saved before the row is erased. A new row has no record in the dataset yet, so
  // dropping it from the copy is enough.
  if (!FLinhas[std::size_t(linha)].nova) FExcluidas.push_back(FLinhas[std::size_t(linha)].chave);
  beginRemoveRows({}, linha, linha);
  FLinhas.erase(FLinhas.begin() + linha);
  endRemoveRows();
}

bool TDataSetTableModel::TLinha::Alterada() const {
  return std::find(alterados.begin(), alterados.end(), true) != alterados.end();
}

bool TDataSetTableModel::Alterado() const {
  return !FExcluidas.empty() ||
         std::any_of(FLinhas.begin(), FLinhas.end(), [](const TLinha& linha) { return linha.Alterada(); });
}

void TDataSetTableModel::Gravar() {
  Edicoes().Gravar(FDataSet);
}

void TDataSetTableModel::Esvaziar() {
  beginResetModel();
  FLinhas.clear();
  FExcluidas.clear();
  // Unlike after Recarregar, no empty row is offered, so the row count is 0 until the next load.
  FLinhaVazia = false;
  endResetModel();
}

void TDataSetTableModel::TEdicoes::Gravar(TDataSet& dataset) const {
  auto localizar = [&](const Variant& valor) {
    // A record no longer found raises an error, so that Delete or Edit cannot act on whichever
    // record is current.
    if (!dataset.Locate(chave, valor, 0)) DatabaseError(SRecordNotFound, &dataset);
  };
  // Deletions go first, so a key they free can be used again by a row written below.
  for (const Variant& valor : excluidas) {
    localizar(valor);
    dataset.Delete();
  }
  for (const TLinha& linha : linhas) {
    if (!linha.Alterada()) continue;
    if (linha.nova) {
      dataset.Append();
    } else {
      localizar(linha.chave);
      dataset.Edit();
    }
    // Unedited columns are not assigned: existing records keep their full values, such as a time's
    // seconds, and new ones keep whatever Append gave them.
    for (std::size_t c = 0; c < colunas.size(); ++c)
      if (linha.alterados[c]) dataset.FieldByName(colunas[c].campo)->SetAsString(linha.textos[c].toStdString());
    dataset.Post();
  }
}

QVariant TDataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Stored rows are numbered from 1 and the empty row shows "*": with 3 rows, sections 0 to 2 read
  // 1 to 3.
  if (orientation == Qt::Vertical) return std::size_t(section) < FLinhas.size() ? QVariant(section + 1) : "*";
  if (section < 0 || std::size_t(section) >= FColunas.size()) return {};
  return QString::fromStdString(FColunas[std::size_t(section)].titulo);
}

Qt::ItemFlags TDataSetTableModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  // This covers the empty row too, since typing into it is how a row is added.
  if (Editavel()) f |= Qt::ItemIsEditable;
  return f;
}

}  // namespace tmx
