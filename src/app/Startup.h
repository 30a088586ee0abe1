#pragma once

namespace orvanta {
// Starts the framework, runs the start-up sequence and then the event loop; returns the exit code.
int Main(int argc, char** argv);

// The start-up routine the framework runs once it is ready: file types, the application's menu
// bar, the main window (whose Open handler opens the database). Returns 0.
int _Startup();
void _InitFileTypes();
void _NewAppInstance();
void _ApplicationAddMenuHandlers();
void _MakeDefaultView();
// Releases the program's module-level objects, in order (after the event loop).
void _Finalize();
}  // namespace orvanta
