// A driver's one registration with the driver manager, shared by the drivers'
// Register...Driver and Unregister...Driver functions.
#pragma once

#include <mutex>

#include "src/dbc/ZDbcIntfs.h"

namespace tmx {

// Register makes and registers the driver on its first call and does nothing
// after that; Unregister deregisters it and lets it go, so that Register may
// make it again. Each driver keeps one of these as a function-local static.
class TZDriverRegistration {
 public:
  template <class TDriver>
  void Register() {
    std::lock_guard<std::mutex> Lock(FLock);
    if (FDriver) return;
    FDriver = MakeRef<TDriver>();
    DriverManager()->RegisterDriver(FDriver);
  }

  void Unregister() {
    std::lock_guard<std::mutex> Lock(FLock);
    if (!FDriver) return;
    if (IZDriverManager* Manager = DriverManager()) Manager->DeregisterDriver(FDriver);
    FDriver.reset();
  }

  // The registered driver; null while none is.
  Ref<IZDriver> Driver() {
    std::lock_guard<std::mutex> Lock(FLock);
    return FDriver;
  }

 private:
  std::mutex FLock;
  Ref<IZDriver> FDriver;
};

}  // namespace tmx
