// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/avi/codec_dialog_hooks.h"

#include <mutex>

namespace vidmora {

namespace {

// Keeps one process-wide set of dialog hooks under a lock; callers get a copy, so running a hook
// holds no lock.
std::mutex HooksLock;
TCodecDialogHooks Hooks;

} // namespace

void SetCodecDialogHooks(TCodecDialogHooks hooks) {
    std::lock_guard guard(HooksLock);
    Hooks = std::move(hooks);
}

TCodecDialogHooks CodecDialogHooks() {
    std::lock_guard guard(HooksLock);
    return Hooks;
}

} // namespace vidmora
