/*
 * Cuts the identifier at "_" and drops empty pieces, so "a__b" gives "a" while "a_b_c" comes back
 * whole.
 */
#include "QVMessageIdUtil.h"

#include <algorithm>
#include <vector>

#include "QVStringUtil.h"

namespace quorvex {

std::string QVMessageIdUtil::seperateMessageId(const std::string& id) {
  std::vector<std::string> pieces;
  QVStringUtil::split(id, "_", pieces);
  pieces.erase(std::remove(pieces.begin(), pieces.end(), std::string()), pieces.end());
  return pieces.size() == 2 ? pieces.front() : id;
}

}  // namespace quorvex
