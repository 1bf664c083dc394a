// qv_fake_service: the fake service as a program of its own, for script tests and the demo.
//   qv_fake_service [--https]
// Prints one JSON line with its addresses, then answers one JSON command per line of its
// standard input (FakeServiceCommands.h) until "quit" or the end of the input.
#include <csignal>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "FakeService.h"
#include "FakeServiceCommands.h"

int main(int argc, char** argv) {
  quorvex::test::FakeService::Options options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--https") == 0) {
      options.https = true;
    } else {
      std::cerr << "usage: qv_fake_service [--https]\n";
      return 2;
    }
  }
  // A client that goes away while being written to must not end the service.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    quorvex::test::FakeService service(options);
    quorvex::test::FakeServiceCommands commands(service);
    std::cout << commands.readyLine() << std::endl;
    std::string line;
    bool quit = false;
    while (!quit && std::getline(std::cin, line)) {
      if (line.empty()) continue;
      std::cout << commands.run(line, quit) << std::endl;
    }
  } catch (const std::exception& failure) {
    std::cerr << "qv_fake_service: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
