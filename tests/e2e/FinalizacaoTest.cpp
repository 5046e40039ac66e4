// The program's close while its database is frozen (SIGSTOP: connections
// stay open and nothing comes back), on a MariaDB of this test's own: each
// step keeps the bound it announces and the steps after it still run.
#include <signal.h>

#include "tests/e2e/OwnServerFixture.h"

namespace tmx::test {
namespace {

using FinalizacaoTest = OwnServerFixture;

// With a row still waiting for the frozen server, the wait for the rows ends
// by its own bound (and says so), and the browser engine's end follows; the
// last resort of the close never has to end the program.
TEST_F(FinalizacaoTest, WithTheDatabaseFrozenTheRowsStepKeepsItsBoundAndTheBrowserStepFollows) {
  ASSERT_NO_FATAL_FAILURE(StartLinkedSession());
  const std::string ana = "5511955550001";
  ExpectMenu(ana, "Ana");
  ASSERT_TRUE(WaitFor([&] { return Registros(ana) >= 1; }, 30)) << "the database does not take rows";

  const int pid = PrivateMariaDbPid();
  ASSERT_GT(pid, 0);
  const StoppedProcesses frozen({pid});
  // Answered from the menu already read; its row waits for the server.
  ExpectMenu("5511955550002", "Bia");

  EXPECT_TRUE(EndsWithin(90)) << "the program did not end; " << errors_;
  EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program_.exitCode(), 0);
  EXPECT_EQ(LogLinesWith("Finalizando: o banco de dados não respondeu em 3 s; 1 registro de atendimento fica no "
                         "diário para a próxima execução"),
            1)
      << errors_;
  // The rows step ends by its own bound: it is not taken for a stall, and
  // the browser is closed, not killed for it.
  ExpectEachStepOfTheCloseLogged();
  EXPECT_EQ(LogLinesWith("não terminou no limite"), 0) << errors_;
  EXPECT_EQ(LogLinesWith("não terminou no prazo"), 0) << errors_;
}

}  // namespace
}  // namespace tmx::test
