// The script processor: runs an SQL script over a connection component,
// statement by statement. It cuts the script with the script parser using
// the tokenizer of the connection's driver, turns the parameter markers of
// each statement into positional ones, binds the processor's parameter
// values by name and executes each statement as an update. Before and after
// each statement it raises events; on a failing statement OnError decides
// whether to fail, abort, skip or retry (without a handler the error is
// raised and the remaining statements are not run).
//
// A script is bytes, as its file holds them, with the file's own line ends.
// Unless the caller names the script's code page (ScriptCodePage), the bytes
// are taken to be in the connection's character set and reach the server
// unchanged; a script that is not valid text in that set is refused before
// any statement runs, rather than sent with its bytes replaced.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datasets/ZAbstractConnection.h"
#include "datasets/ZScriptParser.h"
#include "datasets/ZSqlStrings.h"
#include "platform/classes/Component.h"
#include "platform/dataset/Params.h"
#include "src/dbc/ZDbcIntfs.h"

namespace tmx {

enum TZErrorHandleAction { eaFail, eaAbort, eaSkip, eaRetry };

class TZSQLProcessor;

using TZProcessorNotifyEvent = std::function<void(TZSQLProcessor* Processor, int StatementIndex)>;
using TZProcessorErrorEvent = std::function<void(TZSQLProcessor* Processor, int StatementIndex,
                                                 const Exception& E, TZErrorHandleAction& ErrorHandleAction)>;

class TZSQLProcessor : public TComponent {
 public:
  explicit TZSQLProcessor(TComponent* AOwner = nullptr);
  ~TZSQLProcessor() override;

  void LoadFromFile(const std::string& FileName);
  void LoadFromStream(TStream& Stream);
  // Empties the script and the parser.
  void Clear();
  TParam& ParamByName(const std::string& Value);

  // Cuts the script into statements; connects the connection first.
  void Parse();
  // Parses and runs the whole script.
  void Execute();

  // The parsed statements, the unterminated tail last (UTF-8).
  int StatementCount() const;
  std::string Statements(int Index) const;

  TParams* Params() const { return FParams.get(); }
  void SetParams(TParams* Value);
  TZSQLStrings* Script() const { return FScript.get(); }
  void SetScript(const TStrings* Value);
  bool ParamCheck() const { return FScript->ParamCheck(); }
  void SetParamCheck(bool Value);
  char16_t ParamChar() const { return FScript->ParamChar(); }
  void SetParamChar(char16_t Value);
  datasets::TZAbstractConnection* Connection() const { return FConnection; }
  void SetConnection(datasets::TZAbstractConnection* Value);
  TZDelimiterType DelimiterType() const { return FScriptParser.DelimiterType(); }
  void SetDelimiterType(TZDelimiterType Value);
  std::string Delimiter() const;
  void SetDelimiter(const std::string& Value);
  void SetDelimiter(const UnicodeString& Value);
  bool CleanupStatements() const { return FScriptParser.CleanupStatements(); }
  void SetCleanupStatements(bool Value);
  // The code page of the script's bytes; 0 (the default): the connection's.
  std::uint16_t ScriptCodePage() const { return FScriptCodePage; }
  void SetScriptCodePage(std::uint16_t Value);

  TZProcessorErrorEvent OnError;
  TZProcessorNotifyEvent AfterExecute;
  TZProcessorNotifyEvent BeforeExecute;

 protected:
  virtual Ref<IZPreparedStatement> CreateStatement(const UnicodeString& SQL, TStrings* Properties);
  virtual void SetStatementParams(const Ref<IZPreparedStatement>& Statement,
                                  const std::vector<std::string>& ParamNames, TParams* Params);
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void CheckConnected() const;
  // The code page the script's bytes are read in (the named one, else the
  // connection's), and the script decoded from it.
  std::uint16_t EffectiveCodePage() const;
  UnicodeString DecodeScript() const;
  void UpdateParams(TObject* Sender);
  // Runs statement Index once; a text without SQL is passed over.
  const UnicodeString& StatementText(int Index) const;
  void ExecuteStatement(TZSQLStrings& SQL, int Index);
  // Runs statement Index until it succeeds or OnError says otherwise;
  // false when the handler aborts the run.
  bool RunWithErrorHandling(TZSQLStrings& SQL, int Index);

  std::unique_ptr<TParams> FParams;
  std::unique_ptr<TZSQLStrings> FScript;
  TZSQLScriptParser FScriptParser;
  datasets::TZAbstractConnection* FConnection = nullptr;
  std::uint16_t FScriptCodePage = 0;
};

}  // namespace tmx
