// QVNGroupManager: a group's shared files, whose transfers report to a "QVCallback".
#include <utility>

#include "QVNAdapterKinds.h"
#include "QVNGroupManager.h"

namespace quorvex {

using namespace adapter;

// This object keeps a plain share of the latest transfer's callback; the core gets an
// operation's share, which holds the script callback until the transfer's reports are in.
std::shared_ptr<QVCallback> QVNGroupManager::startTransfer(
    const std::shared_ptr<QVNCallbackPart>& callback) {
  mTransferCallback = callback->coreHolder();
  return callback->operationHolder();
}

// The core uploads before it returns; progress and a failed request reach the callback from
// a core thread, a path the core refuses before any request only the error.
Napi::Value QVNGroupManager::uploadGroupSharedFile(const Napi::CallbackInfo& info) {
  QVGroupManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  std::function<std::shared_ptr<QVMucSharedFile>(
      const std::string&, const std::string&, std::shared_ptr<QVNCallbackPart>, QVError&)>
      upload = [this, manager](const std::string& id, const std::string& path,
                               std::shared_ptr<QVNCallbackPart> callback, QVError& error) {
        return manager->uploadGroupSharedFile(id, path, startTransfer(callback), error);
      };
  return runAdapter<SharedFileResult, StringArg, StringArg, CallbackArg, ErrorArg>(info, upload);
}

Napi::Value QVNGroupManager::fetchGroupSharedFiles(const Napi::CallbackInfo& info) {
  QVGroupManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  std::function<QVGroupManager::SharedFiles(const std::string&, int, int, QVError&)> page =
      [manager](const std::string& id, int pageNum, int pageSize, QVError& error) {
        return manager->fetchGroupSharedFiles(id, pageNum, pageSize, error);
      };
  return runAdapter<SharedFileListResult, StringArg, IntArg, IntArg, ErrorArg>(info, page);
}

// Argument 1 is the local path to write, argument 2 the shared file's id.
Napi::Value QVNGroupManager::downloadGroupSharedFile(const Napi::CallbackInfo& info) {
  QVGroupManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  std::function<QVGroupPtr(const std::string&, const std::string&, const std::string&,
                           std::shared_ptr<QVNCallbackPart>, QVError&)>
      download = [this, manager](const std::string& id, const std::string& path,
                                 const std::string& fileId,
                                 std::shared_ptr<QVNCallbackPart> callback, QVError& error) {
        return manager->downloadGroupSharedFile(id, path, fileId, startTransfer(callback), error);
      };
  return runAdapter<GroupResult, StringArg, StringArg, StringArg, CallbackArg, ErrorArg>(
      info, download);
}

}  // namespace quorvex
