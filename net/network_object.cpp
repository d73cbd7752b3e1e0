/*
 * Binds a scene object's networked components to the runner that spawned it, and releases them
 * again. Attach gives each component its owner, index and runner, and from then on the authority
 * queries ask that runner. After Detach they answer false, because IsValid fails first.
 */
#include "net/network_object.h"

#include "engine/scene_object.h"
#include "net/network_behaviour.h"
#include "net/network_runner.h"

namespace net {

bool NetworkObject::HasStateAuthority() const {
  return IsValid() && runner_->IsServer();
}

bool NetworkObject::HasInputAuthority() const {
  return IsValid() && inputAuthority_.IsRealPlayer() && inputAuthority_ == runner_->LocalPlayer();
}

void NetworkObject::Attach(NetworkRunner* runner, NetworkId id, NetworkPrefabId templateId,
                           PlayerRef ia) {
  runner_ = runner;
  id_ = id;
  templateId_ = templateId;
  inputAuthority_ = ia;
  valid_ = true;
  behaviours_ = GetObject().GetComponentsInChildren<NetworkBehaviour>(true);
  // State blocks and RPC headers carry the index in one byte, so components past the first 255 are
  // left out of replication.
  if (behaviours_.size() > 255) behaviours_.resize(255);
  for (size_t i = 0; i < behaviours_.size(); ++i) {
    NetworkBehaviour* b = behaviours_[i];
    b->object_ = this;
    b->index_ = static_cast<int>(i);
    b->runner_ = runner;
    b->notifying_.clear();
    for (NetworkedPropertyBase* p : b->properties_)
      if (p->HasNotification()) b->notifying_.push_back(p);
  }
}

void NetworkObject::Detach() {
  valid_ = false;
  for (NetworkBehaviour* b : behaviours_) b->runner_ = nullptr;
  runner_ = nullptr;
}

void NetworkObject::OnDestroy() {
  // Destroyed from outside (not through Despawn): the runner forgets it.
  if (valid_ && runner_) runner_->ObjectDestroyed(this);
  valid_ = false;
}

}  // namespace net
