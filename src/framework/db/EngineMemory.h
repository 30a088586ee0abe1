#pragma once
// The memory the database engine takes for itself (private to this folder).

namespace fw::db {

// Gives the engine its memory from here. A statement of a wide row holds a small block for each
// value it read off the row's overflow pages and frees them all when it is reset; the system
// allocator, handed thousands of such blocks in one go among the program's other work, sorts its
// free lists again at every command. Small blocks freed here are kept for the engine's next
// requests instead, up to a bound. Takes effect only before the engine starts.
void GiveEngineItsMemory();

}  // namespace fw::db
