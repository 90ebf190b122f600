// tallycrafter: the suite's start-up program.
#include <iostream>

#include "start/startup.h"

int main(int argc, char** argv) {
  return tc::startup_main(argc, argv, tc::real_start_env(), tc::real_launcher(), std::cout,
                          std::cerr);
}
