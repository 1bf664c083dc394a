// Declarations of the add-on's script interface: the four module functions and the 39
// classes, each with its methods and accessors in the order the module defines them.
//
// Value views (messages, bodies, conversations, groups, chat rooms, results, settings) may hold
// no record, for instance the room of a join that failed: their readers then answer undefined,
// which is why they are declared `| undefined`. Managers come only from a client's getters.
// Listener and callback accessors are write-only: assign a function, reading yields undefined.

/** A member name with a time in milliseconds (a mute's expiry). */
export interface QVKeyValue {
  key: string;
  value: number;
}

/** One extension attribute of a message: its key, and its value when it is a boolean, a
 * number or a text (an integer, float or list attribute of a received message has none). */
export interface QVMessageAttribute {
  value?: boolean | number | string;
  attr: string;
}

export function hello(...ignored: unknown[]): string;
/** Throws "Invalid params numbers." unless given a "QVChatConfigs". */
export function createQVClient(configs: QVChatConfigs): QVClient;
/** A message to send; chatType 0 chat, 1 group, 2 chat room. */
export function createSendMessage(from: string, to: string, body: QVBody,
  chatType?: number): QVMessage;
export function createReceiveMessage(from: string, to: string, body: QVBody,
  chatType?: number, msgId?: string): QVMessage;

// --- Message bodies ---
//
// The body classes are classes of their own, none extending another: a body is told by its
// type() or by instanceof its own class. What they share is declared once, in QVBody and
// QVFileBody, and merged into each class.

/** What every body has: its kind, 0 text, 1 image, 2 video, 3 location, 4 voice, 5 file,
 * 6 command, 7 custom. */
export interface QVBody {
  type(): number | undefined;
}

/** What the file, image, voice and video bodies share. Download statuses: 0 downloading,
 * 1 succeeded, 2 failed, 3 pending. */
export interface QVFileBody extends QVBody {
  setDisplayName(name: string): void;
  displayName(): string | undefined;
  setLocalPath(path: string): void;
  localPath(): string | undefined;
  setRemotePath(path: string): void;
  remotePath(): string | undefined;
  setSecretKey(key: string): void;
  secretKey(): string | undefined;
  setFileLength(length: number): void;
  fileLength(): number | undefined;
  setDownloadStatus(status: number): void;
  downloadStatus(): number | undefined;
}

/** A body of one of the eight kinds, as a message's bodies() gives them. */
export type QVAnyMessageBody = QVTextMessageBody | QVImageMessageBody | QVVideoMessageBody |
  QVLocationMessageBody | QVVoiceMessageBody | QVFileMessageBody | QVCmdMessageBody |
  QVCustomMessageBody;

/** Made by script it holds no body: type() answers undefined. */
export class QVMessageBody {
  type(): number | undefined;
}

export interface QVTextMessageBody extends QVBody {}
export class QVTextMessageBody {
  constructor(text: string);
  text(): string | undefined;
}

export interface QVLocationMessageBody extends QVBody {}
export class QVLocationMessageBody {
  constructor(latitude: number, longitude: number, address?: string);
  setLatitude(latitude: number): void;
  latitude(): number | undefined;
  setLongitude(longitude: number): void;
  longitude(): number | undefined;
  setAddress(address: string): void;
  address(): string | undefined;
}

export interface QVFileMessageBody extends QVFileBody {}
export class QVFileMessageBody {
  constructor(localPath: string, bodyType?: number);
}

export class QVImageSize {
  constructor(width?: number, height?: number);
  width: number;
  height: number;
}

export interface QVImageMessageBody extends QVFileBody {}
export class QVImageMessageBody {
  constructor(localPath?: string, thumbnailPath?: string);
  setThumbnailDisplayName(name: string): void;
  thumbnailDisplayName(): string | undefined;
  setThumbnailLocalPath(path: string): void;
  thumbnailLocalPath(): string | undefined;
  setThumbnailRemotePath(path: string): void;
  thumbnailRemotePath(): string | undefined;
  setThumbnailSecretKey(key: string): void;
  thumbnailSecretKey(): string | undefined;
  setThumbnailSize(size: QVImageSize): void;
  thumbnailSize(): QVImageSize | undefined;
  setThumbnailFileLength(length: number): void;
  thumbnailFileLength(): number | undefined;
  setThumbnailDownloadStatus(status: number): void;
  thumbnailDownloadStatus(): number | undefined;
  setSize(size: QVImageSize): void;
  size(): QVImageSize | undefined;
}

