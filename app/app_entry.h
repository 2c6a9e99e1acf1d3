#pragma once

// How the application library starts. The engine loads data/app.so and calls
// the library's C entry point (app_entry.cpp), which keeps what the engine
// handed over and then calls orvantaMain.

class QWidget;

// What the host's engine looks up by name is marked with this, and nothing else
// is. The library a host starts exports only these names, which its version
// script (app_entry.map) lists; the tests' build of it exports everything.
#define ORV_APP_EXPORT __attribute__((visibility("default")))

// The application's own start: runs once on the UI thread, with the host's
// command-line arguments (which the application ignores). Its job is to put the
// root page into engineView() and return 0 (nonzero: it could not start).
//
// app_entry.cpp holds a placeholder (an empty page titled "Ορβάντα"); the
// application's root module replaces it simply by defining this function: the
// placeholder is a weak symbol.
int orvantaMain(int argc, char **argv);

// The engine's view: a widget with an empty vertical layout, sized and shown by
// the host. Null when the library runs without an engine (tests).
QWidget *engineView();
