// What a program fills in for the dataset framework: the screen whose cursor
// shows that SQL runs, the login dialog, and the handler of exceptions that
// the program's own event handlers raise where the framework calls them in
// the middle of its work (a filter event during a fetch). The framework has
// no windows of its own; without a screen the SQL-wait cursor only counts,
// without a dialog only the connection's own login event can answer, and
// without a handler such an exception passes on to the caller.
//
// The hooks are process-wide and meant to be set once by the program's
// start-up, on the GUI thread that uses the datasets.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace tmx {

class TDataSet;

// The cursor kinds of the screen: dcrSQLWait while SQL runs; dcrOther is a
// cursor the program set for its own purpose, which the framework leaves.
enum TDBScreenCursor { dcrDefault, dcrHourGlass, dcrSQLWait, dcrOther };

class TDBScreen {
 public:
  virtual ~TDBScreen() = default;
  virtual TDBScreenCursor Cursor() const = 0;
  virtual void SetCursor(TDBScreenCursor value) = 0;
};

// The program's screen, or none. The program keeps it alive while set.
TDBScreen* DBScreen();
void SetDBScreen(TDBScreen* value);

// Asks for user name and password for a database; false cancels the login.
using TLoginDialogProc =
    std::function<bool(const std::string& databaseName, std::string& userName, std::string& password)>;
const TLoginDialogProc& LoginDialogProc();
void SetLoginDialogProc(TLoginDialogProc value);

// Takes an exception of a program's event handler that the framework does not
// let pass (the handler reports it; the framework's work goes on).
using TDataSetExceptionHandler = std::function<void(TDataSet* dataSet, std::exception_ptr error)>;
const TDataSetExceptionHandler& DataSetExceptionHandler();
void SetDataSetExceptionHandler(TDataSetExceptionHandler value);

// Called inside a catch block: hands the exception being handled to the
// program's handler, or raises it again when the program installed none.
void HandleDataSetException(TDataSet* dataSet);

}  // namespace tmx
