/*
 * Checks how cQtDialogHook translates Windows dialog filters and colour values to Qt's forms and
 * back, and what is left after an installed hook is destroyed. The translation helpers are static
 * and need no installed hook.
 */
#include "ui/toolkit/qt_dialog_hook.h"

#include <QColor>

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

cStringList pairs(std::initializer_list<const char*> members) {
    cStringList list;
    for (const char* member : members)
        list.append(member);
    return list;
}

TEST(QtDialogHookTest, WindowsFilterPairsBecomeQtFilters) {
    // Labels and patterns alternate. Semicolons within a pattern become spaces, and the last
    // label, having no pattern, is dropped. Indexes count pairs from 1, and 0 means no match.
    const cStringList filters =
        pairs({"JSON files", "*.json", "Images", "*.png;*.jpg", "All", "*.*", "Dangling"});
    const QString filter = cQtDialogHook::qtFilter(filters);
    EXPECT_EQ(filter, QStringLiteral("JSON files (*.json);;Images (*.png *.jpg);;All (*.*)"));
    EXPECT_EQ(cQtDialogHook::filterIndexOf(filters, QStringLiteral("Images (*.png *.jpg)")), 2);
    EXPECT_EQ(cQtDialogHook::filterIndexOf(filters, QStringLiteral("JSON files (*.json)")), 1);
    EXPECT_EQ(cQtDialogHook::filterIndexOf(filters, QStringLiteral("Other (*)")), 0);
    EXPECT_EQ(cQtDialogHook::qtFilter(cStringList()), QString());
}

TEST(QtDialogHookTest, ColourRefsKeepTheirChannels) {
    // Red sits in the lowest byte: 0x00332211 gives red 0x11, green 0x22 and blue 0x33.
    const QColor color = cQtDialogHook::colorFromRef(0x00332211u);
    EXPECT_EQ(color, QColor(0x11, 0x22, 0x33));
    for (const uint32_t ref : {0x00000000u, 0x00FFFFFFu, 0x00706D00u, 0x0001A2B3u})
        EXPECT_EQ(cQtDialogHook::refFromColor(cQtDialogHook::colorFromRef(ref)), ref);
}

TEST(QtDialogHookTest, InstalledHookLeavesWithItsObject) {
    {
        cQtDialogHook hook;
        hook.install();
    }
    // Gone again: cUtil answers as cancelled instead of calling a destroyed hook.
    EXPECT_STREQ(cUtil::selectDirectoryU8(nullptr, "title").buffer, "");
}

} // namespace