export interface QVVoiceMessageBody extends QVFileBody {}
export class QVVoiceMessageBody {
  constructor(localPath?: string, duration?: number);
  setDuration(seconds: number): void;
  duration(): number | undefined;
}

export class QVVideoSize {
  constructor(width?: number, height?: number);
  width: number;
  height: number;
}

export interface QVVideoMessageBody extends QVFileBody {}
export class QVVideoMessageBody {
  constructor(localPath?: string, thumbnailPath?: string);
  setThumbnailLocalPath(path: string): void;
  thumbnailLocalPath(): string | undefined;
  setThumbnailRemotePath(path: string): void;
  thumbnailRemotePath(): string | undefined;
  setThumbnailSecretKey(key: string): void;
  thumbnailSecretKey(): string | undefined;
  setThumbnailDownloadStatus(status: number): void;
  thumbnailDownloadStatus(): number | undefined;
  setSize(size: QVVideoSize): void;
  size(): QVVideoSize | undefined;
  setDuration(seconds: number): void;
  duration(): number | undefined;
}

export interface QVCmdMessageBody extends QVBody {}
export class QVCmdMessageBody {
  constructor(action: string);
  action(): string | undefined;
  setAction(action: string): void;
  params(): QVKeyValueText[] | undefined;
  setParams(params: QVKeyValueText[]): void;
}

/** One parameter of a command body. */
export interface QVKeyValueText {
  key: string;
  value: string;
}

export interface QVCustomMessageBody extends QVBody {}
export class QVCustomMessageBody {
  constructor(event: string);
  event(): string | undefined;
  setEvent(event: string): void;
  exts(): Record<string, string> | undefined;
  setExts(exts: Record<string, string>): void;
}

// --- Messages and callbacks ---

export class QVMessage {
  constructor(from: string, to: string, body: QVBody, chatType?: number);
  constructor(selector: number, from: string, to: string, body: QVBody, chatType?: number,
    msgId?: string);
  msgId(): string | undefined;
  setMsgId(id: string): void;
  from(): string | undefined;
  setFrom(from: string): void;
  to(): string | undefined;
  setTo(to: string): void;
  conversationId(): string | undefined;
  setConversationId(id: string): void;
  /** 0 new, 1 delivering, 2 success, 3 fail. */
  status(): number | undefined;
  setStatus(status: number): void;
  chatType(): number | undefined;
  setChatType(chatType: number): void;
  /** 0 sent, 1 received. */
  msgDirection(): number | undefined;
  setMsgDirection(direction: number): void;
  isRead(): boolean | undefined;
  setIsRead(read: boolean): void;
  isListened(): boolean | undefined;
  setIsListened(listened: boolean): void;
  isReadAcked(): boolean | undefined;
  setIsReadAcked(acked: boolean): void;
  isDeliverAcked(): boolean | undefined;
  setIsDeliverAcked(acked: boolean): void;
  timestamp(): number | undefined;
  setTimestamp(ms: number): void;
  localTime(): number | undefined;
  setLocalTime(ms: number): void;
  bodies(): QVAnyMessageBody[] | undefined;
  clearBodies(): void;
  addBody(body: QVBody): void;
  setAttribute(key: string, value: boolean | number | string): void;
  getAttribute(key: string): string | undefined;
  setJsonAttribute(key: string, json: string): void;
  getJsonAttribute(key: string): string | undefined;
  removeAttribute(key: string): void;
  clearAttributes(): void;
  ext(): QVMessageAttribute[] | undefined;
  callback(): QVCallback | undefined;
  setCallback(callback: QVCallback): void;
  setProgress(progress: number): void;
  getProgress(): number | undefined;
}

export class QVCallbackObserverHandle {
  constructor();
}

