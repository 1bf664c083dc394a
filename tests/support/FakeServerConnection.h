// One client connection of the fake message server: its socket, the bytes still to be cut
// into frames, the bytes still to be written, the session key and compression the login
// agreed on, the user who logged in, and the script that answers its frames.
//
// Owned by FakeMessageServer and reached only under the server's lock: from the server's
// thread (which alone touches the socket) and from script hooks, which run there, or through
// the server's own push calls. send() only queues; the server's thread writes.
#ifndef QUORVEX_TESTS_FAKESERVERCONNECTION_H
#define QUORVEX_TESTS_FAKESERVERCONNECTION_H

#include <string>

#include "FakeFrameCodec.h"
#include "FakeServerScript.h"

namespace quorvex {
namespace test {

class FakeMessageServer;

class FakeServerConnection {
 public:
  FakeServerConnection(FakeMessageServer& server, const FakeFrameCodec& codec, int index,
                       int socket, ConnectionScript script);
  ~FakeServerConnection();
  FakeServerConnection(const FakeServerConnection&) = delete;
  FakeServerConnection& operator=(const FakeServerConnection&) = delete;

  // The connection's number, in the order the server accepted them.
  int index() const { return mIndex; }
  // The user name of the last login's guid; "" before one.
  const std::string& userName() const { return mUserName; }
  // The resource the last success answer assigned; "" before one.
  const std::string& resource() const { return mResource; }
  // What the server does to the payloads it sends now.
  bool encrypting() const { return !mSessionKey.empty(); }
  bool compressing() const { return mCompressing; }
  // The client ended the stream (or reset it).
  bool clientClosed() const { return mClientClosed; }
  // The socket is still open on the server's side.
  bool open() const { return mSocket >= 0; }

  ConnectionScript& script() { return mScript; }
  FakeMessageServer& server() { return mServer; }

  // Queues the steps after everything queued before. Nothing is queued once the connection
  // is ending or closed. `trigger` is what Run steps are handed (an empty frame for pushes).
  void send(const Replies& replies, const ReceivedFrame& trigger = ReceivedFrame());

  // --- The server's thread only ---
  int socket() const { return mSocket; }
  bool wantsToWrite() const { return !mOutgoing.empty(); }
  // Reads what the socket holds, records and answers every whole frame.
  void readAvailable();
  // Writes what the socket takes; ends the stream once everything is out and an ending was
  // asked for.
  void flush();

 private:
  enum class Ending { None, Close, Reset };

  void takeFrames();
  void handle(ReceivedFrame frame);
  void answerByScript(const ReceivedFrame& frame);
  Replies nextTurn(std::deque<Replies>& turns, const Replies& fallback);
  std::string encode(const Reply& reply);
  void closeSocket(bool reset);

  FakeMessageServer& mServer;
  const FakeFrameCodec& mCodec;
  const int mIndex;
  int mSocket;
  ConnectionScript mScript;
  std::string mIncoming;
  std::string mOutgoing;
  Ending mEnding = Ending::None;
  std::string mSessionKey;
  bool mCompressing = false;
  bool mClientClosed = false;
  bool mRefusing = false;  // after a frame above the ceiling: nothing more is read
  std::string mUserName;
  std::string mResource;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_FAKESERVERCONNECTION_H
