// qv_child_client: one whole client in a process of its own, for the tests that kill a
// client with SIGKILL and look at what it left in its work folder.
//
//   qv_child_client receive <work folder> <port>
//       Logs "alice" in with a token to the message server on 127.0.0.1:<port> and stays,
//       storing whatever it receives, until it is killed.
//   qv_child_client send <work folder> <port>
//       Logs in the same way and sends one text to "bob"; its success callback writes the
//       message's id (the server's, by then) and a line feed to standard output and kills the
//       process with SIGKILL at once.
//
// The process dies with its parent. Exit codes: 2 usage, 3 the login failed, 4 the send
// failed.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "QVCallback.h"
#include "QVCallbackObserverHandle.h"
#include "QVChatClient.h"
#include "QVChatConfigs.h"
#include "QVChatManager.h"
#include "QVClient.h"
#include "QVError.h"
#include "QVLog.h"
#include "QVMessage.h"
#include "QVTextMessageBody.h"

namespace {

using quorvex::QVClient;

constexpr const char* kUser = "alice";

std::unique_ptr<QVClient> loggedInClient(const std::string& work, int port) {
  auto configs = std::make_shared<quorvex::QVChatConfigs>(work, work, "org#app", 7);
  configs->setDeviceUuid("uuid-of-the-child");
  configs->setLogLevel(quorvex::QVLog::LOG_WARNING);
  quorvex::QVChatPrivateConfigs* deployment = configs->privateConfigs();
  deployment->setEnableDns(false);
  deployment->setChatServer("127.0.0.1");
  deployment->setChatPort(port);
  quorvex::QVClientSettings settings;
  // Pages are read as they come, not once a second.
  settings.session.receiveStep = std::chrono::microseconds(20000);
  settings.session.connectWaitSlice = std::chrono::milliseconds(20);
  std::unique_ptr<QVClient> client = QVClient::create(configs, settings);
  const auto result = client->loginWithToken(kUser, "token-of-alice");
  if (result->mErrorCode != quorvex::QVError::NO_ERROR) return nullptr;
  return client;
}

[[noreturn]] void stayUntilKilled() {
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

int sendAndDieOnSuccess(QVClient& client) {
  quorvex::QVCallbackObserverHandle handle;
  auto message = quorvex::QVMessage::createSendMessage(
      kUser, "bob", std::make_shared<quorvex::QVTextMessageBody>("told it is sent"),
      quorvex::QVMessage::CHAT);
  message->setCallback(std::make_shared<quorvex::QVCallback>(
      handle,
      [message] {
        const std::string line = message->msgId() + "\n";
        (void)!::write(STDOUT_FILENO, line.data(), line.size());
        ::kill(::getpid(), SIGKILL);
        return true;
      },
      [](std::shared_ptr<quorvex::QVError>) {
        ::_exit(4);
        return true;
      }));
  client.chatClient()->getChatManager()->sendMessage(message);
  stayUntilKilled();
}

}  // namespace

int main(int argc, char** argv) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (argc != 4 || (std::strcmp(argv[1], "receive") != 0 && std::strcmp(argv[1], "send") != 0)) {
    std::fprintf(stderr, "usage: qv_child_client receive|send <work folder> <port>\n");
    return 2;
  }
  const std::unique_ptr<QVClient> client = loggedInClient(argv[2], std::atoi(argv[3]));
  if (!client) return 3;
  if (std::strcmp(argv[1], "send") == 0) return sendAndDieOnSuccess(*client);
  stayUntilKilled();
}
