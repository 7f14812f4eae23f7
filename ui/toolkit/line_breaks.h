#pragma once

#include <QString>

namespace qv::ui {

// text with the blanks inside each short parenthesised group, "（3ds Max）" or "(3ds Max)", made
// non-breaking, so a wrapped label moves the whole group to the next line instead of splitting a host's
// name. Groups longer than kMaxJoinedGroup characters are left breakable: a group wider than the label
// could then never be shown whole. Only for display; the stored texts keep their blanks.
inline constexpr qsizetype kMaxJoinedGroup = 24;
[[nodiscard]] QString keepParenthesesTogether(const QString& text);

} // namespace qv::ui
