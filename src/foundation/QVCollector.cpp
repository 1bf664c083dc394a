/*
 * Formats elapsed times as labelled log lines. Each collect method opens its line through
 * errorLine or debugLine, which take a stream from QVLog and write the bracketed label, then
 * appends its details and the tag's timeStr(). The helper it picks therefore decides which stream
 * the timing lands in. Nothing is kept between calls, so the methods need no order among
 * themselves.
 */
#include "QVCollector.h"

#include "QVLog.h"

namespace quorvex {

namespace {

// Returned by value so the caller can go on appending. No space follows the bracket, so detail
// texts bring their own.
Logstream errorLine(const char* label) {
  Logstream line = QVLog::getInstance(0)->getErrorLogStream();
  line << "[" << label << "]";
  return line;
}

Logstream debugLine(const char* label) {
  Logstream line = QVLog::getInstance(0)->getDebugLogStream();
  line << "[" << label << "]";
  return line;
}

}  // namespace

void QVCollector::collectLoginTime(QVTimeTag tag) {
  errorLine(kChatLoginTime) << tag.timeStr();
}

void QVCollector::collectIMLoginTime(QVTimeTag tag) { errorLine(kIMLoginTime) << tag.timeStr(); }

void QVCollector::collectRetrieveTokenTime(QVTimeTag tag) {
  debugLine(kRetrieveTokenTime) << tag.timeStr();
}

void QVCollector::collectRetrieveContactsFromServerTime(QVTimeTag tag, int count) {
  // A count of 12 gives "[retrieve contacts from server time] time spent on loading contacts size
  // :12 with time spent : " and then the time.
  debugLine(kRetrieveContactsFromServerTime)
      << " time spent on loading contacts size :" << count << " with time spent : "
      << tag.timeStr();
}

void QVCollector::collectRetrieveGroupsFromServerTime(QVTimeTag tag, int count) {
  debugLine(kRetrieveGroupsFromServerTime)
      << " time spent on loading groups size :" << count << " with time spent : "
      << tag.timeStr();
}

void QVCollector::collectLoadingAllConversations(QVTimeTag tag, int conversations,
                                                 int messages) {
  // Both counts are plain ints, so swapped arguments would compile and be logged under each
  // other's wording.
  debugLine(kLoadAllConversationsTime)
      << " time spent on loading all conversations : conversation size " << conversations
      << " messages count : " << messages << " with time spent : " << tag.timeStr();
}

void QVCollector::collectLoadAllLocalGroups(QVTimeTag tag, int count) {
  debugLine(kLoadAllLocalGroups) << " load all local group with size : " << count
                                 << " with time spent : " << tag.timeStr();
}

void QVCollector::collectLoadAllLocalChatRooms(QVTimeTag tag, int count) {
  debugLine(kLoadAllLocalChatRooms) << " load all local chat rooms with size : " << count
                                    << " timeSpent : " << tag.timeStr();
}

void QVCollector::collectRetrieveRoster(QVTimeTag tag, int count) {
  debugLine(kRetrieveRoster) << " retrieve roster with size : " << count << " timeSpent : "
                             << tag.timeStr();
}

void QVCollector::collectDownloadFileTime(QVTimeTag tag, long size, std::string file) {
  debugLine(kDownloadFileTime) << " download file : " << file << " size : " << size
                               << " time spent : " << tag.timeStr();
}

void QVCollector::collectUploadFileTime(QVTimeTag tag, long size, std::string file) {
  debugLine(kUploadFileTime) << " upload file : " << file << " size : " << size
                             << " time spent : " << tag.timeStr();
}

void QVCollector::collectRetrieveGroupFromServer(QVTimeTag tag, std::string groupId) {
  // These lines are found by searching for "[sync groups time]"; the group id tells them apart.
  debugLine(kSyncGroupsTime) << " retrieve group details from server with group id : "
                             << groupId << " timeSpent : " << tag.timeStr();
}

}  // namespace quorvex
