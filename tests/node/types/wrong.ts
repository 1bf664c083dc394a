// Calls the declarations refuse; each line marked "wrong" must be a compile error.
import { QVChatConfigs, QVClient, QVError, QVTextMessageBody, createSendMessage } from '../../../index';

const configs = new QVChatConfigs('/tmp/res', '/tmp/work'); // wrong: the application key is missing
const client = new QVClient(configs);
client.getLoggedInDevicesFromServer('alice', 'pw', 5); // wrong: a number where a QVError goes
client.login('alice'); // wrong: no password
createSendMessage('alice', 'bob', 'hello'); // wrong: a text where a body goes
const error: QVError = client.getChatroomManager().fetchAllChatrooms(new QVError()); // wrong: an array is no QVError
new QVTextMessageBody('hi').text().length; // wrong: text() may answer undefined
void error;
