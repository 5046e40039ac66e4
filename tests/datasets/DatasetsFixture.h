// An in-process fake driver for the dataset components: the connectivity
// framework's fake connection with transactions that count, and prepared
// statements that log the SQL they would send and fail on demand.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "datasets/ZConnection.h"
#include "tests/dbc/DbcFixture.h"

namespace tmx::test {

// What the fake server saw, shared by a connection and its statements.
struct TFakeServerLog {
  std::vector<std::string> Executed;
  // A statement whose composed SQL begins with this text fails.
  std::string FailPrefix = "fail";
  // Failures left before such a statement succeeds (-1: it always fails).
  int FailuresLeft = -1;
  // "index=expression" of every column default handed to a statement.
  std::vector<std::string> Defaults;
  int SequencesCreated = 0;
  int Commits = 0;
  int Rollbacks = 0;
  bool FailCommit = false;
};

class TLoggingPreparedStatement : public TFakePreparedStatement {
 public:
  TLoggingPreparedStatement(const Ref<IZConnection>& Connection, const UnicodeString& SQL, TStrings* Info,
                            TFakeServerLog& Log)
      : TFakePreparedStatement(Connection, SQL, Info), FLog(Log) {}

  void SetDefaultValue(int ParameterIndex, const UnicodeString& Value) override {
    FLog.Defaults.push_back(std::to_string(ParameterIndex) + "=" + Utf8(Value));
    TFakePreparedStatement::SetDefaultValue(ParameterIndex, Value);
  }
  int ExecuteUpdatePrepared() override {
    TFakePreparedStatement::ExecuteUpdatePrepared();
    const std::string SQL = Composed.back();
    if (!FLog.FailPrefix.empty() && SQL.rfind(FLog.FailPrefix, 0) == 0 && FLog.FailuresLeft != 0) {
      if (FLog.FailuresLeft > 0) --FLog.FailuresLeft;
      throw EZSQLException(1064, "SQL Error: syntax error near " + SQL);
    }
    FLog.Executed.push_back(SQL);
    return 1;
  }

 private:
  TFakeServerLog& FLog;
};

// A sequence that counts in memory.
class TFakeSequence : public TZAbstractSequence {
 public:
  using TZAbstractSequence::TZAbstractSequence;
  std::int64_t GetCurrentValue() override { return FValue; }
  std::int64_t GetNextValue() override { return FValue += FBlockSize; }
  UnicodeString GetCurrentValueSQL() override { return u"LASTVAL(" + FName + u")"; }
  UnicodeString GetNextValueSQL() override { return u"NEXTVAL(" + FName + u")"; }

 private:
  std::int64_t FValue = 0;
};

class TLoggingConnection : public TFakeConnection {
 public:
  TLoggingConnection(const TZURL* Url, TFakeServerLog& Log) : TFakeConnection(Url), FLog(Log) {}
  void Commit() override {
    if (FLog.FailCommit) throw EZSQLException("commit failed");
    ++FLog.Commits;
  }
  void Rollback() override { ++FLog.Rollbacks; }
  int PingServer() override { return PingResult; }
  Ref<IZSequence> CreateSequence(const UnicodeString& Name, int BlockSize) override {
    ++FLog.SequencesCreated;
    return MakeRef<TFakeSequence>(Ref<IZConnection>(this), Name, BlockSize);
  }
  int PingResult = 0;

 protected:
  Ref<IZPreparedStatement> CreatePreparedStatement(const UnicodeString& SQL, TStrings* Info) override {
    return MakeRef<TLoggingPreparedStatement>(Ref<IZConnection>(this), SQL, Info, FLog);
  }

 private:
  TFakeServerLog& FLog;
};

// Accepts the protocol "fakeds".
class TLoggingDriver : public TZAbstractDriver {
 public:
  TLoggingDriver() { AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TFakePlainDriver>(u"fakeds"))); }
  using TZAbstractDriver::Connect;
  Ref<IZConnection> Connect(const TZURL& Url) override {
    ++ConnectCalls;
    LastURL = Url.URL();
    if (FailConnect) throw EZSQLException(1045, "Access denied");
    return TZAbstractConnection::CreateConnection<TLoggingConnection>(&Url, Log);
  }
  TFakeServerLog Log;
  int ConnectCalls = 0;
  bool FailConnect = false;
  std::string LastURL;
};

class DatasetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Driver = MakeRef<TLoggingDriver>();
    DriverManager()->RegisterDriver(Driver);
    Connection = std::make_unique<TZConnection>();
    Connection->SetProtocol("fakeds");
    Connection->SetHostName("localhost");
    Connection->SetDatabase("db");
  }
  void TearDown() override {
    Connection.reset();
    DriverManager()->DeregisterDriver(Driver);
    DriverManager()->ClearGarbageCollector();
  }

  TLoggingConnection* Dbc() const {
    return dynamic_cast<TLoggingConnection*>(Connection->DbcConnection().get());
  }

  Ref<TLoggingDriver> Driver;
  std::unique_ptr<TZConnection> Connection;
};

}  // namespace tmx::test
