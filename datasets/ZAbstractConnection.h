// The dataset-level connection component: keeps the parts of a connection
// URL while disconnected, holds the driver connection while connected, and
// is the one place where the datasets, the script processor and the
// sequences of a form reach the database. It runs the login prompt, the
// explicit-transaction rules and two-phase commit, lists catalog names and
// executes statements directly.
//
// The class lives in namespace tmx::datasets because the connectivity layer's
// connection base has the same name; programs use TZConnection.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/classes/Component.h"
#include "platform/classes/Streams.h"
#include "src/core/ZURL.h"
#include "src/dbc/ZDbcIntfs.h"

namespace tmx {

class TZSequence;

// The login event: user name and password may be changed by the handler.
using TZLoginEvent = std::function<void(TObject* Sender, std::string& Username, std::string& Password)>;

namespace datasets {

class TZAbstractConnection;

// What a connection component needs of each dataset registered with it; the
// query datasets implement it. Close is the dataset framework's Close.
class IZConnectedDataSet {
 public:
  virtual TZAbstractConnection* Connection() const = 0;
  virtual void SetConnection(TZAbstractConnection* Value) = 0;
  virtual void Close() = 0;
  virtual void Unprepare() = 0;

 protected:
  ~IZConnectedDataSet() = default;
};

class TZAbstractConnection : public TComponent {
 public:
  explicit TZAbstractConnection(TComponent* AOwner);
  ~TZAbstractConnection() override;

  virtual void Connect();
  virtual void Disconnect();
  // True when connected and the server answers.
  virtual bool Ping();
  virtual void StartTransaction();
  virtual void Commit();
  virtual void Rollback();
  virtual void PrepareTransaction(const std::string& TransactionId);
  virtual void CommitPrepared(const std::string& TransactionId);
  virtual void RollbackPrepared(const std::string& TransactionId);
  // Whether the server answers; a failed ping of a connected component
  // disconnects it.
  virtual bool PingServer();
  void Reconnect();

  bool Connected() const;
  void SetConnected(bool Value);
  bool InTransaction() const;

  // Runs SQL on a plain statement; true when the server reported a row count.
  bool ExecuteDirect(const std::string& SQL);
  bool ExecuteDirect(const std::string& SQL, int& RowsAffected);

  // Name lists: each clears List and fills it.
  void GetProtocolNames(TStrings* List) const;
  void GetCatalogNames(TStrings* List);
  void GetSchemaNames(TStrings* List);
  void GetTableNames(const std::string& Pattern, TStrings* List);
  void GetTableNames(const std::string& SchemaPattern, const std::string& TablePattern, TStrings* List);
  void GetTableNames(const std::string& SchemaPattern, const std::string& TablePattern,
                     const std::vector<std::string>& Types, TStrings* List);
  void GetColumnNames(const std::string& TablePattern, const std::string& ColumnPattern, TStrings* List);
  void GetStoredProcNames(const std::string& Pattern, TStrings* List);
  void GetTriggerNames(const std::string& TablePattern, const std::string& SchemaPattern, TStrings* List);

  std::string GetBinaryEscapeStringFromString(const RawByteString& BinaryString);
  std::string GetBinaryEscapeStringFromStream(TStream* Stream);
  std::string GetBinaryEscapeStringFromFile(const std::string& FileName);

  std::string GetURL() const;
  std::string ConstructURL(const std::string& UserName, const std::string& Password) const;

  // The datasets register and unregister themselves through their
  // Connection property; they are not owned.
  void RegisterDataSet(IZConnectedDataSet* DataSet);
  void UnregisterDataSet(IZConnectedDataSet* DataSet);
  void UnregisterAllDataSets();
  void CloseAllDataSets();
  int DataSetCount() const { return static_cast<int>(FDatasets.size()); }
  IZConnectedDataSet* DataSets(int Index) const { return FDatasets.at(Index); }
  void RegisterSequence(TZSequence* Sequence);
  void UnregisterSequence(TZSequence* Sequence);
  void CloseAllSequences();

  // The SQL-wait cursor around server work (only with SQLHourGlass on).
  void ShowSQLHourGlass();
  void HideSQLHourGlass();
  // The process-wide nesting counter of the SQL-wait cursor.
  static int SqlHourGlassLock();

