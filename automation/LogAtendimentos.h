// The operator's log: the "Log atendimentos" of the main window, where every
// fault the program meets and recovers from is written once, with date and
// time, for the operator who looks at the window later.
//
// Any part of the program writes here through LogAtendimentos, from any
// thread; the main window installs the destination that shows the lines.
// Lines written before a destination exists (a database failure at start)
// are kept and handed over when it is installed. Every line also goes to the
// standard error stream.
#pragma once

#include <functional>
#include <string>

namespace tmx {

using TLogAtendimentosDestino = std::function<void(const std::string& linha)>;

// Writes "DD/MM/YYYY HH:NN:SS - " followed by the text. The destination is
// called on the GUI thread (a line from another thread is handed over).
void LogAtendimentos(const std::string& texto);

// The destination of the lines (nullptr: lines are kept until one comes).
// The lines kept so far are handed to the new destination at once.
void SetLogAtendimentosDestino(TLogAtendimentosDestino destino);

// Runs `work` as a slot, timer or queued call does: an exception it raises
// stops there, is written to the log (not again while the same fault repeats
// at `onde`) and to the console log, and the event loop goes on.
void Protegido(const char* onde, const std::function<void()>& work) noexcept;

}  // namespace tmx