/** The outcome of an operation that finishes later (a send, a transfer). */
export class QVCallback {
  constructor(handle: QVCallbackObserverHandle);
  set onSuccess(fn: () => void);
  set onFail(fn: (error: QVError) => void);
  set onProgress(fn: (percent: number) => void);
}

// --- Configuration and errors ---

export class QVChatPrivateConfigs {
  protected constructor();
  enableDns: boolean;
  chatServer: string;
  chatPort: number;
  restServer: string;
  resolverServer: string;
  chatDomain: string;
  groupDomain: string;
}

/** Throws "Invalid params numbers." unless given three strings. */
export class QVChatConfigs {
  constructor(resourcePath: string, workPath: string, appKey: string, deviceId?: number);
  setUsingHttps(on: boolean): void;
  getUsingHttps(): boolean;
  setSortMessageByServerTime(on: boolean): void;
  getSortMessageByServerTime(): boolean;
  getResourcePath(): string;
  getWorkPath(): string;
  setLogPath(path: string): void;
  getLogPath(): string;
  setDownloadPath(path: string): void;
  getDownloadPath(): string;
  setAppKey(appKey: string): void;
  getAppKey(): string;
  setIsSandboxMode(on: boolean): void;
  getIsSandboxMode(): boolean;
  setEnableConsoleLog(on: boolean): void;
  getEnableConsoleLog(): boolean;
  setAutoAcceptFriend(on: boolean): void;
  getAutoAcceptFriend(): boolean;
  setAutoAcceptGroup(on: boolean): void;
  getAutoAcceptGroup(): boolean;
  setRequireReadAck(on: boolean): void;
  getRequireReadAck(): boolean;
  setRequireDeliveryAck(on: boolean): void;
  getRequireDeliveryAck(): boolean;
  setAutoConversationLoaded(on: boolean): void;
  getAutoConversationLoaded(): boolean;
  setDeleteMessageAsExitGroup(on: boolean): void;
  getDeleteMessageAsExitGroup(): boolean;
  setIsChatroomOwnerLeaveAllowed(on: boolean): void;
  getIsChatroomOwnerLeaveAllowed(): boolean;
  setNumOfMessageLoaded(count: number): void;
  getNumOfMessageLoaded(): number;
  setOs(os: number): void;
  getOs(): number;
  setOsVersion(version: string): void;
  getOsVersion(): string;
  setSdkVersion(version: string): void;
  getSdkVersion(): string;
  getDeviceID(): number;
  setClientResource(resource: string): void;
  clientResource(): string;
  /** 0 debug, 1 warning, 2 error; the main log follows at once. */
  setLogLevel(level: number): void;
  deviceUuid(): string;
  setDeviceName(name: string): void;
  getDeviceName(): string;
  privateConfigs(): QVChatPrivateConfigs;
  setDeleteMessageAsExitChatRoom(on: boolean): void;
  getDeleteMessageAsExitChatRoom(): boolean;
  setUsingHttpsOnly(on: boolean): void;
  getUsingHttpsOnly(): boolean;
  setDnsURL(url: string): void;
  getDnsURL(): string;
  setTransferAttachments(on: boolean): void;
  getTransferAttachments(): boolean;
  setAutoDownloadThumbnail(on: boolean): void;
  getAutoDownloadThumbnail(): boolean;
}

/** An error code with its description; code 0 is success. Also an out-parameter. */
export class QVError {
  constructor(code?: number, description?: string);
  setErrorCode(code: number, description: string): void;
  errorCode: number;
  description: string;
}

// --- Client, connection, devices ---

export class QVConnectionListener {
  constructor();
  set onConnect(fn: () => void);
  set onDisconnect(fn: (error: QVError) => void);
  set onPong(fn: () => void);
}

export class QVLoginInfo {
  protected constructor();
  loginUser(): string | undefined;
  loginPassword(): string | undefined;
  loginToken(): string | undefined;
}

export class QVMultiDevicesListener {
  constructor();
  set onContactMultiDevicesEvent(fn: (operation: number, target: string, ext: string) => void);
  set onGroupMultiDevicesEvent(fn: (operation: number, target: string, users: string[]) => void);
}

