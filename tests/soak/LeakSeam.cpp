// The soak's leak seam, linked only into the soak's copy of the program
// (soak_tramontix_leaky, built with the tests and never shipped): the
// program tells it of every conversation it opens, and with
// TMX_SOAK_LEAK_FD_EVERY=n it keeps one descriptor open for every n of them:
// /dev/null, or with TMX_SOAK_LEAK_FD_PORT=p a connection to 127.0.0.1:p. A
// soak run with it must fail: the proof that the soak's descriptor check
// catches a leak.
//
// With TMX_SOAK_HEAP_FILE=path it also writes there, at every conversation
// opened, what the sanitizer's allocator holds: the bytes the program has
// allocated and the bytes the allocator has mapped. The difference is
// memory freed and kept by the allocator (its quarantine, its size classes
// grown at the busiest moment), which the resident size shows but the
// program does not keep. A build without the sanitizer writes nothing.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The sanitizer's allocator statistics: absent (null) in a build without it.
extern "C" {
std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));
std::size_t __sanitizer_get_heap_size() __attribute__((weak));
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
void WriteHeapFigures() {
  if (__sanitizer_get_current_allocated_bytes == nullptr || __sanitizer_get_heap_size == nullptr) return;
  static const int file = [] {
    const char* path = std::getenv("TMX_SOAK_HEAP_FILE");
    return path == nullptr ? -1 : ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  }();
  if (file < 0) return;
  char line[64];
  const int length = std::snprintf(line, sizeof line, "%20zu %20zu\n", __sanitizer_get_current_allocated_bytes(),
                                   __sanitizer_get_heap_size());
  if (length > 0) static_cast<void>(::pwrite(file, line, static_cast<std::size_t>(length), 0));
}

}  // namespace

void ConversaAberta() {
  static const long every = EnvNumber("TMX_SOAK_LEAK_FD_EVERY");
  static long opened = 0;
  if (every > 0 && ++opened % every == 0) KeepOneDescriptor();
  WriteHeapFigures();
}

}  // namespace tmx::soak
