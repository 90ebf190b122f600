// tc-make-demo DIR: writes the demo address book ADDRESS into DIR.
#include <cstdio>
#include <string>

#include "common/errors.h"
#include "demo/address_book.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]).empty() || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: tc-make-demo DIR\n");
    return 2;
  }
  try {
    tc::make_demo(tc::host_files(), argv[1]);
  } catch (const tc::TcError& e) {
    std::fprintf(stderr, "tc-make-demo: %s\n", e.what());
    return 1;
  }
  return 0;
}