export class QVDeviceInfo {
  protected constructor();
  resource: string | undefined;
  deviceUUID: string | undefined;
  deviceName: string | undefined;
}

// --- Conversations, contacts, chat ---

/** Conversation types: 0 chat, 1 group chat, 2 chat room. */
export class QVConversation {
  protected constructor();
  conversationId(): string | undefined;
  conversationType(): number | undefined;
  removeMessage(message: string | QVMessage): boolean | undefined;
  insertMessage(message: QVMessage): boolean | undefined;
  appendMessage(message: QVMessage): boolean | undefined;
  updateMessage(message: QVMessage): boolean | undefined;
  clearAllMessages(): boolean | undefined;
  markMessageAsRead(msgId: string, isRead?: boolean): boolean | undefined;
  markAllMessagesAsRead(isRead?: boolean): boolean | undefined;
  unreadMessagesCount(): number | undefined;
  messagesCount(): number | undefined;
  loadMessage(msgId: string): QVMessage | undefined;
  latestMessage(): QVMessage | undefined;
  latestMessageFromOthers(): QVMessage | undefined;
  /** Mode 0 by message id, 1 by time, 2 by body type, 3 by keywords, 4 between times. */
  loadMoreMessages(mode: 0, refMsgId: string, count: number, direction?: number): QVMessage[] | undefined;
  loadMoreMessages(mode: 1, timestamp: number, count: number, direction?: number): QVMessage[] | undefined;
  loadMoreMessages(mode: 2, bodyType: number, timestamp?: number, count?: number, sender?: string,
    direction?: number): QVMessage[] | undefined;
  loadMoreMessages(mode: 3, keywords: string, timestamp?: number, count?: number, sender?: string,
    direction?: number): QVMessage[] | undefined;
  loadMoreMessages(mode: 4, startTime: number, endTime: number, maxCount: number): QVMessage[] | undefined;
  extField(): string | undefined;
  setExtField(ext: string): boolean | undefined;
  lastSyncedMsgId(): string | undefined;
}

export class QVContactListener {
  constructor();
  set onContactAdded(fn: (user: string) => void);
  set onContactDeleted(fn: (user: string) => void);
  set onContactInvited(fn: (user: string, reason: string) => void);
  set onContactAgreed(fn: (user: string) => void);
  set onContactRefused(fn: (user: string) => void);
}

export class QVContactManager {
  protected constructor();
  registerContactListener(listener: QVContactListener): void;
  removeContactListener(listener: QVContactListener): void;
  allContacts(error: QVError): string[];
  getContactsFromServer(error: QVError): string[];
  getContactsFromDB(error: QVError): string[];
  inviteContact(user: string, reason: string, error: QVError): void;
  deleteContact(user: string, error: QVError, keepConversation: boolean): void;
  acceptInvitation(user: string, error: QVError): void;
  declineInvitation(user: string, error: QVError): void;
  blacklist(error: QVError): string[];
  getBlackListFromServer(error: QVError): string[];
  getBlackListFromDB(error: QVError): string[];
  saveBlackList(users: string[], error: QVError): void;
  addToBlackList(user: string, bothDirections: boolean, error: QVError): void;
  removeFromBlackList(user: string, error: QVError): void;
  getSelfIdsOnOtherPlatform(error: QVError): string[];
}

export class QVChatManagerListener {
  constructor();
  set onReceiveMessages(fn: (messages: QVMessage[]) => void);
  set onReceiveCmdMessages(fn: (messages: QVMessage[]) => void);
  set onMessageStatusChanged(fn: (message: QVMessage, error: QVError) => void);
  set onMessageAttachmentsStatusChanged(fn: (message: QVMessage, error: QVError) => void);
  set onReceiveHasReadAcks(fn: (messages: QVMessage[]) => void);
  set onReceiveHasDeliveredAcks(fn: (messages: QVMessage[]) => void);
  set onReceiveRecallMessages(fn: (messages: QVMessage[]) => void);
  set onUpdateConversationList(fn: (conversations: QVConversation[]) => void);
}

