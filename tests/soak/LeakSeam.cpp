// The soak's leak seam, linked only into the soak's copy of the program
// (soak_tramontix_leaky, built with the tests and never shipped): the
// program tells it of every conversation it opens, and with
// TMX_SOAK_LEAK_FD_EVERY=n it keeps one descriptor open for every n of them:
// /dev/null, or with TMX_SOAK_LEAK_FD_PORT=p a connection to 127.0.0.1:p. A
// soak run with it must fail: the proof that the soak's descriptor check
// catches a leak.
//
// With TMX_SOAK_IN_USE_FIFO=fifo and TMX_SOAK_HEAP_FILE=path, a thread of
// the seam (started with the first conversation) waits on that FIFO: each
// line the soak writes there asks what the program holds now, the bytes its
// allocator has handed out and not had back, which the thread writes to the
// file as "<questions answered> <bytes>". The soak asks at rest, at the same
// moment of each day: memory freed and kept by the allocator (its
// quarantine, its size classes grown at the busiest moment) is not counted.
// A build without the sanitizer writes nothing.
//
// TMX_SOAK_LEAK_KB=k keeps k KB more for every conversation opened, never
// given back: a soak run with it must fail its memory check.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

// The sanitizer's allocator statistics: absent (null) in a build without it.
extern "C" {
std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));
}

namespace tmx::soak {
namespace {

long EnvNumber(const char* name) {
  const char* text = std::getenv(name);
  return text == nullptr ? 0L : std::strtol(text, nullptr, 10);
}

void KeepOneDescriptor() {
  const long port = EnvNumber("TMX_SOAK_LEAK_FD_PORT");
  if (port <= 0 || port > 65535) {
    static_cast<void>(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    return;
  }
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  static_cast<void>(::connect(socket, reinterpret_cast<const sockaddr*>(&to), sizeof to));
}

// Rewrites the file in place, one line of a fixed width, on a descriptor
// opened once: the program's count of descriptors does not change with it.
void WriteInUse(int file, long answered) {
  char line[64];
  const int length =
      std::snprintf(line, sizeof line, "%20ld %20zu\n", answered, __sanitizer_get_current_allocated_bytes());
  if (length > 0) static_cast<void>(::pwrite(file, line, static_cast<std::size_t>(length), 0));
}

// The thread that answers the soak's questions, for the program's life.
void AnswerInUseQuestions() {
  const char* fifo = std::getenv("TMX_SOAK_IN_USE_FIFO");
  const char* path = std::getenv("TMX_SOAK_HEAP_FILE");
  if (__sanitizer_get_current_allocated_bytes == nullptr || fifo == nullptr || path == nullptr) return;
  // Opened for writing too, so that a read never sees the FIFO's end when
  // the soak closes its side between two questions.
  const int questions = ::open(fifo, O_RDWR | O_CLOEXEC);
  const int file = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (questions < 0 || file < 0) return;
  std::thread([questions, file] {
    long answered = 0;
    for (char c = 0; ::read(questions, &c, 1) == 1;)
      if (c == '\n') WriteInUse(file, ++answered);
  }).detach();
}

// What the leak asked for keeps: reachable, so the leak checker at exit
// does not count it, but never given back.
void KeepKilobytes(long kilobytes) {
  static std::vector<std::unique_ptr<char[]>> kept;
  auto block = std::make_unique<char[]>(static_cast<std::size_t>(kilobytes) * 1024);
  for (long at = 0; at < kilobytes * 1024; at += 4096) block[static_cast<std::size_t>(at)] = 1;  // touched
  kept.push_back(std::move(block));
}

}  // namespace

void ConversaAberta() {
  static const long every = EnvNumber("TMX_SOAK_LEAK_FD_EVERY");
  static const long kilobytes = EnvNumber("TMX_SOAK_LEAK_KB");
  static long opened = 0;
  if (opened++ == 0) AnswerInUseQuestions();
  if (every > 0 && opened % every == 0) KeepOneDescriptor();
  if (kilobytes > 0) KeepKilobytes(kilobytes);
}

}  // namespace tmx::soak