  // Properties.
  TZControlsCodePage ControlsCodePage() const { return FControlsCodePage; }
  void SetControlsCodePage(TZControlsCodePage Value);
  bool AutoEncodeStrings() const { return true; }
  void SetAutoEncodeStrings(bool) {}
  const std::string& ClientCodepage() const { return FClientCodepage; }
  void SetClientCodepage(const std::string& Value);
  const std::string& Catalog() const { return FCatalog; }
  void SetCatalog(const std::string& Value) { FCatalog = Value; }
  // The URL's own property list: lines added through it go into the URL.
  TStrings* Properties() const;
  void SetProperties(TStrings* Value);
  bool AutoCommit() const { return FAutoCommit; }
  void SetAutoCommit(bool Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  bool UseMetadata() const { return FUseMetaData; }
  void SetUseMetadata(bool Value);
  TZTransactIsolationLevel TransactIsolationLevel() const { return FTransactIsolationLevel; }
  void SetTransactIsolationLevel(TZTransactIsolationLevel Value);
  bool LoginPrompt() const { return FLoginPrompt; }
  void SetLoginPrompt(bool Value) { FLoginPrompt = Value; }
  std::string Version() const { return "1.0.0-stable"; }
  bool DesignConnection() const { return FDesignConnection; }
  void SetDesignConnection(bool Value) { FDesignConnection = Value; }
  bool SQLHourGlass() const { return FSQLHourGlass; }
  void SetSQLHourGlass(bool Value) { FSQLHourGlass = Value; }
  std::string LibLocation() const;
  void SetLibLocation(const std::string& Value);
  int ExplicitTransactionCounter() const { return FExplicitTransactionCounter; }

  Ref<IZDriver> DbcDriver() const;
  const Ref<IZConnection>& DbcConnection() const { return FConnection; }
  int ClientVersion() const;
  int ServerVersion() const;
  std::string ClientVersionStr() const;
  std::string ServerVersionStr() const;

  TNotifyEvent BeforeConnect;
  TNotifyEvent BeforeDisconnect;
  TNotifyEvent AfterDisconnect;
  TNotifyEvent AfterConnect;
  TNotifyEvent BeforeReconnect;
  TNotifyEvent AfterReconnect;
  TNotifyEvent OnCommit;
  TNotifyEvent OnRollback;
  TNotifyEvent OnStartTransaction;
  TZLoginEvent OnLogin;

  // Raises "Connection is not opened yet" when not connected.
  void CheckConnected() const;

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  void CheckAutoCommitMode() const;
  void CheckNonAutoCommitMode() const;

  // For the descendant that publishes the URL parts.
  TZURL& URL() const { return *FURL; }

 private:
  // The parts of a connection in force for the driver connection.
  void ApplyConnectionSettings();
  // A failed commit or rollback leaves the counter as it was.
  void EndTransaction(bool IsCommit);
  // Back to auto-commit at the end of an explicit transaction.
  void RestoreAutoCommit();
  void ApplyControlsCodePage(TZControlsCodePage Value);
  bool AskLogin(std::string& User, std::string& Password);
  static void DoEvent(const TNotifyEvent& Event, TObject* Sender) {
    if (Event) Event(Sender);
  }
  template <class Fn>
  void WithHourGlass(Fn&& Work);
  template <class Fn>
  void FillNames(TStrings* List, const char16_t* Column, Fn&& Query);

  bool FUseMetaData = true;
  TZControlsCodePage FControlsCodePage = cCP_UTF16;
  std::unique_ptr<TZURL> FURL;
  std::string FCatalog;
  bool FAutoCommit = true;
  bool FReadOnly = false;
  TZTransactIsolationLevel FTransactIsolationLevel = tiNone;
  Ref<IZConnection> FConnection;
  std::vector<IZConnectedDataSet*> FDatasets;
  std::vector<TZSequence*> FSequences;
  bool FLoginPrompt = false;
  bool FStreamedConnected = false;
  std::int32_t FExplicitTransactionCounter = 0;
  bool FSQLHourGlass = false;
  bool FDesignConnection = false;
  std::string FClientCodepage;
};

}  // namespace datasets
}  // namespace tmx