export class QVChatManager {
  protected constructor();
  /** The outcome reaches the message's "QVCallback". */
  sendMessage(message: QVMessage): void;
  sendReadAckForMessage(message: QVMessage): void;
  recallMessage(message: QVMessage, error: QVError): void;
  resendMessage(message: QVMessage): void;
  downloadMessageThumbnail(message: QVMessage): void;
  downloadMessageAttachments(message: QVMessage): void;
  removeConversation(conversationId: string, removeMessages?: boolean): void;
  removeConversations(conversations: QVConversation[], removeMessages?: boolean): void;
  conversationWithType(conversationId: string, type: number, createIfNotExist?: boolean):
    QVConversation;
  getConversations(): QVConversation[];
  loadAllConversationsFromDB(): QVConversation[];
  addListener(listener: QVChatManagerListener): void;
  removeListener(listener: QVChatManagerListener): void;
  clearListeners(): void;
  setEncryptProvider(...ignored: unknown[]): void;
  getEncryptProvider(...ignored: unknown[]): undefined;
  insertMessages(messages: QVMessage[]): boolean;
  fetchHistoryMessages(conversationId: string, type: number, error: QVError, pageSize?: number,
    startMsgId?: string): QVCursorResult;
  getMessage(msgId: string): QVMessage;
  updateParticipant(from: string, to: string): boolean;
  uploadLog(): void;
  loadMoreMessageByKeywords(timestamp: number, keywords: string, count: number, sender: string,
    direction: number): QVMessage[];
  loadMoreMessageByType(timestamp: number, bodyType: number, count: number, sender: string,
    direction: number): QVMessage[];
}

// --- Results ---

export class QVStringCursorResult {
  protected constructor();
  nextPageCursor(): string | undefined;
  result(): string[] | undefined;
}

/** Of groups, chat rooms or messages, by the method that made it. */
export class QVCursorResult {
  protected constructor();
  nextPageCursor(): string | undefined;
  result(): Array<QVGroup | QVChatroom | QVMessage> | undefined;
}

/** Of groups or chat rooms, by the method that made it. */
export class QVPageResult {
  protected constructor();
  count(): number | undefined;
  result(): Array<QVGroup | QVChatroom> | undefined;
}

// --- Groups and chat rooms ---

/** Styles: 0 private (owner invites), 1 private (members invite), 2 public (approval), 3 public. */
export class QVMucSetting {
  constructor(style: number, maxUserCount: number, inviteNeedConfirm: boolean, extension?: string);
  setStyle(style: number): void;
  style(): number | undefined;
  setMaxUserCount(count: number): void;
  maxUserCount(): number | undefined;
  setInviteNeedConfirm(confirm: boolean): void;
  inviteNeedConfirm(): boolean | undefined;
  setExtension(extension: string): void;
  extension(): string | undefined;
}

export class QVMucSharedFile {
  constructor(fileId: string, fileName: string, fileOwner: string, create: number,
    fileSize?: number);
  fileId(): string | undefined;
  fileName(): string | undefined;
  fileOwner(): string | undefined;
  create(): number | undefined;
  fileSize(): number | undefined;
}

/** Member types: -1 none, 0 member, 1 admin, 2 owner. */
export class QVGroup {
  protected constructor();
  groupId(): string | undefined;
  groupSubject(): string | undefined;
  groupDescription(): string | undefined;
  groupOwner(): string | undefined;
  groupSetting(): QVMucSetting | undefined;
  groupMembersCount(): number | undefined;
  groupMemberType(): number | undefined;
  isPushEnabled(): boolean | undefined;
  isMessageBlocked(): boolean | undefined;
  groupMembers(): string[] | undefined;
  groupBans(): string[] | undefined;
  groupAdmins(): string[] | undefined;
  groupMutes(): QVKeyValue[] | undefined;
  groupSharedFiles(): QVMucSharedFile[] | undefined;
  groupAnnouncement(): string | undefined;
}

