#include "QVNAdapterTestHooks.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QVNAdapterFrame.h"
#include "QVNAdapters.h"
#include "QVNError.h"
#include "QVNMessage.h"

namespace quorvex {
namespace test {

namespace {

// One probe call: the options it answers from and the calls it has seen.
class Recorder {
 public:
  Recorder(const Napi::CallbackInfo& info, Napi::Object options)
      : mEnv(info.Env()), mInfo(info), mOptions(options), mCalls(Napi::Array::New(mEnv)) {}

  Napi::Array calls() const { return mCalls; }

  // Records one call of the operation with its arguments already made script values.
  void record(std::vector<Napi::Value> arguments) {
    Napi::Array call = Napi::Array::New(mEnv, arguments.size());
    for (uint32_t i = 0; i < arguments.size(); ++i) call.Set(i, arguments[i]);
    mCalls.Set(mCalls.Length(), call);
    const Napi::Value total = mOptions.Get("total");
    mOptions.Set("total", (total.IsNumber() ? total.As<Napi::Number>().Int32Value() : 0) + 1);
  }

  Napi::Value text(const std::string& value) const { return Napi::String::New(mEnv, value); }
  Napi::Value number(int value) const { return Napi::Number::New(mEnv, value); }
  Napi::Value list(const std::vector<std::string>& values) const {
    Napi::Array array = Napi::Array::New(mEnv, values.size());
    for (uint32_t i = 0; i < values.size(); ++i) array.Set(i, values[i]);
    return array;
  }
  // Whether the record is the one a "QVError" argument of the call holds; fills it.
  Napi::Value error(QVError& record) const {
    bool same = false;
    for (size_t i = 0; i < mInfo.Length(); ++i) {
      if (QVNError::isInstance(mInfo[i]) && &QVNError::Unwrap(mInfo[i])->error() == &record) {
        same = true;
      }
    }
    const Napi::Value fill = mOptions.Get("fill");
    if (fill.IsObject()) {
      const Napi::Object object = fill.As<Napi::Object>();
      record.mErrorCode = object.Get("code").ToNumber().Int32Value();
      record.mDescription = object.Get("description").ToString().Utf8Value();
    }
    Napi::Object seen = Napi::Object::New(mEnv);
    seen.Set("error", Napi::Boolean::New(mEnv, same));
    return seen;
  }
  Napi::Value message(const std::shared_ptr<QVMessage>& value) const {
    Napi::Object object = QVNMessage::NewInstance(mEnv);
    QVNMessage::Unwrap(object)->setMessage(value);
    return object;
  }

  Napi::Value result() const { return mOptions.Get("result"); }
  std::vector<std::string> resultTexts() const {
    std::vector<std::string> texts;
    if (!result().IsArray()) return texts;
    const Napi::Array array = result().As<Napi::Array>();
    for (uint32_t i = 0; i < array.Length(); ++i) texts.push_back(array.Get(i).ToString());
    return texts;
  }
  QVMucMuteList resultMutes() const {
    QVMucMuteList mutes;
    if (!result().IsArray()) return mutes;
    const Napi::Array array = result().As<Napi::Array>();
    for (uint32_t i = 0; i < array.Length(); ++i) {
      const Napi::Object pair = array.Get(i).As<Napi::Object>();
      mutes.emplace_back(pair.Get(0u).ToString().Utf8Value(),
                         pair.Get(1u).ToNumber().Int64Value());
    }
    return mutes;
  }
  std::shared_ptr<QVError> resultError() const {
    if (!result().IsObject()) return nullptr;
    const Napi::Object object = result().As<Napi::Object>();
    return std::make_shared<QVError>(object.Get("code").ToNumber().Int32Value(),
                                     object.Get("description").ToString().Utf8Value());
  }
  std::shared_ptr<QVMessage> resultMessage() const {
    return QVNMessage::isInstance(result()) ? QVNMessage::Unwrap(result())->getMessage()
                                            : nullptr;
  }

