// Spreadsheet export of any dataset: an .xlsx workbook (the fields' display
// labels in row 1, one row per record) written to the operator's documents
// folder and opened with the desktop's program for .xlsx files when one is
// registered.
#pragma once

#include <functional>
#include <string>

namespace tmx {

class TDataSet;

struct TAcoesPlanilha {
  // A warning box (text, caption).
  std::function<void(const std::string& texto, const std::string& titulo)> Aviso;
  // Opens the written file and answers whether a program took it; the
  // desktop's program for the file's type by default.
  std::function<bool(const std::string& arquivo)> Abrir;
  // Folder of the workbook; the operator's documents folder when empty.
  std::string Pasta;
};

// What an export wrote: the file (empty after a failure, which has been
// shown) and whether a program opened it.
struct TPlanilhaGravada {
  std::string Arquivo;
  bool Aberta = false;
};

// Opens the file with the desktop's program for its type (as the desktop's
// "mimeapps.list" files name it), through the desktop's opener, whose output goes to the program's
// console log, never to its terminal. With no program registered for the
// type it opens nothing (the desktop's opener would fall back to a web
// browser) and answers false.
bool AbrirNoDesktop(const std::string& arquivo);

// The desktop's default program (its .desktop name) for a file type, as
// the desktop's "mimeapps.list" files and the programs' registered caches
// name it: the first one installed; empty when none is.
std::string ProgramaPadraoDoDesktop(const std::string& tipo);

// The window's text about a written workbook: where it is, and that no
// program opened it when none did.
std::string TextoPlanilhaGravada(const TPlanilhaGravada& planilha);

// Writes the dataset from its first row, each field in the column of its
// position, a field whose tag is not 0 leaving its column empty: dates and
// times as date cells, numbers as numbers, the rest as text; the columns
// fitted to their contents; then opens the file with `acoes.Abrir`. Answers
// the file written and whether it opened; an empty file name after the
// warnings "Versão do Ms-Excel Incompatível" (no workbook could be made) and
// "Aconteceu um erro desconhecido durante a conversãoda tabela para o
// Ms-Excel".
TPlanilhaGravada GerarExcel(TDataSet& dataset, const TAcoesPlanilha& acoes);

}  // namespace tmx
