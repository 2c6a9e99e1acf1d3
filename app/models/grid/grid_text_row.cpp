#include "models/grid/grid_text_row.h"

namespace {

// The names and descriptions a register adds to a row of texts.
constexpr std::size_t kGridAddedKeys = 16;

std::string gridValueText(const Json &value)
{
    if (value.is_string())
        return value.get_ref<const std::string &>();
    if (value.is_null())
        return std::string();
    return value.dump();
}

template <typename Text>
Json gridTextRow(const Json &row, const Text &text)
{
    Json out = Json::object();
    if (!row.is_object())
        return out;
    auto &members = out.get_ref<Json::object_t &>();
    members.reserve(row.size() + kGridAddedKeys);
    // The row's keys are unique already: each is added, not looked up.
    for (auto it = row.begin(); it != row.end(); ++it)
        members.emplace_back(it.key(), Json(text(it.value())));
    return out;
}

} // namespace

namespace grid {

Json textRow(const Json &row) { return gridTextRow(row, gridValueText); }

Json textRow(const Json &row, const std::function<std::string(const Json &)> &text) { return gridTextRow(row, text); }

} // namespace grid
