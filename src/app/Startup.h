#pragma once

namespace orvanta {
// Starts the framework, runs the start-up sequence and then the event loop; returns the exit code.
int Main(int argc, char** argv);
}  // namespace orvanta
