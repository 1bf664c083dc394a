// A body that carries a position and its address (kind LOCATION). Both coordinates at
// kNoPosition mark a body without a position: what the default constructor sets and what a
// decoded body without usable coordinates keeps. Thread safety as for every body
// (QVMessageBody.h).
#ifndef QUORVEX_QVLOCATIONMESSAGEBODY_H
#define QUORVEX_QVLOCATIONMESSAGEBODY_H

#include <string>

#include "QVMessageBody.h"

namespace quorvex {

class QVLocationMessageBody : public QVMessageBody {
 public:
  static constexpr double kNoPosition = -999.0;

  QVLocationMessageBody();
  QVLocationMessageBody(const double& latitude, const double& longitude,
                        const std::string& address);

  double latitude() const;
  double longitude() const;
  std::string address() const;
  void setLatitude(double latitude);
  void setLongitude(double longitude);
  void setAddress(const std::string& address);

 private:
  void init();

  double mLatitude;
  double mLongitude;
  std::string mAddress;
};

}  // namespace quorvex

#endif  // QUORVEX_QVLOCATIONMESSAGEBODY_H