 private:
  Napi::Env mEnv;
  const Napi::CallbackInfo& mInfo;
  Napi::Object mOptions;
  Napi::Array mCalls;
};

using Run = std::function<Napi::Value(const Napi::CallbackInfo&, Recorder&)>;
using Text = const std::string&;

const std::map<std::string, Run>& adapters() {
  static const std::map<std::string, Run> table = {
      {"process_VecString_Param_Error_Func",
       [](const Napi::CallbackInfo& info, Recorder& r) {
         return process_VecString_Param_Error_Func(info, [&](QVError& e) {
           r.record({r.error(e)});
           return r.resultTexts();
         });
       }},
      {"process_Void_Param_String_QVError_Func",
       [](const Napi::CallbackInfo& info, Recorder& r) {
         process_Void_Param_String_QVError_Func(
             info, [&](Text a, QVError& e) { r.record({r.text(a), r.error(e)}); });
         return info.Env().Undefined();
       }},
      {"process_Void_Param_String_String_QVError_Func",
       [](const Napi::CallbackInfo& info, Recorder& r) {
         process_Void_Param_String_String_QVError_Func(info, [&](Text a, Text b, QVError& e) {
           r.record({r.text(a), r.text(b), r.error(e)});
         });
         return info.Env().Undefined();
       }},
      {"process_QVError_Param_String_String_Func",
       [](const Napi::CallbackInfo& info, Recorder& r) {
         return process_QVError_Param_String_String_Func(info, [&](Text a, Text b) {
           r.record({r.text(a), r.text(b)});
           return r.resultError();
         });
       }},
      {"process_Void_Param_QVMessagePtr_Func",
       [](const Napi::CallbackInfo& info, Recorder& r) {
         process_Void_Param_QVMessagePtr_Func(
             info, [&](std::shared_ptr<QVMessage> m) { r.record({r.message(m)}); });
         return info.Env().Undefined();
       }},
      {"process_Bool_Param_QVMessagePtr_Func",
       [](const Napi::CallbackInfo& info, Recorder& r) {
         return process_Bool_Param_QVMessagePtr_Func(info, [&](std::shared_ptr<QVMessage> m) {
           r.record({r.message(m)});
           return r.result().ToBoolean().Value();
         });
       }},
      {"process_QVMessagePtr_Param_Func",
       [](const Napi::CallbackInfo& info, Recorder& r) {
         return process_QVMessagePtr_Param_Func(info, [&] {
           r.record({});
           return r.resultMessage();
         });
       }},
      {"process_QVMessagePtr_Param_String_Func",
       [](const Napi::CallbackInfo& info, Recorder& r) {
         return process_QVMessagePtr_Param_String_Func(info, [&](Text a) {
           r.record({r.text(a)});
           return r.resultMessage();
         });
       }},
      {"process_QVMucMemberList_Param_Func",
       [](const Napi::CallbackInfo& info, Recorder& r) {
         return process_QVMucMemberList_Param_Func(info, [&] {
           r.record({});
           return r.resultTexts();
         });
       }},
      {"process_QVMucMuteList_Param_Func",
       [](const Napi::CallbackInfo& info, Recorder& r) {
         return process_QVMucMuteList_Param_Func(info, [&] {
           r.record({});
           return r.resultMutes();
         });
       }},
      {"process_QVMucMuteList_Param_String_Int_Int_Error_Func",
       [](const Napi::CallbackInfo& info, Recorder& r) {
         return process_QVMucMuteList_Param_String_Int_Int_Error_Func(
             info, [&](Text a, int page, int size, QVError& e) {
               r.record({r.text(a), r.number(page), r.number(size), r.error(e)});
               return r.resultMutes();
             });
       }},
      {"process_QVMucMemberList_Param_String_Int_Int_Error_Func",
       [](const Napi::CallbackInfo& info, Recorder& r) {
         return process_QVMucMemberList_Param_String_Int_Int_Error_Func(
             info, [&](Text a, int page, int size, QVError& e) {
               r.record({r.text(a), r.number(page), r.number(size), r.error(e)});
               return r.resultTexts();
             });
       }},
      {"process_String_Param_String_Error_Func",
       [](const Napi::CallbackInfo& info, Recorder& r) {
         return process_String_Param_String_Error_Func(info, [&](Text a, QVError& e) {
           r.record({r.text(a), r.error(e)});
           return r.result().ToString().Utf8Value();
         });
       }},
      // The member-list argument of the result adapters, through the frame itself.
      {"frame:String,MemberList",
       [](const Napi::CallbackInfo& info, Recorder& r) {
         auto operation = [&](Text a, const std::vector<std::string>& members) {
           r.record({r.text(a), r.list(members)});
           return r.resultTexts();
         };
         return adapter::runAdapter<adapter::StringListResult, adapter::StringArg,
                                    adapter::MemberListArg>(info, operation);
       }},
  };
  return table;
}

struct Probe {
  Run run;
  Napi::ObjectReference options;
};

Napi::Value runProbe(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  auto* probe = static_cast<Probe*>(info.Data());
  Recorder recorder(info, probe->options.Value());
  Napi::Value result = probe->run(info, recorder);
  if (env.IsExceptionPending()) return Napi::Value();
  Napi::Object answer = Napi::Object::New(env);
  answer.Set("result", result.IsEmpty() ? env.Undefined() : result);
  answer.Set("calls", recorder.calls());
  return answer;
}

// adapterProbe(name, options) -> a function running that adapter; undefined for an unknown
// name.
Napi::Value adapterProbe(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  const auto found = adapters().find(info[0].ToString().Utf8Value());
  if (found == adapters().end()) return env.Undefined();
  const Napi::Object options = info[1].IsObject() ? info[1].As<Napi::Object>() : Napi::Object::New(env);
  auto* probe = new Probe{found->second, Napi::Persistent(options)};
  Napi::Function function = Napi::Function::New(env, runProbe, found->first, probe);
  function.AddFinalizer([](Napi::Env, Probe* done) { delete done; }, probe);
  return function;
}

Napi::Value adapterNames(const Napi::CallbackInfo& info) {
  Napi::Array names = Napi::Array::New(info.Env());
  for (const auto& entry : adapters()) names.Set(names.Length(), entry.first);
  return names;
}

}  // namespace

void QVNAdapterTestHooks::addTo(Napi::Env env, Napi::Object hooks) {
  hooks.Set("adapterProbe", Napi::Function::New(env, adapterProbe, "adapterProbe"));
  hooks.Set("adapterNames", Napi::Function::New(env, adapterNames, "adapterNames"));
}

}  // namespace test
}  // namespace quorvex
