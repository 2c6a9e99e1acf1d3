/*
 * Backs the PreferenceStore interface with a public map, so a test can seed or inspect entries
 * without going through the overrides.
 */
#pragma once

#include "utils/config.h"

#include <map>

// Preferences in memory; writes fail on request.
class MemoryStore : public PreferenceStore {
public:
    std::map<QString, QString> values;
    // Checked before the map is touched, so a refused write or removal keeps the old value; reads
    // ignore it.
    bool failWrites = false;

    std::optional<QString> getString(const QString &key) override
    {
        auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    bool setString(const QString &key, const QString &value) override
    {
        if (failWrites)
            return false;
        values[key] = value;
        return true;
    }
    bool remove(const QString &key) override
    {
        if (failWrites)
            return false;
        // Erasing an absent key is a no-op that still reports success.
        values.erase(key);
        return true;
    }
};
