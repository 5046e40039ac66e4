// The registration of one process-wide driver with the driver manager: made
// on the first request, dropped on request. Drivers register through an
// explicit call of the program and the tests, never at static start-up.
#pragma once

#include <functional>
#include <mutex>

#include "src/dbc/ZDbcIntfs.h"

namespace tmx {

class TZDriverRegistration {
 public:
  explicit TZDriverRegistration(std::function<Ref<IZDriver>()> Create) : FCreate(std::move(Create)) {}

  // Creates the driver and registers it (once).
  void Register();
  // Deregisters and releases it.
  void Unregister();
  // The registered driver (nullptr before Register).
  Ref<IZDriver> Driver();

 private:
  std::function<Ref<IZDriver>()> FCreate;
  std::mutex FMutex;
  Ref<IZDriver> FDriver;
};

}  // namespace tmx
