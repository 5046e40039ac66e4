// A client connection lent to a reader: while the rows of a result are read
// ahead of the program on a thread of their own (TZMySQL_ReadAhead_ResultSet),
// the client's connection handle is that thread's. The client library allows
// one caller at a time on a handle, so every other call on it first has the
// reader take the remaining rows, and waits until it has.
#pragma once

#include <mysql.h>

#include <atomic>
#include <memory>

namespace tmx {

class IZMySQLHandleBorrower {
 public:
  virtual ~IZMySQLHandleBorrower() = default;
  // Takes every remaining row now and returns once the handle is free.
  virtual void ReadToEnd() = 0;
};

class TZMySQLHandleGate {
 public:
  // Handle is Borrower's until Return: calls on it from any other thread, or
  // from this one outside a TZMySQLHandleGate::TReading scope, wait.
  static void Lend(MYSQL* Handle, std::shared_ptr<IZMySQLHandleBorrower> Borrower);
  static void Return(MYSQL* Handle);
  // Called before each call on Handle: returns at once when Handle is not
  // lent, or lent to the calling reader.
  static void Await(MYSQL* Handle) {
    if (FLentCount.load(std::memory_order_acquire) != 0 && Handle != nullptr) AwaitLent(Handle);
  }
  static void Await(MYSQL_STMT* Statement) {
    if (FLentCount.load(std::memory_order_acquire) != 0 && Statement != nullptr) AwaitLent(Statement->mysql);
  }

  // Marks the calling thread as the reader while it lives: its own calls on
  // the lent handle go through.
  class TReading {
   public:
    TReading();
    ~TReading();
    TReading(const TReading&) = delete;
    TReading& operator=(const TReading&) = delete;
  };

 private:
  static void AwaitLent(MYSQL* Handle);

  // How many handles are lent: the calls of a program that reads nothing
  // ahead pass with one load.
  static inline std::atomic<int> FLentCount{0};
};

}  // namespace tmx
