// The tests' copy of the program starts, when the environment's
// TRAMONTIX_TEST_ALHEIOS names a file, two processes that are none of its
// browser's, as programs the operator opens from it would be: a child of its
// own (`sleep`), and one in a session of its own left to it by a starter that
// ended (`setsid sleep` from a shell that goes away). Their numbers go to
// that file, one a line. The program's close and the engine leave both alone.
// Linked as an object into the tests' copies of the program; never into the
// program.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/process/BrowserProcesses.h"

extern char** environ;

namespace {

pid_t Spawn(const char* const argv[], posix_spawn_file_actions_t* actions = nullptr) {
  pid_t pid = -1;
  if (::posix_spawnp(&pid, argv[0], actions, nullptr, const_cast<char* const*>(argv), environ) != 0) return -1;
  return pid;
}

// The orphan: the shell prints its background job's number and ends.
pid_t SpawnOrphan() {
  int out[2];
  if (::pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const char* const argv[] = {"sh", "-c", "setsid sleep 600 </dev/null >/dev/null 2>&1 & echo $!", nullptr};
  const pid_t shell = Spawn(argv, &actions);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  char text[32] = {};
  const ssize_t n = shell > 0 ? ::read(out[0], text, sizeof text - 1) : -1;
  ::close(out[0]);
  if (shell > 0) ::waitpid(shell, nullptr, 0);
  return n > 0 ? static_cast<pid_t>(std::atoi(text)) : -1;
}

struct TAlheios {
  TAlheios() {
    const char* arquivo = std::getenv("TRAMONTIX_TEST_ALHEIOS");
    if (arquivo == nullptr || *arquivo == '\0') return;
    const std::string destino = arquivo;
    ::unsetenv("TRAMONTIX_TEST_ALHEIOS");
    // As the program does first thing: the orphan then comes to it.
    tmx::process::AdoptOrphans();
    const char* const argv[] = {"sleep", "600", nullptr};
    const pid_t filho = Spawn(argv);
    const pid_t orfao = SpawnOrphan();
    std::ofstream(destino) << filho << '\n' << orfao << '\n';
  }
} alheios;

}  // namespace
