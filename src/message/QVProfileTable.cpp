/*
 * Keeps a user's token, roster version and encryption key in one profile table, keyed by user
 * name. writeRow replaces a whole row, while the two save methods insert a missing row or change
 * just their own columns in an existing one. readToken looks up the given user, whereas
 * rosterVersion and encryptionInfo take no user and read the first row the table yields. The texts
 * are built anew on each call, and the values are bound as parameters.
 */
#include "QVProfileTable.h"

#include <sqlite3.h>

#include "Connection.h"
#include "QVDatabaseSchema.h"
#include "QVLog.h"

namespace quorvex {

namespace {

using Schema = QVDatabaseSchema;

}  // namespace

bool QVProfileTable::writeRow(const std::string& user, const std::string& storedToken,
                              long long savedTime, const std::string& rosterVersion,
                              const std::string& publicKey, int encryptType) {
  // On a clash, OR REPLACE deletes the old row and inserts this one, so an empty argument
  // overwrites a stored value as well. saveRosterVersion and saveEncryptionInfo change one part of
  // a row.
  const std::string sql = Schema::sqlText(
      "INSERT OR REPLACE INTO '%s' (%s, %s, %s, %s, %s, %s) VALUES(?, ?, ?, ?, ?, ?);",
      {Schema::kTableProfile, Schema::kColumnUserName, Schema::kColumnToken,
       Schema::kColumnTokenSavedTime, Schema::kColumnRosterVersion, Schema::kColumnPublicKey,
       Schema::kColumnEncryptType});
  return mConnection.StepSql(sql, {user, storedToken, savedTime, rosterVersion, publicKey,
                                   encryptType}) == SQLITE_DONE;
}

bool QVProfileTable::readToken(const std::string& user, std::string& storedToken,
                               long long& savedTime) {
  const auto statement = mConnection.MakeStmt(
      Schema::sqlText("SELECT * FROM %s WHERE %s=?",
                      {Schema::kTableProfile, Schema::kColumnUserName}),
      {user});
  // Both outputs are written only after a row was found; on false they keep the caller's values.
  if (!statement || statement->Step() != SQLITE_ROW) return false;
  storedToken = statement->GetColumn(Schema::kColumnToken).GetString();
  savedTime = statement->GetColumn(Schema::kColumnTokenSavedTime).GetInt64();
  return true;
}

std::string QVProfileTable::rosterVersion() {
  const auto statement =
      mConnection.MakeStmt(Schema::sqlText("SELECT * FROM %s", {Schema::kTableProfile}));
  // The empty string stands for a missing row as well as for a stored empty version.
  if (!statement || statement->Step() != SQLITE_ROW) return std::string();
  return statement->GetColumn(Schema::kColumnRosterVersion).GetString();
}

// ON CONFLICT needs a unique or primary key on the user name column, or SQLite rejects the
// statement. The name excluded refers to the row that could not be inserted: with v1 stored,
// saving v2 sets the version to v2 and leaves the token alone.
bool QVProfileTable::saveRosterVersion(const std::string& user, const std::string& version) {
  // Inserted when the user has no row yet, so that true always means stored; an existing
  // row keeps its other columns.
  const std::string sql = Schema::sqlText(
      "INSERT INTO '%s' (%s, %s) VALUES(?, ?) ON CONFLICT(%s) DO UPDATE SET %s=excluded.%s",
      {Schema::kTableProfile, Schema::kColumnUserName, Schema::kColumnRosterVersion,
       Schema::kColumnUserName, Schema::kColumnRosterVersion, Schema::kColumnRosterVersion});
  return mConnection.StepSql(sql, {user, version}) == SQLITE_DONE;
}

// publicKey is set only when the result is true; encryptType is set as soon as a row is found, so
// it carries no meaning after false.
bool QVProfileTable::encryptionInfo(std::string& publicKey, int& encryptType) {
  const auto statement =
      mConnection.MakeStmt(Schema::sqlText("SELECT * FROM %s", {Schema::kTableProfile}));
  if (!statement || statement->Step() != SQLITE_ROW) return false;
  encryptType = statement->GetColumn(Schema::kColumnEncryptType).GetInt();
  // A file whose migration did not add the key columns reads as NULL here too.
  const Column key = statement->GetColumn(Schema::kColumnPublicKey);
  if (key.IsNull()) {
    QVLog::getInstance(0)->getDebugLogStream() << "getEncryptionInfo: db upgrade maybe fail";
    return false;
  }
  publicKey = key.GetString();
  return true;
}

// Key and type change in one statement, so neither is stored without the other. The values are
// bound once, for the INSERT; the update part takes them from excluded and has no placeholders of
// its own.
bool QVProfileTable::saveEncryptionInfo(const std::string& user, const std::string& publicKey,
                                        int encryptType) {
  // As saveRosterVersion: the row is made when missing, other columns stay.
  const std::string sql = Schema::sqlText(
      "INSERT INTO '%s' (%s, %s, %s) VALUES(?, ?, ?) ON CONFLICT(%s) DO UPDATE SET "
      "%s=excluded.%s, %s=excluded.%s",
      {Schema::kTableProfile, Schema::kColumnUserName, Schema::kColumnPublicKey,
       Schema::kColumnEncryptType, Schema::kColumnUserName, Schema::kColumnPublicKey,
       Schema::kColumnPublicKey, Schema::kColumnEncryptType, Schema::kColumnEncryptType});
  return mConnection.StepSql(sql, {user, publicKey, encryptType}) == SQLITE_DONE;
}

}  // namespace quorvex
