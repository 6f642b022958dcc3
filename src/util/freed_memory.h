#pragma once

// Gives the memory freed after a large piece of work back to the system. The allocator keeps
// what a worker thread freed in that thread's own arena, so a cancelled whole-store PDF left some
// 100 MB resident after its buffers were gone; a trim of every arena returns it. Called only
// once the work's own buffers are released, never on a path that repeats.
namespace freedmemory {

void giveBack();

}  // namespace freedmemory
