#include "QVDataReport.h"

namespace quorvex {

QVDataReport* QVDataReport::get_instance() {
  static QVDataReport instance;
  return &instance;
}

void QVDataReport::fetchConfigInfo() {}

}  // namespace quorvex
