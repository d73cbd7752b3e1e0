/*
 * Ties networked properties and RPCs to the behaviour that owns them and passes their work on to
 * the runner. Each property or RPC registers itself with its owner while it is constructed; later
 * calls go from owner to object to runner, and stop early when a link is missing.
 */
#include "net/network_behaviour.h"

#include "engine/app.h"
#include "net/network_object.h"
#include "net/network_runner.h"

namespace net {

NetworkedPropertyBase::NetworkedPropertyBase(NetworkBehaviour* owner) : owner_(owner) {
  // The owner stores this raw pointer, so the property must stay at the same address while the
  // list is in use.
  if (owner_) owner_->RegisterProperty(this);
}

void NetworkedPropertyBase::NoteLocalWrite() {
  NetworkObject* obj = owner_ ? owner_->Object() : nullptr;
  if (obj && obj->Runner()) obj->Runner()->NoteLocalWrite(*obj);
}

RpcBase::RpcBase(NetworkBehaviour* owner, std::string name, RpcSources sources, RpcTargets targets)
    : owner_(owner), name_(std::move(name)), sources_(sources), targets_(targets) {
  if (owner_) owner_->RegisterRpc(this);
}

void RpcBase::WriteHeader(WireWriter& w) const {
  NetworkObject* obj = owner_ ? owner_->Object() : nullptr;
  w.U32(obj ? obj->Id() : 0);
  w.U8(static_cast<uint8_t>(owner_ ? owner_->BehaviourIndex() : 0));
  w.U8(0);
  w.U16(index_);
}

bool RpcBase::Dispatch(std::vector<uint8_t>& encoded, RpcInfo& info) {
  NetworkObject* obj = owner_ ? owner_->Object() : nullptr;
  NetworkRunner* runner = obj ? obj->Runner() : nullptr;
  // A non-null runner implies a non-null obj, so the IsValid call never dereferences null.
  if (!runner || !obj->IsValid()) {
    engine::CurrentLog().Warning("[NetworkRunner] RPC " + name_ +
                                 " called on an object that is not spawned; not sent");
    return false;
  }
  return runner->DispatchRpc(*this, encoded, info);
}

bool NetworkBehaviour::IsValid() const {
  return object_ && object_->IsValid();
}

bool NetworkBehaviour::HasStateAuthority() const {
  return object_ && object_->HasStateAuthority();
}

bool NetworkBehaviour::HasInputAuthority() const {
  return object_ && object_->HasInputAuthority();
}

void NetworkBehaviour::RegisterProperty(NetworkedPropertyBase* p) {
  if (properties_.size() >= 64) {
    engine::CurrentLog().Error(
        "[NetworkRunner] A networked component has more than 64 "
        "networked properties; the rest are not networked");
    return;
  }
  properties_.push_back(p);
}

void NetworkBehaviour::RegisterRpc(RpcBase* rpc) {
  // The index is the list size before the push, so the first RPC gets 0. WriteHeader sends it, so
  // reordering a component's RPC members changes their numbers on the wire.
  rpc->index_ = static_cast<uint16_t>(rpcs_.size());
  rpcs_.push_back(rpc);
}

bool NetworkBehaviour::FetchInput(NetworkInput& out) const {
  if (!object_ || !object_->Runner()) return false;
  return object_->Runner()->TryGetInput(object_->InputAuthority(), out);
}

}  // namespace net
