/*
 * Marks a new state as a group's; a copy keeps the other's kind.
 */
#include "QVGroup.h"

namespace quorvex {

QVGroup::QVGroup(const std::string& id) : QVMuc(id, false) {}

QVGroup::QVGroup(const QVMuc& other) : QVMuc(other) {}

QVGroup::~QVGroup() = default;

}  // namespace quorvex
