// Orvanta's entry point: the framework starts, the start routine runs once, then the event loop.
#include "app/Startup.h"

int main(int argc, char** argv) { return orvanta::Main(argc, argv); }
