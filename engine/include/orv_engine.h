/* The UI engine's C interface: what a host needs to run the application
 * library in a window of its own, and the message channels between the
 * application library and the native plug-ins.
 *
 * Handles are opaque. Everything is called on the thread that runs the host's
 * message loop. Texts are UTF-8. */
#ifndef ORV_ENGINE_H
#define ORV_ENGINE_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#  if defined(ORV_ENGINE_IMPLEMENTATION)
#    define ORV_ENGINE_EXPORT __declspec(dllexport)
#  else
#    define ORV_ENGINE_EXPORT __declspec(dllimport)
#  endif
#else
#  define ORV_ENGINE_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OrvViewControllerState *OrvViewControllerRef;
typedef struct OrvEngineState *OrvEngineRef;
typedef struct OrvViewState *OrvViewRef;
typedef struct OrvPluginRegistrarState *OrvPluginRegistrarRef;
typedef struct OrvMessengerState *OrvMessengerRef;
typedef struct OrvMessageResponseHandle OrvMessageResponseHandle;

/* What the engine runs. Relative paths are resolved by the engine against the
 * folder of the running executable; either separator is accepted. */
typedef struct {
    size_t struct_size;             /* sizeof(OrvEngineProperties) */
    const char *assets_path;        /* e.g. "data/assets" */
    const char *icu_data_path;      /* e.g. "data/icudtl.dat" (may be absent on disk) */
    const char *aot_library_path;   /* the application library, e.g. "data/app.so" */
    const char *entrypoint;         /* NULL or "" for the library's default entry */
    int entrypoint_argc;
    const char **entrypoint_argv;   /* UTF-8, may contain empty texts */
} OrvEngineProperties;

/* ---- view controller: owns the engine and its view ---- */

/* Creates the engine (which loads the application library) and then its view of
 * width x height pixels. Returns NULL when either cannot be made: the library is
 * missing, not loadable, or lacks its entry point. The application's entry runs
 * once the host returns to its message loop, after its plug-ins are registered. */
ORV_ENGINE_EXPORT OrvViewControllerRef OrvViewControllerCreate(int width, int height,
                                                               const OrvEngineProperties *properties);
/* Shuts the engine and the view down. */
ORV_ENGINE_EXPORT void OrvViewControllerDestroy(OrvViewControllerRef controller);
ORV_ENGINE_EXPORT OrvEngineRef OrvViewControllerGetEngine(OrvViewControllerRef controller);
ORV_ENGINE_EXPORT OrvViewRef OrvViewControllerGetView(OrvViewControllerRef controller);
/* Asks for a frame even while the host window is hidden. The first frame is the
 * application's: it is drawn once the application has put its page into the
 * view. */
ORV_ENGINE_EXPORT void OrvViewControllerForceRedraw(OrvViewControllerRef controller);
/* Offers a top-level window message to the engine (Windows: hwnd, message,
 * wparam, lparam). Returns nonzero when the engine handled it; *result then
 * holds the answer. */
ORV_ENGINE_EXPORT int OrvViewControllerHandleTopLevelWindowProc(OrvViewControllerRef controller,
                                                                void *window, unsigned int message,
                                                                uintptr_t wparam, intptr_t lparam,
                                                                intptr_t *result);

/* The view's native window: an HWND on Windows; on Linux the toolkit's
 * QWidget*, which the host adopts as its child. */
ORV_ENGINE_EXPORT void *OrvViewGetNativeWindow(OrvViewRef view);

/* ---- engine ---- */

typedef void (*OrvFrameCallback)(void *user_data);
/* Calls callback once, after the next frame has been rendered. */
ORV_ENGINE_EXPORT void OrvEngineSetNextFrameCallback(OrvEngineRef engine, OrvFrameCallback callback,
                                                     void *user_data);
ORV_ENGINE_EXPORT void OrvEngineReloadSystemFonts(OrvEngineRef engine);
/* The registrar through which the plug-in called plugin_name joins the engine. */
ORV_ENGINE_EXPORT OrvPluginRegistrarRef OrvEngineGetPluginRegistrar(OrvEngineRef engine,
                                                                    const char *plugin_name);

/* DPI of a monitor (Windows: an HMONITOR; NULL: the primary screen). */
ORV_ENGINE_EXPORT unsigned int OrvGetDpiForMonitor(void *monitor);
/* After the host reopened its standard streams on a new console. */
ORV_ENGINE_EXPORT void OrvResyncOutputStreams(void);

/* ---- plug-ins and channels ---- */

ORV_ENGINE_EXPORT OrvMessengerRef OrvPluginRegistrarGetMessenger(OrvPluginRegistrarRef registrar);

/* Called once with user_data when the engine that gave registrar is destroyed,
 * while its messenger still works (latest added first): what a plug-in made at
 * registration lives as long as the engine it serves. */
typedef void (*OrvRegistrarDestroyed)(void *user_data);
ORV_ENGINE_EXPORT void OrvPluginRegistrarAddDestructionHandler(OrvPluginRegistrarRef registrar,
                                                               OrvRegistrarDestroyed handler, void *user_data);

/* A message arriving on a channel. The handler must answer every message once
 * with OrvMessengerSendResponse (an empty answer means "not handled"). */
typedef struct {
    size_t struct_size;
    const char *channel;
    const uint8_t *message;
    size_t message_size;
    const OrvMessageResponseHandle *response_handle;
} OrvChannelMessage;

typedef void (*OrvMessageCallback)(OrvMessengerRef messenger, const OrvChannelMessage *message,
                                   void *user_data);
typedef void (*OrvBinaryReply)(const uint8_t *data, size_t data_size, void *user_data);

/* Installs (or, with NULL, removes) the handler of a channel. */
ORV_ENGINE_EXPORT void OrvMessengerSetCallback(OrvMessengerRef messenger, const char *channel,
                                               OrvMessageCallback callback, void *user_data);
/* Sends a message; the reply (empty when nobody handles the channel) arrives
 * later on the same thread. Returns zero when it could not be queued. */
ORV_ENGINE_EXPORT int OrvMessengerSend(OrvMessengerRef messenger, const char *channel,
                                       const uint8_t *message, size_t message_size,
                                       OrvBinaryReply reply, void *user_data);
ORV_ENGINE_EXPORT void OrvMessengerSendResponse(OrvMessengerRef messenger,
                                                const OrvMessageResponseHandle *handle,
                                                const uint8_t *data, size_t data_size);

#ifdef __cplusplus
}
#endif

#endif
