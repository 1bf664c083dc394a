// The statements on the profile table: the one row of the user whose file this is, with the
// token (in the form the caller stores), its save time, the contact-list version and the
// server's public key with its encryption type.
//
// Works on a Connection it is given, under the caller's database lock; keeps no state. A
// NULL text reads as "", a NULL number as 0.
#ifndef QUORVEX_QVPROFILETABLE_H
#define QUORVEX_QVPROFILETABLE_H

#include <string>

namespace quorvex {

class Connection;

class QVProfileTable {
 public:
  explicit QVProfileTable(Connection& connection) : mConnection(connection) {}

  // Replaces the user's whole row.
  bool writeRow(const std::string& user, const std::string& storedToken, long long savedTime,
                const std::string& rosterVersion, const std::string& publicKey,
                int encryptType);
  // False, outputs untouched, when the user has no row.
  bool readToken(const std::string& user, std::string& storedToken, long long& savedTime);

  // Of the first row; "" without one.
  std::string rosterVersion();
  // The user's row is made when it does not exist yet; its other columns stay as they are.
  bool saveRosterVersion(const std::string& user, const std::string& version);

  // Of the first row: encryptType is set whenever there is one; true when it holds a key.
  bool encryptionInfo(std::string& publicKey, int& encryptType);
  // As saveRosterVersion.
  bool saveEncryptionInfo(const std::string& user, const std::string& publicKey,
                          int encryptType);

 private:
  Connection& mConnection;
};

}  // namespace quorvex

#endif  // QUORVEX_QVPROFILETABLE_H