/** Leave reasons: 0 kicked, 1 destroyed, 2 kicked while offline. */
export class QVGroupManagerListener {
  constructor();
  set onReceiveInviteFromGroup(fn: (groupId: string, inviter: string, message: string) => void);
  set onReceiveInviteAcceptionFromGroup(fn: (groupId: string, invitee: string) => void);
  set onReceiveInviteDeclineFromGroup(fn: (groupId: string, invitee: string, reason: string) => void);
  set onAutoAcceptInvitationFromGroup(fn: (groupId: string, inviter: string, message: string) => void);
  set onLeaveGroup(fn: (groupId: string, reason: number) => void);
  set onReceiveJoinGroupApplication(fn: (groupId: string, applicant: string, reason: string) => void);
  set onReceiveAcceptionFromGroup(fn: (groupId: string) => void);
  set onReceiveRejectionFromGroup(fn: (groupId: string, reason: string) => void);
  set onUpdateMyGroupList(fn: (groupIds: string[]) => void);
  set onAddMutesFromGroup(fn: (groupId: string, members: string[], muteTime: number) => void);
  set onRemoveMutesFromGroup(fn: (groupId: string, members: string[]) => void);
  set onAddAdminFromGroup(fn: (groupId: string, admin: string) => void);
  set onRemoveAdminFromGroup(fn: (groupId: string, admin: string) => void);
  set onAssignOwnerFromGroup(fn: (groupId: string, newOwner: string, oldOwner: string) => void);
  set onMemberJoinedGroup(fn: (groupId: string, member: string) => void);
  set onMemberLeftGroup(fn: (groupId: string, member: string) => void);
  set onUpdateAnnouncementFromGroup(fn: (groupId: string, announcement: string) => void);
  set onUploadSharedFileFromGroup(fn: (groupId: string, file: QVMucSharedFile) => void);
  set onDeleteSharedFileFromGroup(fn: (groupId: string, fileId: string) => void);
}

export class QVGroupManager {
  protected constructor();
  addListener(listener: QVGroupManagerListener): void;
  removeListener(listener: QVGroupManagerListener): void;
  clearListeners(): void;
  groupWithId(groupId: string): QVGroup;
  allMyGroups(error: QVError): QVGroup[];
  loadAllMyGroupsFromDB(): QVGroup[];
  fetchAllMyGroups(error: QVError): QVGroup[];
  fetchAllMyGroupsWithPage(pageNum: number, pageSize: number, error: QVError): QVGroup[];
  fetchPublicGroupsWithCursor(cursor: string, pageSize: number, error: QVError): QVCursorResult;
  fetchPublicGroupsWithPage(pageNum: number, pageSize: number, error: QVError): QVPageResult;
  /** Undefined when the setting holds none. */
  createGroup(subject: string, description: string, welcomeMessage: string, setting: QVMucSetting,
    members: string[], error: QVError): QVGroup | undefined;
  joinPublicGroup(groupId: string, error: QVError): QVGroup;
  applyJoinPublicGroup(groupId: string, nickname: string, message: string, error: QVError): QVGroup;
  leaveGroup(groupId: string, error: QVError): void;
  destroyGroup(groupId: string, error: QVError): void;
  addGroupMembers(groupId: string, members: string[], welcomeMessage: string, error: QVError): QVGroup;
  removeGroupMembers(groupId: string, members: string[], error: QVError): QVGroup;
  blockGroupMembers(groupId: string, members: string[], error: QVError, reason?: string): QVGroup;
  unblockGroupMembers(groupId: string, members: string[], error: QVError): QVGroup;
  changeGroupSubject(groupId: string, subject: string, error: QVError): QVGroup;
  changeGroupDescription(groupId: string, description: string, error: QVError): QVGroup;
  changeGroupExtension(groupId: string, extension: string, error: QVError): QVGroup;
  fetchGroupSpecification(groupId: string, error: QVError, fetchMembers?: boolean): QVGroup;
  fetchGroupMembers(groupId: string, cursor: string, pageSize: number, error: QVError):
    QVStringCursorResult;
  fetchGroupBans(groupId: string, pageNum: number, pageSize: number, error: QVError): string[];
  searchPublicGroup(groupId: string, error: QVError): QVGroup;
  blockGroupMessage(groupId: string, error: QVError): QVGroup;
  unblockGroupMessage(groupId: string, error: QVError): QVGroup;
  acceptJoinGroupApplication(groupId: string, applicant: string, error: QVError): QVGroup;
  declineJoinGroupApplication(groupId: string, applicant: string, reason: string, error: QVError):
    QVGroup;
  acceptInvitationFromGroup(groupId: string, inviter: string, error: QVError): QVGroup;
  declineInvitationFromGroup(groupId: string, inviter: string, reason: string, error: QVError): void;
  transferGroupOwner(groupId: string, newOwner: string, error: QVError): QVGroup;
  addGroupAdmin(groupId: string, admin: string, error: QVError): QVGroup;
  removeGroupAdmin(groupId: string, admin: string, error: QVError): QVGroup;
  muteGroupMembers(groupId: string, members: string[], muteDuration: number, error: QVError): QVGroup;
  unmuteGroupMembers(groupId: string, members: string[], error: QVError): QVGroup;
  fetchGroupMutes(groupId: string, pageNum: number, pageSize: number, error: QVError): QVKeyValue[];
  uploadGroupSharedFile(groupId: string, filePath: string, callback: QVCallback, error: QVError):
    QVMucSharedFile;
  fetchGroupSharedFiles(groupId: string, pageNum: number, pageSize: number, error: QVError):
    QVMucSharedFile[];
  downloadGroupSharedFile(groupId: string, filePath: string, fileId: string, callback: QVCallback,
    error: QVError): QVGroup;
  deleteGroupSharedFile(groupId: string, fileId: string, error: QVError): QVGroup;
  fetchGroupAnnouncement(groupId: string, error: QVError): string;
  updateGroupAnnouncement(groupId: string, announcement: string, error: QVError): QVGroup;
}

