#include "models/grid/grid_text_row.h"

#include <QChar>

namespace {

// The names and descriptions a register adds to a row of texts.
constexpr std::size_t kGridAddedKeys = 16;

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

std::string textOf(const Json &value)
{
    if (value.is_string())
        return value.get_ref<const std::string &>();
    if (value.is_null())
        return std::string();
    // Whole numbers are written as dump() writes them, without its serializer
    // (an identifier column is one of these on every row).
    if (value.is_number_integer())
        return value.is_number_unsigned() ? std::to_string(value.get<std::uint64_t>()) : std::to_string(value.get<std::int64_t>());
    return value.dump();
}

bool startsWithDigit(const Json &value)
{
    return value.is_string() && startsWithDigit(std::string_view(value.get_ref<const std::string &>()));
}

bool startsWithDigit(std::string_view text)
{
    if (text.empty())
        return false;
    // The first code point of the (valid) UTF-8; beyond the basic plane the
    // first UTF-16 unit is a surrogate, which is no digit.
    const auto byte = [&text](std::size_t i) { return char32_t(static_cast<unsigned char>(text[i])); };
    const char32_t lead = byte(0);
    if (lead < 0x80)
        return lead >= u'0' && lead <= u'9';
    if (lead >= 0xF0)
        return false;
    char32_t cp = 0;
    if (lead >= 0xE0 && text.size() >= 3)
        cp = ((lead & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    else if (lead >= 0xC0 && text.size() >= 2)
        cp = ((lead & 0x1F) << 6) | (byte(1) & 0x3F);
    return QChar::isDigit(cp);
}

Json textRow(const Json &row) { return gridTextRow(row, textOf); }

Json textRow(const Json &row, const std::function<std::string(const Json &)> &text) { return gridTextRow(row, text); }

Json textRowInPlace(Json &&row, const std::function<void(std::string &)> &rewrite)
{
    if (!row.is_object())
        return Json::object();
    for (auto &member : row.get_ref<Json::object_t &>()) {
        Json &value = member.second;
        if (!value.is_string())
            value = textOf(value);
        else if (rewrite)
            rewrite(value.get_ref<std::string &>());
    }
    return std::move(row);
}

} // namespace grid
