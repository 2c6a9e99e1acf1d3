#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <typeindex>
#include <unordered_map>
#include <vector>

// The typed registry of shared objects: one object per type, made by its
// factory at the first lookup and kept for the rest of the run (or, for an
// entry that belongs to one session, until its generation changes).
class Registry {
public:
    template <typename T>
    void add(std::function<std::shared_ptr<T>(Registry &)> factory)
    {
        const std::type_index key(typeid(T));
        if (_entries.count(key) == 0)
            _order.push_back(key);
        _entries[key] = Entry{[factory](Registry &r) { return std::static_pointer_cast<void>(factory(r)); }, nullptr, {}, 0};
    }

    // A type whose constructor takes no arguments.
    template <typename T>
    void add()
    {
        add<T>([](Registry &) { return std::make_shared<T>(); });
    }

    // A type made from other registered types, looked up in the order given:
    // the elements of a braced initialiser are evaluated left to right, unlike
    // the arguments of a call, and a dependency's constructor may start work.
    template <typename T, typename... Deps>
    void addWith()
    {
        add<T>([](Registry &r) {
            std::tuple<std::shared_ptr<Deps>...> deps{r.get<Deps>()...};
            return std::apply([](auto &&...made) { return std::make_shared<T>(std::move(made)...); }, std::move(deps));
        });
    }

    // As addWith, for an object whose state belongs to one session (a backend
    // and an account): the first lookup once generation() has changed makes a
    // new one, so that a run of the ended session (a load, a store) neither
    // blocks the new session's nor hands it its outcome. Whoever still holds
    // the old object keeps it until done with it.
    template <typename T, typename... Deps>
    void addWithPerSession(std::function<quint64()> generation)
    {
        addWith<T, Deps...>();
        _entries[std::type_index(typeid(T))].generation = std::move(generation);
    }

    // The one object of type T (of the session now, for a per-session entry).
    // Looking up a type that is not registered is a programming fault.
    template <typename T>
    std::shared_ptr<T> get()
    {
        auto it = _entries.find(std::type_index(typeid(T)));
        if (it == _entries.end())
            throw std::logic_error(std::string("Registry has no entry for ") + typeid(T).name());
        Entry &entry = it->second;
        const quint64 now = entry.generation ? entry.generation() : 0;
        if (!entry.object || now != entry.madeIn) {
            entry.object = entry.factory(*this);
            entry.madeIn = now;
        }
        return std::static_pointer_cast<T>(entry.object);
    }

    // Whether the object of type T has been made already.
    template <typename T>
    bool made() const
    {
        auto it = _entries.find(std::type_index(typeid(T)));
        return it != _entries.end() && it->second.object != nullptr;
    }

    std::size_t size() const { return _order.size(); }

private:
    struct Entry {
        std::function<std::shared_ptr<void>(Registry &)> factory;
        std::shared_ptr<void> object;
        // Set for a per-session entry; the object was made in generation madeIn.
        std::function<quint64()> generation;
        quint64 madeIn = 0;
    };
    std::unordered_map<std::type_index, Entry> _entries;
    std::vector<std::type_index> _order;
};

// The application's registry, with every entry of the modules built so far.
Registry &registry();
// Fills a registry with the application's entries, in their order.
void registerAppObjects(Registry &registry);
