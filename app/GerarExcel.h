// Spreadsheet export of any dataset: an .xlsx workbook (the fields' display
// labels in row 1, one row per record) written to the operator's documents
// folder and opened with the desktop's default application when there is
// one.
#pragma once

#include <functional>
#include <string>

namespace tmx {

class TDataSet;

struct TAcoesPlanilha {
  // A warning box (text, caption).
  std::function<void(const std::string& texto, const std::string& titulo)> Aviso;
  // Opens the written file; the desktop's default application by default.
  std::function<void(const std::string& arquivo)> Abrir;
  // Folder of the workbook; the operator's documents folder when empty.
  std::string Pasta;
};

// The desktop's way of opening a file.
void AbrirNoDesktop(const std::string& arquivo);

// Writes the dataset from its first row: dates and times as date cells,
// numbers as numbers, the rest as text; the columns fitted to their
// contents. Answers the file written, or empty after the
// warnings "Versão do Ms-Excel Incompatível" (no workbook could be made) and
// "Aconteceu um erro desconhecido durante a conversãoda tabela para o
// Ms-Excel".
std::string GerarExcel(TDataSet& dataset, const TAcoesPlanilha& acoes);

}  // namespace tmx
