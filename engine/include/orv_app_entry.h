/* The contract between the engine and the application library it loads.
 *
 * The engine opens the library, looks up the entry point (ORV_APP_DEFAULT_ENTRY
 * unless the host names another) and calls it once, on the UI thread, after the
 * host has registered its plug-ins. The application returns 0 when it started. */
#ifndef ORV_APP_ENTRY_H
#define ORV_APP_ENTRY_H

#include "orv_engine.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ORV_APP_DEFAULT_ENTRY "OrvAppMain"

/* The application does not link the engine: it reaches the channels through
 * these functions, which the engine hands over. */
typedef struct {
    size_t struct_size;
    int argc;
    const char **argv;   /* the host's entry-point arguments, UTF-8 */
    void *view;          /* the engine's view (a QWidget*); the root page goes inside */
    OrvMessengerRef messenger;
    int (*send)(OrvMessengerRef, const char *, const uint8_t *, size_t, OrvBinaryReply, void *);
    void (*set_callback)(OrvMessengerRef, const char *, OrvMessageCallback, void *);
    void (*send_response)(OrvMessengerRef, const OrvMessageResponseHandle *, const uint8_t *, size_t);
} OrvAppContext;

typedef int (*OrvAppEntry)(const OrvAppContext *context);

#ifdef __cplusplus
}
#endif

#endif
