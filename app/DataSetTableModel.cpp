#include "app/DataSetTableModel.h"

#include "platform/classes/DateUtils.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/Fields.h"

namespace tmx {

std::string TextoDoCampo(const TField& field) {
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

TDataSetTableModel::TDataSetTableModel(TDataSet& dataset, std::vector<TColuna> colunas, bool editavel,
                                       QObject* parent)
    : QAbstractTableModel(parent), FDataSet(dataset), FColunas(std::move(colunas)), FEditavel(editavel) {}

void TDataSetTableModel::Recarregar() {
  beginResetModel();
  FLinhas.clear();
  if (FDataSet.Active()) {
    const int atual = FDataSet.IsEmpty() ? 0 : FDataSet.RecNo();
    for (FDataSet.First(); !FDataSet.Eof(); FDataSet.Next()) {
      std::vector<QString> linha;
      for (const TColuna& c : FColunas) {
        const TField* field = FDataSet.FindField(c.campo);
        linha.push_back(field ? QString::fromStdString(TextoDoCampo(*field)) : QString());
      }
      FLinhas.push_back(std::move(linha));
    }
    if (atual > 0) FDataSet.SetRecNo(atual);
  }
  endResetModel();
}

int TDataSetTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(FLinhas.size());
}

int TDataSetTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(FColunas.size());
}

QVariant TDataSetTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  return FLinhas[std::size_t(index.row())][std::size_t(index.column())];
}

bool TDataSetTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!FEditavel || !index.isValid() || role != Qt::EditRole) return false;
  try {
    Gravar(index, value);
  } catch (const std::exception& e) {
    if (Falha) Falha(e.what());
    return false;
  }
  emit dataChanged(index, index);
  return true;
}

void TDataSetTableModel::Gravar(const QModelIndex& index, const QVariant& value) {
  // Moving to another row posts the row being edited there.
  const int linha = index.row() + 1;
  if (FDataSet.RecNo() != linha) FDataSet.SetRecNo(linha);
  // A dataset that lost rows since the grid read it stops at its last row:
  // that row is not the one edited.
  if (FDataSet.RecNo() != linha) DatabaseError(SRecordNotFound, &FDataSet);
  if (FDataSet.State() != dsEdit && FDataSet.State() != dsInsert) FDataSet.Edit();
  TField* field = FDataSet.FieldByName(FColunas[std::size_t(index.column())].campo);
  field->SetAsString(value.toString().toStdString());
  FLinhas[std::size_t(index.row())][std::size_t(index.column())] =
      QString::fromStdString(TextoDoCampo(*field));
}

QVariant TDataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  if (section < 0 || std::size_t(section) >= FColunas.size()) return {};
  return QString::fromStdString(FColunas[std::size_t(section)].titulo);
}

Qt::ItemFlags TDataSetTableModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (FEditavel) f |= Qt::ItemIsEditable;
  return f;
}

}  // namespace tmx
