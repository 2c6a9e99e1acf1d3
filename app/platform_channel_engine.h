#pragma once

// The engine's side of the channels; only the entry point hands it over.

#include "orv_engine.h"

namespace platform_channel::detail {

void attach(OrvMessengerRef messenger,
            int (*send)(OrvMessengerRef, const char *, const uint8_t *, size_t, OrvBinaryReply, void *),
            void (*setCallback)(OrvMessengerRef, const char *, OrvMessageCallback, void *),
            void (*sendResponse)(OrvMessengerRef, const OrvMessageResponseHandle *, const uint8_t *, size_t));

} // namespace platform_channel::detail
