// A Qt table model over a dataset, so that Qt views serve as the program's
// data grids: the chosen fields as columns with their titles, the rows read
// when the model is reloaded, edits written into the dataset's current row
// (moving to another row posts the pending one, as a data grid does).
#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <string>
#include <vector>

namespace tmx {

class TDataSet;
class TField;

// The text a grid shows for a field: dates "dd/mm/yyyy", times "hh:mm",
// everything else its text.
std::string TextoDoCampo(const TField& field);

class TDataSetTableModel : public QAbstractTableModel {
 public:
  struct TColuna {
    std::string campo;
    std::string titulo;
    int largura = 0;  // pixels; 0 for the view's default
  };

  TDataSetTableModel(TDataSet& dataset, std::vector<TColuna> colunas, bool editavel,
                     QObject* parent = nullptr);

  // Where an edit the dataset refuses is shown (the view's editor cannot
  // carry an exception); the edit is refused either way.
  std::function<void(const std::string& erro)> Falha;

  // Reads the rows of the dataset again (after Open, Post or Cancel).
  void Recarregar();
  const std::vector<TColuna>& Colunas() const { return FColunas; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  void Gravar(const QModelIndex& index, const QVariant& value);

  TDataSet& FDataSet;
  std::vector<TColuna> FColunas;
  bool FEditavel;
  std::vector<std::vector<QString>> FLinhas;
};

}  // namespace tmx
