// The raw rows of the benchmarks that talk to the fake message server: a blocking loopback
// socket that writes bytes as they are and reads whole length-prefixed frames, nothing of
// the client's own code, and the client frames such a row replays. One thread uses a
// socket at a time.
#ifndef QUORVEX_BENCH_RAWFRAMESOCKET_H
#define QUORVEX_BENCH_RAWFRAMESOCKET_H

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>

#include "FakeMessageServer.h"
#include "LoopbackSocket.h"
#include "RoundTrips.h"

namespace quorvex {
namespace bench {

class RawFrameSocket {
 public:
  explicit RawFrameSocket(int port) : mSocket(test::LoopbackSocket::connectTo(port)) {
    if (mSocket < 0) throw std::runtime_error("no loopback connection");
  }
  ~RawFrameSocket() { ::close(mSocket); }
  RawFrameSocket(const RawFrameSocket&) = delete;
  RawFrameSocket& operator=(const RawFrameSocket&) = delete;

  bool send(const std::string& bytes) {
    return ::send(mSocket, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  // One whole frame: its four length bytes, then as many bytes as they announce. False when
  // nothing comes for 10 s or the stream ends.
  bool readFrame(std::string& frame) {
    frame.clear();
    if (!readExactly(frame, 4)) return false;
    std::size_t length = 0;
    for (int i = 0; i < 4; ++i) length = (length << 8) | static_cast<unsigned char>(frame[i]);
    return readExactly(frame, 4 + length);
  }

 private:
  bool readExactly(std::string& into, std::size_t count) {
    while (into.size() < count) {
      if (mNext == mBuffer.size()) {
        pollfd entry{mSocket, POLLIN, 0};
        if (::poll(&entry, 1, 10000) <= 0) return false;
        mBuffer.resize(65536);
        const ssize_t got = ::recv(mSocket, &mBuffer[0], mBuffer.size(), 0);
        if (got <= 0) return false;
        mBuffer.resize(static_cast<std::size_t>(got));
        mNext = 0;
      }
      const std::size_t take = std::min(count - into.size(), mBuffer.size() - mNext);
      into.append(mBuffer, mNext, take);
      mNext += take;
    }
    return true;
  }

  int mSocket;
  std::string mBuffer;  // bytes read but not yet handed out, from mNext on
  std::size_t mNext = 0;
};

// The bytes a client wrote to the fake server: its first login and its last delivered meta.
// Replaying the login hands the server the session key the other frame was written under.
struct ClientFrames {
  std::string login;
  std::string upload;
};

inline ClientFrames clientFramesOf(const test::FakeMessageServer& server) {
  ClientFrames frames;
  for (const test::ReceivedFrame& frame : server.frames()) {
    if (frame.provision && frames.login.empty()) frames.login = frame.raw;
    if (frame.isMetaUpload()) frames.upload = frame.raw;
  }
  return frames;
}

// The raw row of a send benchmark: a socket logged in with the client's login sends the
// client's delivered meta and reads the answer, `perIteration` times per iteration, each
// round trip followed by `alsoEachTime` when given, timed as round trips.
inline void timeRawRoundTrips(benchmark::State& state, int port, const ClientFrames& sent,
                              const char* failure, int perIteration = 1,
                              const std::function<bool()>& alsoEachTime = nullptr) {
  RawFrameSocket raw(port);
  std::string frame;
  if (!raw.send(sent.login) || !raw.readFrame(frame)) {
    state.SkipWithError("the raw login was not answered");
    return;
  }
  timeRoundTrips(state, failure, [&] {
    for (int i = 0; i < perIteration; ++i) {
      if (!raw.send(sent.upload) || !raw.readFrame(frame)) return false;
      if (alsoEachTime && !alsoEachTime()) return false;
    }
    return true;
  });
}

}  // namespace bench
}  // namespace quorvex

#endif  // QUORVEX_BENCH_RAWFRAMESOCKET_H
