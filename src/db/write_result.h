#pragma once

// What a write that may find nothing to change did. A caller tells a row that is not stored here
// (NothingToChange) from a write that failed (Failed), so a failure never passes as "not here".
// clang-format off
enum class [[nodiscard]] WriteResult { Written, NothingToChange, Failed };
// clang-format on
