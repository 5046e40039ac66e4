// A Qt table model over a dataset, so that Qt views serve as the program's
// data grids: the chosen fields as columns with their titles, the rows read
// when the model is reloaded.
//
// An editable grid keeps the operator's work in the model until it is saved:
// changed cells, rows added in its last, empty row and rows deleted. Moving
// from row to row keeps every edit (nothing is lost by leaving a row), and
// the work survives whatever happens to the database session meanwhile:
// Gravar writes it through a freshly opened dataset, finding each row again
// by its key, and a failure leaves it in the grid to be saved again.
#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <string>
#include <vector>

#include "platform/classes/Variant.h"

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

  // `chave` names the field that identifies a row of an editable grid; a
  // grid without one is read-only.
  TDataSetTableModel(TDataSet& dataset, std::vector<TColuna> colunas, std::string chave = {},
                     QObject* parent = nullptr);

  // Where an edit the field refuses is shown (the view's editor cannot carry
  // an exception); the edit is refused either way.
  std::function<void(const std::string& erro)> Falha;

  // Reads the rows of the dataset again; unsaved work is dropped.
  void Recarregar();
  const std::vector<TColuna>& Colunas() const { return FColunas; }
  bool Editavel() const { return !FChave.empty(); }

  // Removes a row from the grid; saving deletes it from the table. The last,
  // empty row is no row and stays.
  void ExcluirLinha(int linha);
  // The grid holds work that is not saved yet.
  bool Alterado() const;
  // Writes the work into the dataset, which must be open on the table's
  // current rows: deleted rows, then changed rows, then new rows in grid
  // order, each posted. Raises at the first failure ("Record not found" for
  // a row that is no longer there) and keeps the work; once it is written
  // (and committed by the caller) Recarregar shows the table as it is.
  void Gravar();
  // No rows and no empty row, without reading the dataset (the table could
  // not be read, or is being read again).
  void Esvaziar();

  struct TLinha {
    std::vector<QString> textos;
    std::vector<bool> alterados;  // per column
    Variant chave;                // as read; unassigned for a new row
    bool nova = false;

    bool Alterada() const;
  };
  // The grid's work apart from the grid, so that it is written on another
  // thread while the grid stays with the operator (Gravar as above).
  struct TEdicoes {
    std::vector<TColuna> colunas;
    std::string chave;
    std::vector<TLinha> linhas;
    std::vector<Variant> excluidas;

    void Gravar(TDataSet& dataset) const;
  };
  TEdicoes Edicoes() const { return {FColunas, FChave, FLinhas, FExcluidas}; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  // The value as the column's field would hold it, in the grid's text;
  // raises the field's own error for a value it refuses.
  std::string Validar(int coluna, const std::string& texto);
  void NovaLinha();

  TDataSet& FDataSet;
  std::vector<TColuna> FColunas;
  std::string FChave;
  std::vector<TLinha> FLinhas;
  std::vector<Variant> FExcluidas;
  bool FLinhaVazia = false;  // the last, empty row is shown
};

}  // namespace tmx
