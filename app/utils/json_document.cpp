#include "utils/json_document.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// The receiving end of the library's event reader. Members of the open objects
// wait, key and value, on one stack shared by every level; an object takes its
// own when it closes, in one allocation of the right size.
class OrderedTreeBuilder {
public:
    Json root;

    bool null() { return add(Json(nullptr)); }
    bool boolean(bool v) { return add(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return add(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return add(Json(v)); }
    bool number_float(Json::number_float_t v, const std::string &) { return add(Json(v)); }
    // The reader refills its buffer from empty for the next token.
    bool string(std::string &v) { return add(Json(std::move(v))); }
    bool binary(Json::binary_t &v) { return add(Json(std::move(v))); }

    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool key(std::string &k)
    {
        _members.emplace_back(std::move(k), Json());
        return true;
    }
    bool end_object()
    {
        Level level = std::move(_open.back());
        _open.pop_back();
        auto &members = level.value.get_ref<Json::object_t &>();
        members.reserve(_members.size() - level.firstMember);
        for (std::size_t i = level.firstMember; i < _members.size(); ++i) {
            auto &[k, v] = _members[i];
            const auto same = std::find_if(members.begin(), members.end(), [&k](const auto &m) { return m.first == k; });
            if (same != members.end())
                same->second = std::move(v);
            else
                members.emplace_back(std::move(k), std::move(v));
        }
        _members.resize(level.firstMember);
        return add(std::move(level.value));
    }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_array()
    {
        Json done = std::move(_open.back().value);
        _open.pop_back();
        return add(std::move(done));
    }

    template <class Exception>
    bool parse_error(std::size_t, const std::string &, const Exception &e)
    {
        throw e;
    }

private:
    struct Level {
        Json value;
        std::size_t firstMember = 0;
    };

    bool open(Json::value_t type)
    {
        _open.push_back(Level{Json(type), _members.size()});
        return true;
    }

    bool add(Json v)
    {
        if (_open.empty())
            root = std::move(v);
        else if (_open.back().value.is_array())
            _open.back().value.get_ref<Json::array_t &>().push_back(std::move(v));
        else
            _members.back().second = std::move(v);
        return true;
    }

    std::vector<Level> _open;
    std::vector<std::pair<std::string, Json>> _members;
};

} // namespace

namespace json {

Json parseDocument(const char *begin, const char *end)
{
    OrderedTreeBuilder builder;
    try {
        Json::sax_parse(begin, end, &builder);
    } catch (const Json::exception &e) {
        formatFailure(QStringLiteral("The reply is not valid JSON: %1").arg(QString::fromUtf8(e.what())));
    }
    return std::move(builder.root);
}

} // namespace json
