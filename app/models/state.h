#pragma once

// The load state of a list page's records.
enum class ListRecordsState { idle, loading, error };
// The load state of a list page's reference data (enumerations, lookups).
enum class RefDataState { idle, loading, error };
// The state of a list page's current action, shown by its busy overlay.
enum class ActionState { idle, busy, error, updateRequired };
