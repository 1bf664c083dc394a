// The shape of every wire message, written down a second time from the protocol's own
// field tables: each field's accessor name, number constant, number, type and label, and
// every enumeration's names and numbers. A wrong number or type breaks the wire without
// any other symptom, so a mismatch here stops the build of this test.
#include "conferencebody.pb.h"
#include "jid.pb.h"
#include "keyvalue.pb.h"
#include "messagebody.pb.h"
#include "msync.pb.h"
#include "mucbody.pb.h"
#include "rosterbody.pb.h"
#include "statisticsbody.pb.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorvex {
namespace {

// optional: has_<field>() exists, <field>() returns Type, the number constant is right.
#define QV_OPTIONAL(Message, field, NumberConstant, number, Type)                            \
  static_assert(Message::NumberConstant == (number), #Message "." #field ": number");        \
  static_assert(std::is_same_v<decltype(std::declval<const Message&>().field()), Type>,      \
                #Message "." #field ": type");                                             \
  static_assert(std::is_same_v<decltype(std::declval<const Message&>().has_##field()), bool>, \
                #Message "." #field ": optional")

// repeated: <field>_size() and <field>(index) of the element type.
#define QV_REPEATED(Message, field, NumberConstant, number, ElementType)                     \
  static_assert(Message::NumberConstant == (number), #Message "." #field ": number");        \
  static_assert(std::is_same_v<decltype(std::declval<const Message&>().field(0)), ElementType>, \
                #Message "." #field ": element type");                                     \
  static_assert(std::is_same_v<decltype(std::declval<const Message&>().field##_size()), int>, \
                #Message "." #field ": repeated")

using Text = const std::string&;

// The accessor type has to match exactly, reference included: a string field returns const
// std::string&, which is what Text stands for, while numbers, bools and enumerations come back by
// value and are listed as plain types. Leaving the reference out of Text would fail every row that
// uses it.
QV_OPTIONAL(pb::JID, app_key, kAppKeyFieldNumber, 1, Text);
QV_OPTIONAL(pb::JID, name, kNameFieldNumber, 2, Text);
QV_OPTIONAL(pb::JID, domain, kDomainFieldNumber, 3, Text);
QV_OPTIONAL(pb::JID, client_resource, kClientResourceFieldNumber, 4, Text);

QV_OPTIONAL(pb::KeyValue, key, kKeyFieldNumber, 1, Text);
// An enumeration nested in a message is generated at namespace scope with its levels joined by
// underscores, so the type is written pb::KeyValue_ValueType here.
QV_OPTIONAL(pb::KeyValue, type, kTypeFieldNumber, 2, pb::KeyValue_ValueType);
// Signedness and width both count, since std::is_same_v allows no conversion: uint64_t or int32_t
// in this row would stop the build.
QV_OPTIONAL(pb::KeyValue, varint_value, kVarintValueFieldNumber, 3, int64_t);
QV_OPTIONAL(pb::KeyValue, float_value, kFloatValueFieldNumber, 4, float);
QV_OPTIONAL(pb::KeyValue, double_value, kDoubleValueFieldNumber, 5, double);
QV_OPTIONAL(pb::KeyValue, string_value, kStringValueFieldNumber, 6, Text);
// These are the case constants of the oneof that holds the four value fields. Each takes the
// number of its own field, so kVarintValue is 3 because varint_value is field 3. Field numbers
// start at 1, which leaves 0 free for VALUE_NOT_SET. Renumbering one of these fields means
// changing both its row above and this assertion.
static_assert(pb::KeyValue::kVarintValue == 3 && pb::KeyValue::kFloatValue == 4 &&
              pb::KeyValue::kDoubleValue == 5 && pb::KeyValue::kStringValue == 6 &&
              pb::KeyValue::VALUE_NOT_SET == 0);

QV_OPTIONAL(pb::MessageBody, type, kTypeFieldNumber, 1, pb::MessageBody_Type);
// Singular message fields are read through a const reference to the nested message's class, so
// these rows name const pb::JID& and not pb::JID.
QV_OPTIONAL(pb::MessageBody, from, kFromFieldNumber, 2, const pb::JID&);
QV_OPTIONAL(pb::MessageBody, to, kToFieldNumber, 3, const pb::JID&);
// The field(0) call inside the macro sits in a decltype and is never run, so no element has to
// exist. The _size() check is what tells a repeated field from a singular one.
QV_REPEATED(pb::MessageBody, contents, kContentsFieldNumber, 4, const pb::MessageBody_Content&);
QV_REPEATED(pb::MessageBody, ext, kExtFieldNumber, 5, const pb::KeyValue&);
QV_OPTIONAL(pb::MessageBody, ack_message_id, kAckMessageIdFieldNumber, 6, uint64_t);
QV_OPTIONAL(pb::MessageBody, msg_config, kMsgConfigFieldNumber, 7,
            const pb::MessageBody_MessageConfig&);
QV_OPTIONAL(pb::MessageBody, ack_content, kAckContentFieldNumber, 8, Text);

using Content = pb::MessageBody_Content;
// The macro turns its first argument into text, so a failure in this block reads Content.type and
// not the longer generated class name.
QV_OPTIONAL(Content, type, kTypeFieldNumber, 1, pb::MessageBody_Content_Type);
QV_OPTIONAL(Content, text, kTextFieldNumber, 2, Text);
QV_OPTIONAL(Content, latitude, kLatitudeFieldNumber, 3, double);
QV_OPTIONAL(Content, longitude, kLongitudeFieldNumber, 4, double);
QV_OPTIONAL(Content, address, kAddressFieldNumber, 5, Text);
// The constant is passed apart from the field name because one can't be derived from the other.
// Accessors are generated in lower case, while the constant keeps the capitals of the schema's
// name, giving displayname() beside kDisplayNameFieldNumber.
QV_OPTIONAL(Content, displayname, kDisplayNameFieldNumber, 6, Text);
QV_OPTIONAL(Content, remotepath, kRemotePathFieldNumber, 7, Text);
QV_OPTIONAL(Content, secretkey, kSecretKeyFieldNumber, 8, Text);
QV_OPTIONAL(Content, filelength, kFileLengthFieldNumber, 9, int32_t);
QV_OPTIONAL(Content, action, kActionFieldNumber, 10, Text);
QV_REPEATED(Content, params, kParamsFieldNumber, 11, const pb::KeyValue&);
QV_OPTIONAL(Content, duration, kDurationFieldNumber, 12, int32_t);
// This field and thumbnailsize, number 18, share the one nested Size class, so a change to Size
// alters both.
QV_OPTIONAL(Content, size, kSizeFieldNumber, 13, const pb::MessageBody_Content_Size&);
QV_OPTIONAL(Content, thumbnailremotepath, kThumbnailRemotePathFieldNumber, 14, Text);
QV_OPTIONAL(Content, thumbnailsecretkey, kThumbnailSecretKeyFieldNumber, 15, Text);
QV_OPTIONAL(Content, thumbnaildisplayname, kThumbnailDisplayNameFieldNumber, 16, Text);
QV_OPTIONAL(Content, thumbnailfilelength, kThumbnailFileLengthFieldNumber, 17, int32_t);
QV_OPTIONAL(Content, thumbnailsize, kThumbnailSizeFieldNumber, 18,
            const pb::MessageBody_Content_Size&);
QV_OPTIONAL(Content, customevent, kCustomEventFieldNumber, 19, Text);
QV_REPEATED(Content, customexts, kCustomExtsFieldNumber, 20, const pb::KeyValue&);

// Two levels of nesting give two underscores in the C++ name. The type name test further down
// expects the same class to report MessageBody.Content.Size, with dots.
QV_OPTIONAL(pb::MessageBody_Content_Size, width, kWidthFieldNumber, 1, double);
QV_OPTIONAL(pb::MessageBody_Content_Size, height, kHeightFieldNumber, 2, double);
QV_OPTIONAL(pb::MessageBody_MessageConfig, allow_group_ack, kAllowGroupAckFieldNumber, 1, bool);

QV_OPTIONAL(pb::MSync, version, kVersionFieldNumber, 1, pb::MSync_Version);
QV_OPTIONAL(pb::MSync, guid, kGuidFieldNumber, 2, const pb::JID&);
QV_OPTIONAL(pb::MSync, auth, kAuthFieldNumber, 3, Text);
// The accessor and the constant both follow the schema's spelling of the name, so this row must
// repeat it letter for letter to compile. The wire carries just the number 4.
QV_OPTIONAL(pb::MSync, compress_algorimth, kCompressAlgorimthFieldNumber, 4, uint32_t);
QV_OPTIONAL(pb::MSync, crypto, kCryptoFieldNumber, 5, uint32_t);
QV_OPTIONAL(pb::MSync, user_agent, kUserAgentFieldNumber, 6, Text);
QV_OPTIONAL(pb::MSync, pov, kPovFieldNumber, 7, uint64_t);
QV_OPTIONAL(pb::MSync, command, kCommandFieldNumber, 8, pb::MSync_Command);
// Text fits string and bytes fields alike, because both accessors return const std::string&. The
// row pins the C++ type and the number, and the schema decides which of the two kinds it is.
QV_OPTIONAL(pb::MSync, payload, kPayloadFieldNumber, 9, Text);
QV_OPTIONAL(pb::MSync, device_id, kDeviceIdFieldNumber, 10, uint32_t);
// A repeated enumeration yields its elements by value, so the element type has no reference.
// EncryptType is declared at package level, not inside MSync, and Provision uses the same type for
// its field 6.
QV_REPEATED(pb::MSync, encrypt_type, kEncryptTypeFieldNumber, 11, pb::EncryptType);
QV_OPTIONAL(pb::MSync, encrypt_key, kEncryptKeyFieldNumber, 12, Text);

QV_OPTIONAL(pb::CommSyncUL, meta, kMetaFieldNumber, 1, const pb::Meta&);
QV_OPTIONAL(pb::CommSyncUL, key, kKeyFieldNumber, 2, uint64_t);
// Numbers belong to each message separately. queue is 3 here and 6 in CommSyncDL, and is_roam is 4
// here and 9 there, so rows can't be copied from one direction to the other.
QV_OPTIONAL(pb::CommSyncUL, queue, kQueueFieldNumber, 3, const pb::JID&);
QV_OPTIONAL(pb::CommSyncUL, is_roam, kIsRoamFieldNumber, 4, bool);
QV_OPTIONAL(pb::CommSyncUL, last_full_roam_key, kLastFullRoamKeyFieldNumber, 5, uint64_t);

QV_OPTIONAL(pb::CommSyncDL, status, kStatusFieldNumber, 1, const pb::Status&);
QV_OPTIONAL(pb::CommSyncDL, meta_id, kMetaIdFieldNumber, 2, uint64_t);
QV_OPTIONAL(pb::CommSyncDL, server_id, kServerIdFieldNumber, 3, uint64_t);
QV_REPEATED(pb::CommSyncDL, metas, kMetasFieldNumber, 4, const pb::Meta&);
QV_OPTIONAL(pb::CommSyncDL, next_key, kNextKeyFieldNumber, 5, uint64_t);
QV_OPTIONAL(pb::CommSyncDL, queue, kQueueFieldNumber, 6, const pb::JID&);
QV_OPTIONAL(pb::CommSyncDL, is_last, kIsLastFieldNumber, 7, bool);
QV_OPTIONAL(pb::CommSyncDL, timestamp, kTimestampFieldNumber, 8, uint64_t);
QV_OPTIONAL(pb::CommSyncDL, is_roam, kIsRoamFieldNumber, 9, bool);

QV_OPTIONAL(pb::CommNotice, queue, kQueueFieldNumber, 1, const pb::JID&);

// CommUnreadUL, the counterpart of this message, has no field rows; it appears in the type name
// test further down.
QV_OPTIONAL(pb::CommUnreadDL, status, kStatusFieldNumber, 1, const pb::Status&);
QV_REPEATED(pb::CommUnreadDL, unread, kUnreadFieldNumber, 2, const pb::MetaQueue&);
QV_OPTIONAL(pb::CommUnreadDL, timestamp, kTimestampFieldNumber, 3, uint64_t);

QV_OPTIONAL(pb::MetaQueue, queue, kQueueFieldNumber, 1, const pb::JID&);
QV_OPTIONAL(pb::MetaQueue, n, kNFieldNumber, 2, uint32_t);

QV_OPTIONAL(pb::Meta, id, kIdFieldNumber, 1, uint64_t);
QV_OPTIONAL(pb::Meta, from, kFromFieldNumber, 2, const pb::JID&);
// to is a single JID here and in MessageBody, but a repeated one in MUCBody and RosterBody, which
// is why those use the other macro.
QV_OPTIONAL(pb::Meta, to, kToFieldNumber, 3, const pb::JID&);
QV_OPTIONAL(pb::Meta, timestamp, kTimestampFieldNumber, 4, uint64_t);
QV_OPTIONAL(pb::Meta, ns, kNsFieldNumber, 5, pb::Meta_NameSpace);
QV_OPTIONAL(pb::Meta, payload, kPayloadFieldNumber, 6, Text);
// Here the constant has a single capital, kRoutetype, because the schema's name has no inner
// capital or underscore. Compare kDisplayName above, and kRedirectInfo below, where the underscore
// in redirect_info produces the second capital.
QV_OPTIONAL(pb::Meta, routetype, kRoutetypeFieldNumber, 7, pb::Meta_RouteType);

// This top-level Status is a different class from the Status nested in MUCBody, RosterBody and
// ConferenceBody. Each has its own error_code type, so their numbers must not be mixed.
QV_OPTIONAL(pb::Status, error_code, kErrorCodeFieldNumber, 1, pb::Status_ErrorCode);
QV_OPTIONAL(pb::Status, reason, kReasonFieldNumber, 2, Text);
QV_REPEATED(pb::Status, redirect_info, kRedirectInfoFieldNumber, 3, const pb::RedirectInfo&);

QV_OPTIONAL(pb::RedirectInfo, host, kHostFieldNumber, 1, Text);
QV_OPTIONAL(pb::RedirectInfo, port, kPortFieldNumber, 2, uint32_t);

QV_OPTIONAL(pb::Provision, os_type, kOsTypeFieldNumber, 1, pb::Provision_OsType);
QV_OPTIONAL(pb::Provision, version, kVersionFieldNumber, 2, Text);
QV_OPTIONAL(pb::Provision, network_type, kNetworkTypeFieldNumber, 3, pb::Provision_NetworkType);
QV_OPTIONAL(pb::Provision, app_sign, kAppSignFieldNumber, 4, Text);
// Compression is a repeated enumeration in this message, whereas MSync carries a singular uint32_t
// in its field 4.
QV_REPEATED(pb::Provision, compress_type, kCompressTypeFieldNumber, 5, pb::Provision_CompressType);
QV_REPEATED(pb::Provision, encrypt_type, kEncryptTypeFieldNumber, 6, pb::EncryptType);
QV_OPTIONAL(pb::Provision, encrypt_key, kEncryptKeyFieldNumber, 7, Text);
QV_OPTIONAL(pb::Provision, status, kStatusFieldNumber, 8, const pb::Status&);
QV_OPTIONAL(pb::Provision, device_uuid, kDeviceUuidFieldNumber, 9, Text);
QV_OPTIONAL(pb::Provision, is_manual_login, kIsManualLoginFieldNumber, 10, bool);
QV_OPTIONAL(pb::Provision, password, kPasswordFieldNumber, 11, Text);
QV_OPTIONAL(pb::Provision, device_name, kDeviceNameFieldNumber, 12, Text);
QV_OPTIONAL(pb::Provision, resource, kResourceFieldNumber, 13, Text);
QV_OPTIONAL(pb::Provision, auth, kAuthFieldNumber, 14, Text);
QV_OPTIONAL(pb::Provision, app_id, kAppIdFieldNumber, 15, Text);

QV_OPTIONAL(pb::MUCBody, muc_id, kMucIdFieldNumber, 1, const pb::JID&);
QV_OPTIONAL(pb::MUCBody, operation, kOperationFieldNumber, 2, pb::MUCBody_Operation);
QV_OPTIONAL(pb::MUCBody, from, kFromFieldNumber, 3, const pb::JID&);
QV_REPEATED(pb::MUCBody, to, kToFieldNumber, 4, const pb::JID&);
QV_OPTIONAL(pb::MUCBody, setting, kSettingFieldNumber, 5, const pb::MUCBody_Setting&);
QV_OPTIONAL(pb::MUCBody, reason, kReasonFieldNumber, 6, Text);
QV_OPTIONAL(pb::MUCBody, is_chatroom, kIsChatroomFieldNumber, 7, bool);
// The type is the nested MUCBody_Status and not pb::Status. The two classes are unrelated to C++,
// so swapping them fails the type check even though the field name is the same.
QV_OPTIONAL(pb::MUCBody, status, kStatusFieldNumber, 8, const pb::MUCBody_Status&);

QV_OPTIONAL(pb::MUCBody_Setting, name, kNameFieldNumber, 1, Text);
QV_OPTIONAL(pb::MUCBody_Setting, desc, kDescFieldNumber, 2, Text);
QV_OPTIONAL(pb::MUCBody_Setting, type, kTypeFieldNumber, 3, pb::MUCBody_Setting_Type);
// max_users is signed, while port in RedirectInfo is unsigned; the exact type comparison keeps the
// two apart.
QV_OPTIONAL(pb::MUCBody_Setting, max_users, kMaxUsersFieldNumber, 4, int32_t);
QV_OPTIONAL(pb::MUCBody_Setting, owner, kOwnerFieldNumber, 5, Text);

QV_OPTIONAL(pb::MUCBody_Status, error_code, kErrorCodeFieldNumber, 1, pb::MUCBody_Status_ErrorCode);
QV_OPTIONAL(pb::MUCBody_Status, description, kDescriptionFieldNumber, 2, Text);

QV_OPTIONAL(pb::RosterBody, operation, kOperationFieldNumber, 1, pb::RosterBody_Operation);
QV_OPTIONAL(pb::RosterBody, status, kStatusFieldNumber, 2, const pb::RosterBody_Status&);
QV_OPTIONAL(pb::RosterBody, from, kFromFieldNumber, 3, const pb::JID&);
QV_REPEATED(pb::RosterBody, to, kToFieldNumber, 4, const pb::JID&);
QV_OPTIONAL(pb::RosterBody, reason, kReasonFieldNumber, 5, Text);
QV_OPTIONAL(pb::RosterBody, roster_ver, kRosterVerFieldNumber, 6, Text);
QV_OPTIONAL(pb::RosterBody, bi_direction, kBiDirectionFieldNumber, 7, bool);

QV_OPTIONAL(pb::RosterBody_Status, error_code, kErrorCodeFieldNumber, 1,
            pb::RosterBody_Status_ErrorCode);
QV_OPTIONAL(pb::RosterBody_Status, description, kDescriptionFieldNumber, 2, Text);

QV_OPTIONAL(pb::ConferenceBody, session_id, kSessionIdFieldNumber, 1, Text);
QV_OPTIONAL(pb::ConferenceBody, operation, kOperationFieldNumber, 2, pb::ConferenceBody_Operation);
QV_OPTIONAL(pb::ConferenceBody, conference_id, kConferenceIdFieldNumber, 3, Text);
QV_OPTIONAL(pb::ConferenceBody, type, kTypeFieldNumber, 4, pb::ConferenceBody_Type);
QV_OPTIONAL(pb::ConferenceBody, content, kContentFieldNumber, 5, Text);
QV_OPTIONAL(pb::ConferenceBody, network, kNetworkFieldNumber, 6, Text);
QV_OPTIONAL(pb::ConferenceBody, version, kVersionFieldNumber, 7, Text);
QV_OPTIONAL(pb::ConferenceBody, identity, kIdentityFieldNumber, 8, pb::ConferenceBody_Identity);
// duration is text in this message, although the field of the same name in MessageBody_Content is
// an int32_t.
QV_OPTIONAL(pb::ConferenceBody, duration, kDurationFieldNumber, 9, Text);
QV_OPTIONAL(pb::ConferenceBody, peer_name, kPeerNameFieldNumber, 10, Text);
QV_OPTIONAL(pb::ConferenceBody, end_reason, kEndReasonFieldNumber, 11, pb::ConferenceBody_EndReason);
QV_OPTIONAL(pb::ConferenceBody, status, kStatusFieldNumber, 12, const pb::ConferenceBody_Status&);
QV_OPTIONAL(pb::ConferenceBody, is_direct, kIsDirectFieldNumber, 13, bool);
QV_OPTIONAL(pb::ConferenceBody, control_type, kControlTypeFieldNumber, 14,
            pb::ConferenceBody_StreamControlType);
QV_OPTIONAL(pb::ConferenceBody, route_flag, kRouteFlagFieldNumber, 15, int32_t);
QV_OPTIONAL(pb::ConferenceBody, route_key, kRouteKeyFieldNumber, 16, Text);

// The error code is a plain int32_t here, unlike the enumerations in the other Status messages, so
// it has no validity function and no row in the enumeration test below.
QV_OPTIONAL(pb::ConferenceBody_Status, error_code, kErrorCodeFieldNumber, 1, int32_t);

QV_OPTIONAL(pb::StatisticsBody, operation, kOperationFieldNumber, 1, pb::StatisticsBody_Operation);
// StatisticsBody has its own OsType and NetworkType. The validity test expects the same numbers
// for them as for Provision's pair, but they are separate C++ types, and a change to one leaves
// the other alone.
QV_OPTIONAL(pb::StatisticsBody, os, kOsFieldNumber, 2, pb::StatisticsBody_OsType);
QV_OPTIONAL(pb::StatisticsBody, version, kVersionFieldNumber, 3, Text);
QV_OPTIONAL(pb::StatisticsBody, network, kNetworkFieldNumber, 4, pb::StatisticsBody_NetworkType);
QV_OPTIONAL(pb::StatisticsBody, im_time, kImTimeFieldNumber, 5, uint32_t);
QV_OPTIONAL(pb::StatisticsBody, chat_time, kChatTimeFieldNumber, 6, uint32_t);
QV_OPTIONAL(pb::StatisticsBody, location, kLocationFieldNumber, 7, Text);

#undef QV_OPTIONAL
#undef QV_REPEATED

// Enumeration names and numbers: what the protocol layer and the managers write by name.
#define QV_VALUE(Scope, name, number) \
  static_assert(Scope::name == (number), #Scope "::" #name)

// This enumeration starts at 1, so 0 is not one of its numbers. Its values are also not the field
// numbers of the oneof: FLOAT is 5 while float_value is field 4, and STRING is 7 while
// string_value is field 6.
QV_VALUE(pb::KeyValue, BOOL, 1);
QV_VALUE(pb::KeyValue, INT, 2);
QV_VALUE(pb::KeyValue, UINT, 3);
QV_VALUE(pb::KeyValue, LLINT, 4);
QV_VALUE(pb::KeyValue, FLOAT, 5);
QV_VALUE(pb::KeyValue, DOUBLE, 6);
QV_VALUE(pb::KeyValue, STRING, 7);
QV_VALUE(pb::KeyValue, JSON_STRING, 8);

QV_VALUE(pb::MessageBody, NORMAL, 0);
QV_VALUE(pb::MessageBody, CHAT, 1);
QV_VALUE(pb::MessageBody, GROUPCHAT, 2);
QV_VALUE(pb::MessageBody, CHATROOM, 3);
QV_VALUE(pb::MessageBody, READ_ACK, 4);
QV_VALUE(pb::MessageBody, DELIVER_ACK, 5);
QV_VALUE(pb::MessageBody, RECALL, 6);
QV_VALUE(pb::MessageBody, CHANNEL_ACK, 7);

QV_VALUE(pb::MessageBody_Content, TEXT, 0);
QV_VALUE(pb::MessageBody_Content, IMAGE, 1);
QV_VALUE(pb::MessageBody_Content, VIDEO, 2);
QV_VALUE(pb::MessageBody_Content, LOCATION, 3);
QV_VALUE(pb::MessageBody_Content, VOICE, 4);
QV_VALUE(pb::MessageBody_Content, FILE, 5);
QV_VALUE(pb::MessageBody_Content, COMMAND, 6);
QV_VALUE(pb::MessageBody_Content, CUSTOM, 7);

// Two enumerations share the MSync scope: the first two rows are Version and the next four are
// Command. Each counts from 0, so MSYNC_V1 and SYNC are both 0 without conflict.
QV_VALUE(pb::MSync, MSYNC_V1, 0);
QV_VALUE(pb::MSync, MSYNC_V2, 1);
QV_VALUE(pb::MSync, SYNC, 0);
QV_VALUE(pb::MSync, UNREAD, 1);
QV_VALUE(pb::MSync, NOTICE, 2);
QV_VALUE(pb::MSync, PROVISION, 3);
// EncryptType belongs to the package and not to a message, so its names are reached directly
// through pb.
static_assert(pb::ENCRYPT_NONE == 0 && pb::ENCRYPT_AES_128_CBC == 1 && pb::ENCRYPT_AES_256_CBC == 2);

QV_VALUE(pb::Meta, STATISTIC, 0);
QV_VALUE(pb::Meta, CHAT, 1);
QV_VALUE(pb::Meta, MUC, 2);
QV_VALUE(pb::Meta, ROSTER, 3);
QV_VALUE(pb::Meta, CONFERENCE, 4);
// The numbers start again at 0 because RouteType begins here, a second enumeration in the scope of
// Meta.
QV_VALUE(pb::Meta, ROUTE_ALL, 0);
QV_VALUE(pb::Meta, ROUTE_ONLINE, 1);

// Thirteen of the numbers from 0 to 19 are pinned by name here. The other seven, 3, 4, 6, 8, 9, 10
// and 14, are covered by the validity test, which expects the whole range to be declared.
QV_VALUE(pb::Status, OK, 0);
QV_VALUE(pb::Status, FAIL, 1);
QV_VALUE(pb::Status, UNAUTHORIZED, 2);
QV_VALUE(pb::Status, REDIRECT, 5);
QV_VALUE(pb::Status, CONTENT_REJECTED, 7);
QV_VALUE(pb::Status, USER_BIND_ANOTHER_DEVICE, 11);
QV_VALUE(pb::Status, USER_FORBIDDEN, 12);
QV_VALUE(pb::Status, USER_LOGIN_TOO_MANY_DEVICES, 13);
QV_VALUE(pb::Status, USER_MUTED, 15);
QV_VALUE(pb::Status, ENCRYPT_DISABLE, 16);
QV_VALUE(pb::Status, ENCRYPT_ENABLE, 17);
QV_VALUE(pb::Status, DECRYPT_FAILURE, 18);
QV_VALUE(pb::Status, MESSAGE_BLOCKED, 19);

// CompressType is the one enumeration of Provision pinned by name. OsType and NetworkType are held
// by their sets of numbers in the validity test.
QV_VALUE(pb::Provision, COMPRESS_NONE, 0);
QV_VALUE(pb::Provision, COMPRESS_ZLIB, 1);

// The operations run from 0 to 32 without a gap, matching range(0, 32) in the validity test. A new
// operation 33 would need a row here and a wider range there, or that test fails.
QV_VALUE(pb::MUCBody, CREATE, 0);
QV_VALUE(pb::MUCBody, DESTROY, 1);
QV_VALUE(pb::MUCBody, JOIN, 2);
QV_VALUE(pb::MUCBody, LEAVE, 3);
QV_VALUE(pb::MUCBody, APPLY, 4);
QV_VALUE(pb::MUCBody, APPLY_ACCEPT, 5);
QV_VALUE(pb::MUCBody, APPLY_DECLINE, 6);
QV_VALUE(pb::MUCBody, INVITE, 7);
QV_VALUE(pb::MUCBody, INVITE_ACCEPT, 8);
QV_VALUE(pb::MUCBody, INVITE_DECLINE, 9);
QV_VALUE(pb::MUCBody, KICK, 10);
QV_VALUE(pb::MUCBody, GET_BLACKLIST, 11);
QV_VALUE(pb::MUCBody, BAN, 12);
QV_VALUE(pb::MUCBody, ALLOW, 13);
QV_VALUE(pb::MUCBody, UPDATE, 14);
QV_VALUE(pb::MUCBody, BLOCK, 15);
QV_VALUE(pb::MUCBody, UNBLOCK, 16);
QV_VALUE(pb::MUCBody, PRESENCE, 17);
QV_VALUE(pb::MUCBody, ABSENCE, 18);
QV_VALUE(pb::MUCBody, DIRECT_JOINED, 19);
QV_VALUE(pb::MUCBody, ASSIGN_OWNER, 20);
QV_VALUE(pb::MUCBody, ADD_ADMIN, 21);
QV_VALUE(pb::MUCBody, REMOVE_ADMIN, 22);
QV_VALUE(pb::MUCBody, ADD_MUTE, 23);
QV_VALUE(pb::MUCBody, REMOVE_MUTE, 24);
QV_VALUE(pb::MUCBody, UPDATE_ANNOUNCEMENT, 25);
QV_VALUE(pb::MUCBody, DELETE_ANNOUNCEMENT, 26);
QV_VALUE(pb::MUCBody, UPLOAD_FILE, 27);
QV_VALUE(pb::MUCBody, DELETE_FILE, 28);
QV_VALUE(pb::MUCBody, ADD_USER_WHITE_LIST, 29);
QV_VALUE(pb::MUCBody, REMOVE_USER_WHITE_LIST, 30);
QV_VALUE(pb::MUCBody, BAN_GROUP, 31);
QV_VALUE(pb::MUCBody, REMOVE_BAN_GROUP, 32);

QV_VALUE(pb::RosterBody, GET_ROSTER, 0);
// The same name has another number in another message: GET_BLACKLIST, BAN and ALLOW are 1, 6 and 7
// here, but 11, 12 and 13 in MUCBody.
QV_VALUE(pb::RosterBody, GET_BLACKLIST, 1);
QV_VALUE(pb::RosterBody, ADD, 2);
QV_VALUE(pb::RosterBody, REMOVE, 3);
QV_VALUE(pb::RosterBody, ACCEPT, 4);
QV_VALUE(pb::RosterBody, DECLINE, 5);
QV_VALUE(pb::RosterBody, BAN, 6);
QV_VALUE(pb::RosterBody, ALLOW, 7);
QV_VALUE(pb::RosterBody, REMOTE_ACCEPT, 8);
QV_VALUE(pb::RosterBody, REMOTE_DECLINE, 9);

QV_VALUE(pb::ConferenceBody, JOIN, 0);
QV_VALUE(pb::ConferenceBody, INITIATE, 1);
QV_VALUE(pb::ConferenceBody, ACCEPT_INITIATE, 2);
QV_VALUE(pb::ConferenceBody, ANSWER, 3);
QV_VALUE(pb::ConferenceBody, TERMINATE, 4);
QV_VALUE(pb::ConferenceBody, REMOVE, 5);
QV_VALUE(pb::ConferenceBody, STREAM_CONTROL, 6);
QV_VALUE(pb::ConferenceBody, MEDIA_REQUEST, 7);
// Type starts here, followed by Identity at CALLER, EndReason at HANGUP and StreamControlType at
// PAUSE_VOICE, each counting from 0. VOICE and VIDEO are 0 and 1 in this scope, but 4 and 2 in
// MessageBody_Content.
QV_VALUE(pb::ConferenceBody, VOICE, 0);
QV_VALUE(pb::ConferenceBody, VIDEO, 1);
QV_VALUE(pb::ConferenceBody, CALLER, 0);
QV_VALUE(pb::ConferenceBody, CALLEE, 1);
QV_VALUE(pb::ConferenceBody, HANGUP, 0);
QV_VALUE(pb::ConferenceBody, NORESPONSE, 1);
QV_VALUE(pb::ConferenceBody, REJECT, 2);
QV_VALUE(pb::ConferenceBody, BUSY, 3);
QV_VALUE(pb::ConferenceBody, FAIL, 4);
QV_VALUE(pb::ConferenceBody, UNSUPPORTED, 5);
QV_VALUE(pb::ConferenceBody, OFFLINE, 6);
QV_VALUE(pb::ConferenceBody, PAUSE_VOICE, 0);
QV_VALUE(pb::ConferenceBody, RESUME_VOICE, 1);
QV_VALUE(pb::ConferenceBody, PAUSE_VIDEO, 2);
QV_VALUE(pb::ConferenceBody, RESUME_VIDEO, 3);

QV_VALUE(pb::StatisticsBody, REPORT, 0);
QV_VALUE(pb::StatisticsBody, USER_REMOVED, 1);
QV_VALUE(pb::StatisticsBody, USER_LOGIN_ANOTHER_DEVICE, 2);
QV_VALUE(pb::StatisticsBody, USER_PASSWORD_CHANGED, 3);
QV_VALUE(pb::StatisticsBody, USER_KICKED_BY_OTHER_DEVICE, 4);

#undef QV_VALUE

// Range constants of the nested enumerations, as the class offers them.
static_assert(pb::KeyValue::ValueType_MIN == 1 && pb::KeyValue::ValueType_MAX == 8 &&
              pb::KeyValue::ValueType_ARRAYSIZE == 9);
// ARRAYSIZE is the largest number plus one, not a count of names: 7 + 1 = 8 here, and 8 + 1 = 9
// for ValueType above, which has eight names because it starts at 1. Adding a value past the end
// therefore breaks both the MAX and the ARRAYSIZE comparison.
static_assert(pb::MessageBody::Type_MIN == 0 && pb::MessageBody::Type_MAX == 7 &&
              pb::MessageBody::Type_ARRAYSIZE == 8);
static_assert(pb::MessageBody_Content::Type_MIN == 0 && pb::MessageBody_Content::Type_MAX == 7 &&
              pb::MessageBody_Content::Type_ARRAYSIZE == 8);
static_assert(pb::MSync::Version_MIN == 0 && pb::MSync::Version_MAX == 1 &&
              pb::MSync::Version_ARRAYSIZE == 2);
static_assert(pb::MSync::Command_MIN == 0 && pb::MSync::Command_MAX == 3 &&
              pb::MSync::Command_ARRAYSIZE == 4);
static_assert(pb::Meta::NameSpace_MIN == 0 && pb::Meta::NameSpace_MAX == 4 &&
              pb::Meta::NameSpace_ARRAYSIZE == 5);
static_assert(pb::Meta::RouteType_MIN == 0 && pb::Meta::RouteType_MAX == 1 &&
              pb::Meta::RouteType_ARRAYSIZE == 2);

// Each enumeration's validity function, probed well past both ends of its range.
struct EnumCase {
  // Used as the last part of the test's name, so it must be unique among the cases and hold just
  // letters, digits and underscores, as GoogleTest requires.
  const char* name;
  // A plain function pointer is enough, since the generated _IsValid functions are free functions
  // that take an int and return bool.
  bool (*isValid)(int);
  // Must be in ascending order, without duplicates, and within -3 to 64, because it is compared
  // element by element with what the probing loop collects.
  std::vector<int> valid;
};

// Both ends are included, so range(1, 8) gives eight numbers and range(0, 1) gives two. A first
// greater than last gives an empty list.
std::vector<int> range(int first, int last) {
  std::vector<int> numbers;
  for (int n = first; n <= last; ++n) numbers.push_back(n);
  return numbers;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EnumCase. Without it, a failing case would have its parameter printed as raw bytes instead of
// its name.
void PrintTo(const EnumCase& c, std::ostream* out) { *out << c.name; }

// Empty on purpose: it ties the EnumCase parameter type to the TEST_P below, which reads it with
// GetParam().
class EnumValidity : public ::testing::TestWithParam<EnumCase> {};

// Collects the accepted numbers and compares the complete list, so a missing number fails as
// surely as an extra one. For Provision_OsType the list must be 0, 1, 2, 3, 4, 16; if 5 were
// accepted too, the lists would differ and both would be printed.
TEST_P(EnumValidity, TrueExactlyForTheDeclaredNumbers) {
  const EnumCase& c = GetParam();
  std::vector<int> accepted;
  // The probe covers 68 numbers, three of them negative. The highest number expected of any case
  // is 32, so 64 leaves room above it; an enumeration with larger values needs a higher limit
  // here.
  for (int n = -3; n <= 64; ++n) {
    if (c.isValid(n)) accepted.push_back(n);
  }
  EXPECT_EQ(accepted, c.valid) << c.name;
}

// Each row becomes its own test, named by the lambda at the end, so a failure points to one
// enumeration. The two OsType rows list their numbers by hand because they jump from 4 to 16,
// which range() can't express. An enumeration is tested for validity only if it has a row here, so
// a new one must be added by hand.
INSTANTIATE_TEST_SUITE_P(
    EveryEnumeration, EnumValidity,
    ::testing::Values(
        EnumCase{"KeyValue_ValueType", pb::KeyValue_ValueType_IsValid, range(1, 8)},
        EnumCase{"MessageBody_Type", pb::MessageBody_Type_IsValid, range(0, 7)},
        EnumCase{"MessageBody_Content_Type", pb::MessageBody_Content_Type_IsValid, range(0, 7)},
        EnumCase{"EncryptType", pb::EncryptType_IsValid, range(0, 2)},
        EnumCase{"MSync_Version", pb::MSync_Version_IsValid, range(0, 1)},
        EnumCase{"MSync_Command", pb::MSync_Command_IsValid, range(0, 3)},
        EnumCase{"Meta_NameSpace", pb::Meta_NameSpace_IsValid, range(0, 4)},
        EnumCase{"Meta_RouteType", pb::Meta_RouteType_IsValid, range(0, 1)},
        EnumCase{"Status_ErrorCode", pb::Status_ErrorCode_IsValid, range(0, 19)},
        EnumCase{"Provision_OsType", pb::Provision_OsType_IsValid, {0, 1, 2, 3, 4, 16}},
        EnumCase{"Provision_NetworkType", pb::Provision_NetworkType_IsValid, range(0, 5)},
        EnumCase{"Provision_CompressType", pb::Provision_CompressType_IsValid, range(0, 1)},
        EnumCase{"MUCBody_Operation", pb::MUCBody_Operation_IsValid, range(0, 32)},
        EnumCase{"MUCBody_Setting_Type", pb::MUCBody_Setting_Type_IsValid, range(0, 4)},
        EnumCase{"MUCBody_Status_ErrorCode", pb::MUCBody_Status_ErrorCode_IsValid, range(0, 5)},
        EnumCase{"RosterBody_Operation", pb::RosterBody_Operation_IsValid, range(0, 9)},
        EnumCase{"RosterBody_Status_ErrorCode", pb::RosterBody_Status_ErrorCode_IsValid,
                 range(0, 3)},
        EnumCase{"ConferenceBody_Operation", pb::ConferenceBody_Operation_IsValid, range(0, 7)},
        EnumCase{"ConferenceBody_Type", pb::ConferenceBody_Type_IsValid, range(0, 1)},
        EnumCase{"ConferenceBody_Identity", pb::ConferenceBody_Identity_IsValid, range(0, 1)},
        EnumCase{"ConferenceBody_EndReason", pb::ConferenceBody_EndReason_IsValid, range(0, 6)},
        EnumCase{"ConferenceBody_StreamControlType", pb::ConferenceBody_StreamControlType_IsValid,
                 range(0, 3)},
        EnumCase{"StatisticsBody_Operation", pb::StatisticsBody_Operation_IsValid, range(0, 4)},
        EnumCase{"StatisticsBody_OsType", pb::StatisticsBody_OsType_IsValid, {0, 1, 2, 3, 4, 16}},
        EnumCase{"StatisticsBody_NetworkType", pb::StatisticsBody_NetworkType_IsValid,
                 range(0, 5)}),
    [](const ::testing::TestParamInfo<EnumCase>& info) { return std::string(info.param.name); });

// Every message and nested message reports the package, then its levels joined by dots.
TEST(SchemaTypeNames, EveryMessageNamesItsPackageAndNesting) {
  // This is checked at run time because GetTypeName() is a virtual call on an object. Each pair
  // holds its own std::string, so the temporary messages can go away as soon as the list is built.
  const std::vector<std::pair<std::string, std::string>> names = {
      {pb::JID().GetTypeName(), "quorvex.pb.JID"},
      {pb::KeyValue().GetTypeName(), "quorvex.pb.KeyValue"},
      {pb::MessageBody().GetTypeName(), "quorvex.pb.MessageBody"},
      {pb::MessageBody_Content().GetTypeName(), "quorvex.pb.MessageBody.Content"},
      {pb::MessageBody_Content_Size().GetTypeName(), "quorvex.pb.MessageBody.Content.Size"},
      {pb::MessageBody_MessageConfig().GetTypeName(), "quorvex.pb.MessageBody.MessageConfig"},
      {pb::MSync().GetTypeName(), "quorvex.pb.MSync"},
      {pb::CommSyncUL().GetTypeName(), "quorvex.pb.CommSyncUL"},
      {pb::CommSyncDL().GetTypeName(), "quorvex.pb.CommSyncDL"},
      {pb::CommNotice().GetTypeName(), "quorvex.pb.CommNotice"},
      {pb::CommUnreadUL().GetTypeName(), "quorvex.pb.CommUnreadUL"},
      {pb::CommUnreadDL().GetTypeName(), "quorvex.pb.CommUnreadDL"},
      {pb::MetaQueue().GetTypeName(), "quorvex.pb.MetaQueue"},
      {pb::Meta().GetTypeName(), "quorvex.pb.Meta"},
      {pb::Status().GetTypeName(), "quorvex.pb.Status"},
      {pb::RedirectInfo().GetTypeName(), "quorvex.pb.RedirectInfo"},
      {pb::Provision().GetTypeName(), "quorvex.pb.Provision"},
      {pb::MUCBody().GetTypeName(), "quorvex.pb.MUCBody"},
      {pb::MUCBody_Setting().GetTypeName(), "quorvex.pb.MUCBody.Setting"},
      {pb::MUCBody_Status().GetTypeName(), "quorvex.pb.MUCBody.Status"},
      {pb::RosterBody().GetTypeName(), "quorvex.pb.RosterBody"},
      {pb::RosterBody_Status().GetTypeName(), "quorvex.pb.RosterBody.Status"},
      {pb::ConferenceBody().GetTypeName(), "quorvex.pb.ConferenceBody"},
      {pb::ConferenceBody_Status().GetTypeName(), "quorvex.pb.ConferenceBody.Status"},
      {pb::StatisticsBody().GetTypeName(), "quorvex.pb.StatisticsBody"},
  };
  // EXPECT_EQ does not stop at a mismatch, so one run reports every wrong name.
  for (const auto& [actual, expected] : names) EXPECT_EQ(actual, expected);
}

// Built for the lite runtime: full-runtime classes would carry a static descriptor().
template <class T, class = void>
struct HasDescriptor : std::false_type {};
// Chosen when T::descriptor() is a valid expression, since std::void_t then gives void and matches
// the default second argument. Otherwise substitution fails quietly and the primary template above
// answers false.
template <class T>
struct HasDescriptor<T, std::void_t<decltype(T::descriptor())>> : std::true_type {};
// This alone does not prove the lite runtime, because the full runtime's Message also derives from
// MessageLite. The descriptor check that follows tells the two apart.
static_assert(std::is_base_of_v<google::protobuf::MessageLite, pb::MSync>);
// Four message classes stand as samples. Generating any of them for the full runtime would give it
// a descriptor() and stop the build here.
static_assert(!HasDescriptor<pb::MSync>::value && !HasDescriptor<pb::JID>::value &&
              !HasDescriptor<pb::MUCBody>::value && !HasDescriptor<pb::StatisticsBody>::value);

}  // namespace
}  // namespace quorvex