/** Member types: -1 none, 0 member, 1 admin, 2 owner. */
export class QVChatroom {
  protected constructor();
  chatroomId(): string | undefined;
  chatroomSubject(): string | undefined;
  chatroomDescription(): string | undefined;
  owner(): string | undefined;
  chatroomSetting(): QVMucSetting | undefined;
  chatroomMemberCount(): number | undefined;
  chatroomMemberMaxCount(): number | undefined;
  chatroomMembers(): string[] | undefined;
  chatroomBans(): string[] | undefined;
  chatroomAdmins(): string[] | undefined;
  chatroomMutes(): QVKeyValue[] | undefined;
  chatroomMemberType(): number | undefined;
  chatroomAnnouncement(): string | undefined;
}

/** Leave reasons: 0 kicked, 1 destroyed, 2 kicked while offline. */
export class QVChatroomManagerListener {
  constructor();
  set onLeaveChatroom(fn: (room: QVChatroom, reason: number) => void);
  set onMemberJoinedChatroom(fn: (room: QVChatroom, member: string) => void);
  set onMemberLeftChatroom(fn: (room: QVChatroom, member: string) => void);
  set onAddMutesFromChatroom(fn: (room: QVChatroom, members: string[], muteTime: number) => void);
  set onRemoveMutesFromChatroom(fn: (room: QVChatroom, members: string[]) => void);
  set onAddAdminFromChatroom(fn: (room: QVChatroom, admin: string) => void);
  set onRemoveAdminFromChatroom(fn: (room: QVChatroom, admin: string) => void);
  set onAssignOwnerFromChatroom(fn: (room: QVChatroom, newOwner: string, oldOwner: string) => void);
  set onUpdateAnnouncementFromChatroom(fn: (room: QVChatroom, announcement: string) => void);
}

