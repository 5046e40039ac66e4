// The soak's leak seam, linked only into the soak's copy of the program
// (soak_tramontix_leaky, built with the tests and never shipped): the
// program tells it of every conversation it opens, and with
// TMX_SOAK_LEAK_FD_EVERY=n it keeps one descriptor open for every n of them:
// /dev/null, or with TMX_SOAK_LEAK_FD_PORT=p a connection to 127.0.0.1:p. A
// soak run with it must fail: the proof that the soak's descriptor check
// catches a leak.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstdlib>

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

}  // namespace

void ConversaAberta() {
  static const long every = EnvNumber("TMX_SOAK_LEAK_FD_EVERY");
  static long opened = 0;
  if (every > 0 && ++opened % every == 0) KeepOneDescriptor();
}

}  // namespace tmx::soak
