// tc-handover-probe: receives a hand-over across exec() and writes its image back on stdout.
//
// Exit status: 0 image written, 3 no hand-over, 4 malformed (reason on stderr), 5 the variable
// was left set, 6 the descriptor was left open.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/handover_io.h"

int main() {
  const char* env = std::getenv("TC_HANDOVER_FD");
  const int fd = env ? std::atoi(env) : -1;

  tc::HANDOVER h;
  std::string why;
  switch (tc::receive_handover(h, &why)) {
    case tc::Received::None:
      return 3;
    case tc::Received::Malformed:
      std::fprintf(stderr, "%s\n", why.c_str());
      return 4;
    case tc::Received::Ok:
      break;
  }
  if (std::getenv("TC_HANDOVER_FD")) return 5;
  if (::fcntl(fd, F_GETFD) != -1) return 6;

  const std::string image = tc::serialize_handover(h);
  return std::fwrite(image.data(), 1, image.size(), stdout) == image.size() ? 0 : 1;
}
