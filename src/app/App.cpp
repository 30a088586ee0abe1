/*
 * Returns the framework's current application object when it is this program's App, and nullptr
 * otherwise.
 */
#include "app/App.h"

App* App::Current() { return dynamic_cast<App*>(fw::App::Current()); }
