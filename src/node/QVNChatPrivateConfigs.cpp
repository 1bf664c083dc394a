/*
 * Gives script property access to settings that the wrapper does not own. Init binds each property
 * name to a getter and a setter, made from two templates over the core's member functions. Both go
 * through one raw pointer, which setChatPrivateConfigs stores together with a share of its owner.
 */
#include "QVNChatPrivateConfigs.h"

#include <utility>

#include "QVNValue.h"

namespace quorvex {

Napi::Object QVNChatPrivateConfigs::Init(Napi::Env env, Napi::Object exports) {
  using P = QVChatPrivateConfigs;
  using V = QVNChatPrivateConfigs;
  // Nothing ties the two halves of a pair together, so each line must name the getter and setter
  // of the same setting.
  return defineClass(
      env, exports,
      {InstanceAccessor<&V::get<&P::enableDns>, &V::set<&P::setEnableDns>>("enableDns"),
       InstanceAccessor<&V::get<&P::chatServer>, &V::set<&P::setChatServer>>(
           "chatServer"),
       InstanceAccessor<&V::get<&P::chatPort>, &V::set<&P::setChatPort>>("chatPort"),
       InstanceAccessor<&V::get<&P::restServer>, &V::set<&P::setRestServer>>(
           "restServer"),
       InstanceAccessor<&V::get<&P::resolverServer>, &V::set<&P::setResolverServer>>(
           "resolverServer"),
       InstanceAccessor<&V::get<&P::chatDomain>, &V::set<&P::setChatDomain>>(
           "chatDomain"),
       InstanceAccessor<&V::get<&P::groupDomain>, &V::set<&P::setGroupDomain>>(
           "groupDomain")});
}

Napi::Object QVNChatPrivateConfigs::NewInstance(Napi::Env env) { return newInstance(env); }

QVNChatPrivateConfigs::QVNChatPrivateConfigs(const Napi::CallbackInfo& info)
    : QVNObjectWrap<QVNChatPrivateConfigs>(info) {}

void QVNChatPrivateConfigs::setChatPrivateConfigs(QVChatPrivateConfigs* settings,
                                                  std::shared_ptr<QVChatConfigs> owner) {
  // The raw pointer stays valid only through the share stored next to it, so both are replaced
  // together.
  mSettings = settings;
  mOwner = std::move(owner);
}

template <auto Get>
Napi::Value QVNChatPrivateConfigs::get(const Napi::CallbackInfo& info) {
  return QVNValue::read<Get>(info.Env(), mSettings);
}

template <auto Set>
void QVNChatPrivateConfigs::set(const Napi::CallbackInfo&, const Napi::Value& value) {
  QVNValue::write<Set>(mSettings, value);
}

}  // namespace quorvex
