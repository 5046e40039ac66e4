// CTest runs the tests of one file in parallel processes, and they share the
// file's tables: each test holds a named lock of the server while it runs.
#pragma once

#include <string>

#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {

class TServerLock {
 public:
  // Takes the lock on a session of its own (a lock lives with its session).
  TServerLock(Ref<IZConnection> Session, const std::string& Name)
      : FSession(std::move(Session)), FName(Name) {
    Ref<IZResultSet> RS =
        FSession->CreateStatement()->ExecuteQuery(U16("SELECT GET_LOCK('" + FName + "', 600)"));
    const bool Taken = RS->Next() && RS->GetInt(1) == 1;
    RS->Close();
    if (!Taken) throw Exception("the server lock " + FName + " was not granted");
  }
  ~TServerLock() {
    try {
      FSession->CreateStatement()->ExecuteQuery(U16("SELECT RELEASE_LOCK('" + FName + "')"))->Close();
      FSession->Close();
    } catch (...) {
      // The lock goes with the session in any case.
    }
  }
  TServerLock(const TServerLock&) = delete;
  TServerLock& operator=(const TServerLock&) = delete;

 private:
  Ref<IZConnection> FSession;
  std::string FName;
};

}  // namespace tmx::test
