// The server-list readers under libFuzzer: every input is read as a TCP resolver's reply, as
// a document with each reading option, through the server-list manager as a download reads
// it, and as text bound for the log (ServerListFuzzDriver.h says what must hold). Seeds:
// fuzz/config/seeds/ServerListFuzz.
#include <cstddef>
#include <cstdint>

#include "FuzzDriver.h"
#include "ServerListFuzzDriver.h"

namespace {

quorvex::fuzz::ServerListReader& reader() {
  // One manager for the whole run: each document replaces what the one before left.
  static quorvex::fuzz::ServerListReader instance;
  return instance;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return quorvex::fuzz::quietLog(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return quorvex::fuzz::verdict(reader().read(quorvex::fuzz::inputText(data, size)));
}
