// The calls of examples/chat.js, typed: two users log in, chat one to one and in a group.
import {
  QVCallback, QVCallbackObserverHandle, QVChatConfigs, QVChatManagerListener, QVChatroom,
  QVChatroomManagerListener, QVClient, QVError, QVMessage, QVMucSetting, QVTextMessageBody,
  createQVClient, createSendMessage, hello,
} from '../../../index';

const greeting: string = hello(1, 'two', {});

function makeClient(folder: string, service: { restServer: string; chatServer: string; chatPort: number }): QVClient {
  const configs = new QVChatConfigs(folder, folder, 'demo#chat');
  const servers = configs.privateConfigs();
  servers.enableDns = false;
  servers.restServer = service.restServer;
  servers.chatServer = service.chatServer;
  servers.chatPort = service.chatPort;
  return createQVClient(configs);
}

function check(error: QVError, what: string): void {
  if (error.errorCode !== 0) throw new Error(`${what}: ${error.errorCode} ${error.description}`);
}

function join(client: QVClient, name: string, password: string, inbox: QVMessage[]): QVChatManagerListener {
  check(client.createAccount(name, password), 'account');
  check(client.login(name, password), 'login');
  const listener = new QVChatManagerListener();
  listener.onReceiveMessages = (messages: QVMessage[]) => {
    for (const message of messages) {
      const text = (message.bodies()?.[0] as QVTextMessageBody | undefined)?.text() ?? '';
      inbox.push(message);
      void text;
    }
  };
  client.getChatManager().addListener(listener);
  return listener;
}

function send(client: QVClient, from: string, to: string, text: string, chatType = 0): Promise<void> {
  const message = createSendMessage(from, to, new QVTextMessageBody(text), chatType);
  const callback = new QVCallback(new QVCallbackObserverHandle());
  const sent = new Promise<void>((resolve, reject) => {
    callback.onSuccess = () => resolve();
    callback.onFail = (error: QVError) => reject(new Error(String(error.errorCode)));
    callback.onProgress = (percent: number) => void percent;
  });
  message.setCallback(callback);
  client.getChatManager().sendMessage(message);
  return sent;
}

export async function chat(folder: string, service: { restServer: string; chatServer: string; chatPort: number }): Promise<void> {
  const alice = makeClient(`${folder}/alice`, service);
  const bob = makeClient(`${folder}/bob`, service);
  const aliceInbox: QVMessage[] = [];
  const bobInbox: QVMessage[] = [];
  const listeners = [join(alice, 'alice', 'a-pw', aliceInbox), join(bob, 'bob', 'b-pw', bobInbox)];
  await send(alice, 'alice', 'bob', 'hello bob');
  await send(bob, 'bob', 'alice', 'hi alice');

  const error = new QVError();
  const group = alice.getGroupManager()
    .createGroup('demo', 'alice and bob', 'welcome', new QVMucSetting(1, 200, false, ''), ['bob'], error);
  check(error, 'group');
  const groupId: string = group?.groupId() ?? '';
  await send(alice, 'alice', groupId, 'welcome to the group', 1);

  const rooms = bob.getChatroomManager();
  const roomListener = new QVChatroomManagerListener();
  roomListener.onLeaveChatroom = (room: QVChatroom, reason: number) => void [room.chatroomId(), reason];
  rooms.addListener(roomListener);
  const room: QVChatroom = rooms.joinChatroom('100000000000001', error);
  const members: string[] = room.chatroomMembers() ?? [];
  void members;

  alice.getChatManager().removeListener(listeners[0]);
  bob.getChatManager().removeListener(listeners[1]);
  alice.logout();
  bob.logout();
  void greeting;
}