export class QVChatroomManager {
  protected constructor();
  addListener(listener: QVChatroomManagerListener): void;
  removeListener(listener: QVChatroomManagerListener): void;
  clearListeners(): void;
  chatroomWithId(chatroomId: string): QVChatroom;
  fetchAllChatrooms(error: QVError): QVChatroom[];
  /** Undefined when the setting holds none. */
  createChatroom(subject: string, description: string, welcomeMessage: string,
    setting: QVMucSetting, members: string[], error: QVError): QVChatroom | undefined;
  destroyChatroom(chatroomId: string, error: QVError): void;
  changeChatroomSubject(chatroomId: string, subject: string, error: QVError): QVChatroom;
  changeChatroomDescription(chatroomId: string, description: string, error: QVError): QVChatroom;
  changeChatroomExtension(chatroomId: string, extension: string, error: QVError): QVChatroom;
  fetchChatroomSpecification(chatroomId: string, error: QVError, fetchMembers?: boolean):
    QVChatroom;
  fetchChatroomMembers(chatroomId: string, cursor: string, pageSize: number, error: QVError):
    QVStringCursorResult;
  joinChatroom(chatroomId: string, error: QVError): QVChatroom;
  leaveChatroom(chatroomId: string, error: QVError): void;
  fetchChatroomsWithCursor(cursor: string, pageSize: number, error: QVError): QVCursorResult;
  fetchChatroomsWithPage(pageNum: number, pageSize: number, error: QVError): QVPageResult;
  joinedChatroomById(chatroomId: string): QVChatroom;
  transferChatroomOwner(chatroomId: string, newOwner: string, error: QVError): QVChatroom;
  addChatroomAdmin(chatroomId: string, admin: string, error: QVError): QVChatroom;
  removeChatroomAdmin(chatroomId: string, admin: string, error: QVError): QVChatroom;
  muteChatroomMembers(chatroomId: string, members: string[], muteDuration: number,
    error: QVError): QVChatroom;
  unmuteChatroomMembers(chatroomId: string, members: string[], error: QVError): QVChatroom;
  fetchChatroomMutes(chatroomId: string, pageNum: number, pageSize: number, error: QVError):
    QVKeyValue[];
  removeChatroomMembers(chatroomId: string, members: string[], error: QVError): QVChatroom;
  blockChatroomMembers(chatroomId: string, members: string[], error: QVError): QVChatroom;
  unblockChatroomMembers(chatroomId: string, members: string[], error: QVError): QVChatroom;
  fetchChatroomBans(chatroomId: string, pageNum: number, pageSize: number, error: QVError):
    string[];
  fetchChatroomAnnouncement(chatroomId: string, error: QVError): string;
  updateChatroomAnnouncement(chatroomId: string, announcement: string, error: QVError): QVChatroom;
}

// --- The client and the log ---

/** Network types of "onNetworkChanged": 0 none, 1 cable, 2 wifi, 3 mobile. */
export class QVClient {
  /** Throws "Invalid params numbers." unless given a "QVChatConfigs". */
  constructor(configs: QVChatConfigs);
  login(user: string, password: string): QVError;
  /** The login runs on a pool thread; fn hears its outcome, also on success. */
  asyncLogin(user: string, password: string, fn: (error: QVError) => void): void;
  loginWithToken(user: string, token: string): QVError;
  logout(): void;
  getLoginInfo(): QVLoginInfo;
  changeAppkey(appKey: string): QVError;
  addConnectionListener(listener: QVConnectionListener): void;
  removeConnectionListener(listener: QVConnectionListener): void;
  createAccount(user: string, password: string): QVError;
  getChatConfigs(): QVChatConfigs;
  getChatManager(): QVChatManager;
  getContactManager(): QVContactManager;
  getGroupManager(): QVGroupManager;
  getChatroomManager(): QVChatroomManager;
  addMultiDevicesListener(listener: QVMultiDevicesListener): void;
  removeMultiDevicesListener(listener: QVMultiDevicesListener): void;
  clearAllMultiDevicesListeners(): void;
  getLoggedInDevicesFromServer(user: string, password: string, error: QVError): QVDeviceInfo[];
  kickDevice(user: string, password: string, resource: string, error: QVError): void;
  kickAllDevices(user: string, password: string, error: QVError): void;
  onNetworkChanged(networkType: number, connected: boolean): void;
  reconnect(): void;
  disconnect(): void;
}

/** The main log: levels 0 debug, 1 warning, 2 error. */
export class QVLog {
  constructor();
  Log(line: string | number): void;
  Debug(line: string | number): void;
  Error(line: string | number): void;
  Warn(line: string | number): void;
  setLogLevel(level: number): void;
  getLogLevel(): number;
  addLogCallback(fn: (line: string) => void): void;
  removeLogCallback(fn: (line: string) => void): void;
}
